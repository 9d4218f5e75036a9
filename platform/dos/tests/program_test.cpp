/*
 * Runs small programs through dos::RunProgram and checks how they end: by returning, by dos::Exit
 * or by dos::Fault. Most handlers append a letter and the exit code they see to the shared g_log,
 * so one comparison proves both their order and the code; tests that read the log clear it first.
 * Where the end takes the whole process with it, the test runs in a process of its own and judges
 * its exit status and output instead.
 */
#include "platform/dos/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "tests/support/files.h"
#include "tests/support/pipe_child.h"

namespace {

std::vector<std::string> g_log;

void HandlerA() {
    g_log.push_back("A" + std::to_string(dos::ExitCode()));
}
void HandlerB() {
    g_log.push_back("B" + std::to_string(dos::ExitCode()));
}

TEST(Program, NormalReturnRunsHandlersInReverse) {
    g_log.clear();
    int code = dos::RunProgram(
        [](const std::vector<std::string>& args) {
            dos::AddExitHandler(HandlerA);
            dos::AddExitHandler(HandlerB);
            // Two arguments plus 40 make 42, which is already the exit code when the handlers run,
            // the last added first.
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

namespace {

void ExitFromHandler() {
    g_log.push_back("E" + std::to_string(dos::ExitCode()));
    // Changes the code for the handlers still to run, without starting the list over.
    dos::Exit(99);
}
void Third() {
    g_log.push_back("T" + std::to_string(dos::ExitCode()));
}
void ReportFault() {
    char text[64];
    std::snprintf(text, sizeof text, "handler %d %08X\n", dos::ExitCode(), dos::FaultAddress());
    dos::WriteScreen(text);
}
void Finalize(int code) {
    char text[32];
    std::snprintf(text, sizeof text, "finalizer %d\n", code);
    dos::WriteScreen(text);
}

// Returning 3 gives B3 and E3; the exit inside the second handler sets 99, so Third, added first
// and run last, logs T99. RunProgram returns the last code set.
TEST(Program, HandlerThatExitsRunsEachHandlerOnce) {
    g_log.clear();
    int code = dos::RunProgram(
        [](const std::vector<std::string>&) {
            dos::AddExitHandler(Third);
            dos::AddExitHandler(ExitFromHandler);
            dos::AddExitHandler(HandlerB);
            return 3;
        },
        {});
    EXPECT_EQ(code, 99);
    EXPECT_EQ(g_log, (std::vector<std::string>{"B3", "E3", "T99"}));
    // The handlers are gone: a second run starts with none.
    g_log.clear();
    EXPECT_EQ(dos::RunProgram([](const std::vector<std::string>&) { return 0; }, {}), 0);
    EXPECT_TRUE(g_log.empty());
}

TEST(Program, ExitFromDeepInsideAndTheFaultAddress) {
    g_log.clear();
    int code = dos::RunProgram(
        [](const std::vector<std::string>&) {
            dos::AddExitHandler(
                +[] { g_log.push_back("addr " + std::to_string(dos::FaultAddress())); });
            try {
                // The program's own catch-all of standard errors must not stop the exit.
                dos::SetFaultAddress(0x12345678);
                // Were Exit to unwind with something derived from std::exception, the catch below
                // would take it: "caught" would be in the log and the code would be 1, not 200.
                dos::Exit(200);
            } catch (const std::exception&) {
                g_log.push_back("caught");
            }
            return 1;
        },
        {});
    EXPECT_EQ(code, 200);
    EXPECT_EQ(g_log, (std::vector<std::string>{"addr " + std::to_string(0x12345678)}));
}

TEST(Program, FilesLeftOpenAreClosedAtTheEnd) {
    // A first run that closes what it opens: what it keeps (the names it
    // looked up) is kept by the next one as well.
    dos::RunProgram(
        [](const std::vector<std::string>&) {
            dos::Handle h = -1;
            return dos::Open("NUL", dos::kRead, h) == dos::kOk ? dos::Close(h) : 1;
        },
        {});
    const std::size_t before = test_support::OpenDescriptors();
    int code = dos::RunProgram(
        [](const std::vector<std::string>&) {
            dos::Handle h = -1;
            // Each open overwrites h, so the program loses two of its three handles; the
            // descriptor count below covers those. The last one leaves as the exit code, to be
            // tried with Close.
            for (int i = 0; i < 3; ++i) dos::Open("NUL", dos::kRead, h);
            return h;
        },
        {});
    EXPECT_EQ(dos::Close(code), dos::kInvalidHandle);
    EXPECT_EQ(test_support::OpenDescriptors(), before);
}

TEST(ProgramDeathTest, FaultRunsHandlersThenTheFinalizer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dos::SetConsole(nullptr);
            dos::RunProgram(
                [](const std::vector<std::string>&) {
                    dos::AddExitHandler(ReportFault);
                    dos::SetFinalizer(Finalize);
                    // Fault does not come back: the handler prints first, then the finalizer gets
                    // the code as its argument, and the process ends with 216. Were RunProgram to
                    // return, the status would be 1.
                    dos::Fault(216, 0x00A1002B);
                    return 0;
                },
                {});
            std::exit(1);
        },
        ::testing::ExitedWithCode(216), "handler 216 00A1002B\nfinalizer 216\n");
}

}  // namespace

namespace {

void SayBye() {
    dos::WriteScreen("bye\n");
}

// With no RunProgram to go back to, Exit still runs the handlers and then ends the process with
// its code.
TEST(ProgramDeathTest, ExitOutsideRunProgramEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dos::SetConsole(nullptr);
            dos::AddExitHandler(SayBye);
            dos::Exit(5);
        },
        ::testing::ExitedWithCode(5), "bye\n");
}

// A program that ends well outside RunProgram (no fault on the way): its
// exit handlers see no fault address, so no fault report is written.
void ReportNoFault() {
    dos::WriteStdout("fault=" + std::to_string(dos::FaultAddress()));
}

TEST(Program, AnExitWithoutAFaultHasNoFaultAddress) {
    // Exit ends the process here, so a child runs it, and the handler's text comes back through
    // the pipe.
    const test_support::PipeResult r = test_support::RunOnPipes([] {
        dos::SetConsole(nullptr);
        dos::AddExitHandler(ReportNoFault);
        dos::Exit(0);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "fault=0");
}

}  // namespace
