#include "tests/support/child_read_fault.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace test_support {
namespace {

// dd reads the armed file in pieces of 10: the good bytes come through,
// then an input error or the end; another file reads whole.
TEST(ChildReadFault, AStartedProgramMeetsTheFault) {
    TempDir dir("zen-child-read-fault");
    ASSERT_TRUE(WriteText(dir / "bad", std::string(100, 'b')));
    ASSERT_TRUE(WriteText(dir / "good", std::string(100, 'g')));
    EXPECT_EQ(ChildReadFault(dir / "none", 0), "");
    const std::string error = ChildReadFault(dir / "bad", 35);
    ASSERT_NE(error, "");
    const std::string dd = "dd bs=10 status=none if=";
    int status = -1;
    EXPECT_EQ(Shell(error + dd + Quote(dir / "bad") + " 2>/dev/null", &status),
              std::string(35, 'b'));
    EXPECT_NE(status, 0);
    EXPECT_NE(Shell(error + dd + Quote(dir / "bad") + " 2>&1 >/dev/null").find("Input/output"),
              std::string::npos);
    EXPECT_EQ(Shell(ChildReadFault(dir / "bad", 35, ReadFaultKind::kEnd) + dd + Quote(dir / "bad"),
                    &status),
              std::string(35, 'b'));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Shell(error + dd + Quote(dir / "good"), &status), std::string(100, 'g'));
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace test_support
