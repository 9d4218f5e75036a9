#include "platform/cli/standard_options.h"

#include <gtest/gtest.h>

namespace {

const cli::Program kMelodeck{"melodeck", "usage: melodeck [/BW|/CO] [TUNE]\n", {"--window"}};

struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

TEST(StandardOptions, AnswersHelpVersionAndUnknownOptions) {
    const std::string usage = kMelodeck.usage;
    const std::string version = cli::VersionLine("melodeck") + "\n";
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
    cli::Program muz{"muz", "usage: muz ...\n", {}, false};
    EXPECT_EQ(cli::StandardAnswer(muz, {"wav", "SONG", "out.wav", "--rate", "8000"}).status, -1);
    EXPECT_EQ(cli::StandardAnswer(muz, {"--version"}).out, cli::VersionLine("muz") + "\n");
}

TEST(StandardOptions, TheVersionLineNamesTheProgramAndThePackage) {
    const std::string line = cli::VersionLine("gx2");
    EXPECT_EQ(line.rfind("gx2 ", 0), 0u) << line;
    EXPECT_NE(line.find("(zentrope-utilities)"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
