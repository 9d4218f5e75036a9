#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/program.h"

namespace {

std::vector<std::string> g_log;

void HandlerA() { g_log.push_back("A" + std::to_string(dos::ExitCode())); }
void HandlerB() { g_log.push_back("B" + std::to_string(dos::ExitCode())); }

TEST(Program, NormalReturnRunsHandlersInReverse) {
    g_log.clear();
    int code = dos::RunProgram(
        [](const std::vector<std::string>& args) {
            dos::AddExitHandler(HandlerA);
            dos::AddExitHandler(HandlerB);
            return static_cast<int>(args.size()) + 40;
        },
        {"x", "y"});
    EXPECT_EQ(code, 42);
    EXPECT_EQ(g_log, (std::vector<std::string>{"B42", "A42"}));
}

TEST(Program, ExitUnwindsBackToRunProgram) {
    g_log.clear();
    int code = dos::RunProgram(
        [](const std::vector<std::string>&) {
            dos::AddExitHandler(HandlerA);
            dos::Exit(7);
            g_log.push_back("after exit");
            return 0;
        },
        {});
    EXPECT_EQ(code, 7);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A7"}));
}

}  // namespace
