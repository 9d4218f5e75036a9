// A break (SIGINT, SIGTERM, SIGHUP) while a show is mastered ends the run at
// the next script, member or program rather than at once, so the exit
// handlers can take the list files out of the user's folder.
#pragma once

namespace mastering {

// From here on a break is noted, not fatal.
void CatchBreaks();
// Puts the previous signal handling back.
void ReleaseBreaks();
// Ends the program with status 255 when a break was noted.
void CheckBreak();

}  // namespace mastering
