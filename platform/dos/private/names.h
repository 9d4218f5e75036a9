// 8.3 names: normalising what the caller typed, and telling which host
// names DOS can see.
#pragma once

#include <string>

namespace dos::internal {

// ASCII upper case only: the other bytes are code page 437 and stay.
std::string Upper(const std::string& text);

// Turns one typed path component into its stored 8.3 form: upper case,
// name cut to 8 and extension to 3 as DOS does. False for names DOS
// refuses (empty, bad characters, more than one dot, wildcards unless
// allowed).
bool NormalizeComponent(const std::string& typed, bool allow_wildcards, std::string& name83);

// True when the host name, upper-cased, is a valid 8.3 name as it stands.
// Other host names are invisible to the DOS programs.
bool IsVisibleHostName(const std::string& host_name);

// "NUL", "nul.txt" and the like.
bool IsNullDevice(const std::string& name83);

}  // namespace dos::internal
