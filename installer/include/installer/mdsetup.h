// MDSETUP: finds the tune editor's executable, checks the version of its
// installation block, asks for four settings, writes them back in place and
// tests the open-file limit.
#pragma once

#include <string>
#include <vector>

namespace installer {

// The four questions on the painted main image; the answers go into the
// state's settings.
void AskSettings();

// The whole program; returns the exit code.
int MdsetupMain(const std::vector<std::string>& args);

}  // namespace installer
