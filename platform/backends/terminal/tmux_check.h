// Inside tmux, Esc followed by a key within tmux's escape-time arrives as
// Alt+key, and Esc alone waits that long. The programs say so once, after
// their screen, when the setting is above what a typist notices.
#pragma once

#include <string>

namespace terminal {

// Above this the warning is given.
constexpr long kMaxEscapeTimeMs = 50;

// The warning for an escape-time of ms ("" when it is low enough).
std::string EscapeTimeWarning(long ms);
// Inside tmux (TMUX set): asks it for its escape-time (`tmux show -sv
// escape-time`, waited for at most half a second) and gives the warning;
// "" outside tmux or when tmux does not answer.
std::string TmuxWarning();

}  // namespace terminal
