#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace {

class Find : public dostest::DosTest {};

TEST_F(Find, NamesComeSortedInUpperCase) {
    for (const char* n : {"zeta.muz", "Alpha.MUZ", "beta.muz", "MID.MUZ"}) dostest::WriteHostFile(Host(n), "x");
    std::vector<std::string> got;
    dos::FindData d;
    for (uint16_t rc = dos::FindFirst("*.MUZ", 0, d); rc == dos::kOk; rc = dos::FindNext(d)) got.push_back(d.name);
    EXPECT_EQ(got, (std::vector<std::string>{"ALPHA.MUZ", "BETA.MUZ", "MID.MUZ", "ZETA.MUZ"}));
}

}  // namespace
