/*
 * Checks the standard options at two levels: first the returned answer, over a table of argument
 * lists, then the real output streams and exit status of a process that prints it. Both levels use
 * one sample program with a single option of its own, so accepted and refused options can be told
 * apart.
 */
#include "platform/cli/standard_options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/pipe_child.h"

namespace {

const cli::Program kMelodeck{"melodeck", "usage: melodeck [/BW|/CO] [TUNE]\n", {"--window"}};

// The arguments here leave out the program's name, as StandardAnswer expects; the table of the
// printing test puts it first, as in argv.
struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

TEST(StandardOptions, AnswersHelpVersionAndUnknownOptions) {
    const std::string usage = kMelodeck.usage;
    const std::string version = cli::VersionLine("melodeck") + "\n";
    // --windows and ---window are near misses of the accepted --window: neither a longer word nor
    // an extra dash may pass for it.
    const Case cases[] = {
        {{}, -1, "", ""},
        {{"/BW", "song"}, -1, "", ""},
        {{"--window", "song"}, -1, "", ""},
        {{"-x"}, -1, "", ""},  // a tune may begin with a dash
        {{"--help"}, 0, usage, ""},
        {{"song", "--version"}, 0, version, ""},
        {{"--bogus", "--help"}, 0, usage, ""},  // help wins wherever it stands
        {{"--bogus"}, 2, "", "melodeck: unknown option --bogus\n" + usage},
        {{"song", "--windows"}, 2, "", "melodeck: unknown option --windows\n" + usage},
        {{"---window"}, 2, "", "melodeck: unknown option ---window\n" + usage},
        {{"--", "--help"}, -1, "", ""},  // after "--" names are names
        {{"--", "--bogus"}, -1, "", ""},
    };
    for (const Case& c : cases) {
        const cli::Answer a = cli::StandardAnswer(kMelodeck, c.args);
        std::string shown;
        for (const auto& s : c.args) shown += s + " ";
        EXPECT_EQ(a.status, c.status) << shown;
        EXPECT_EQ(a.out, c.out) << shown;
        EXPECT_EQ(a.err, c.err) << shown;
    }
}

TEST(StandardOptions, AProgramThatReadsItsOwnOptionsGetsThemAll) {
    // The final false is refuse_unknown: --rate passes although own_options is empty, while
    // --version is still answered.
    cli::Program muz{"muz", "usage: muz ...\n", {}, false};
    EXPECT_EQ(cli::StandardAnswer(muz, {"wav", "SONG", "out.wav", "--rate", "8000"}).status, -1);
    EXPECT_EQ(cli::StandardAnswer(muz, {"--version"}).out, cli::VersionLine("muz") + "\n");
}

TEST(StandardOptions, TheVersionLineNamesTheProgramAndThePackage) {
    const std::string line = cli::VersionLine("gx2");
    EXPECT_EQ(line.rfind("gx2 ", 0), 0u) << line;
    EXPECT_NE(line.find("(zentrope-utilities)"), std::string::npos) << line;
    // StandardAnswer appends the newline itself, so one in the line would print an empty line
    // after it.
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

// As a program's main runs it: the answer printed on its stream and the
// status; a text that does not arrive is a failure that says why.
TEST(StandardOptions, TheAnswerIsPrintedAndItsLossIsAFailure) {
    // With /dev/full as standard output, --help turns from 0 into 1, but --bogus keeps its 2,
    // because its text goes to standard error only.
    const struct {
        std::vector<std::string> args;
        const char* out_to;  // nullptr: the pipe
        int status;
        std::string out, err;
    } cases[] = {
        {{"melodeck", "--help"}, nullptr, 0, kMelodeck.usage, ""},
        {{"melodeck", "--version"}, nullptr, 0, cli::VersionLine("melodeck") + "\n", ""},
        {{"melodeck", "--bogus"},
         nullptr,
         2,
         "",
         "melodeck: unknown option --bogus\n" + kMelodeck.usage},
        {{"melodeck", "song"}, nullptr, -1, "", ""},
        {{"melodeck", "--help"},
         "/dev/full",
         1,
         "",
         "melodeck: cannot write the output: No space left on device\n"},
        {{"melodeck", "--bogus"},
         "/dev/full",
         2,
         "",
         "melodeck: unknown option --bogus\n" + kMelodeck.usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + (c.out_to ? " to " + std::string(c.out_to) : ""));
        const test_support::PipeResult r = test_support::RunOnPipes([&] {
            // Replaces descriptor 1 beneath stdio, so the code under test still writes to stdout
            // as usual and meets the error there.
            if (c.out_to != nullptr) dup2(open(c.out_to, O_WRONLY | O_CLOEXEC), 1);
            std::vector<char*> argv;
            for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            const int status =
                cli::AnswerStandardOptions(kMelodeck, static_cast<int>(c.args.size()), argv.data());
            // An exit status cannot carry -1, so 100, which no case expects, stands for "go on".
            // _exit does not flush stdio, so the output compared below is there only if
            // AnswerStandardOptions flushed it.
            _exit(status < 0 ? 100 : status);
        });
        EXPECT_EQ(r.status, c.status < 0 ? 100 : c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
