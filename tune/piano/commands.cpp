/*
 * Keeps the one command table that all callers of Commands() share.
 */
#include "tune/piano/commands.h"

namespace piano {
namespace {
CommandTable commands;
}

CommandTable& Commands() {
    return commands;
}

}  // namespace piano
