// Host errors (errno) to DOS result codes.
#pragma once

#include <cstdint>

namespace dos::internal {

enum class Op { kPath, kRead, kWrite };

uint16_t FromErrno(int error, Op op);

}  // namespace dos::internal
