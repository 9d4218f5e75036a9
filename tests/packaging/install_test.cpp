// The installed tree, as `make install` and the Debian package leave it:
// every program answers --help and --version with no terminal and no
// display, the capture front ends find their libraries, the man pages
// render cleanly and bash completes the tools' commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pipe_child.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::BuildDir;
using test_support::Exists;
using test_support::Quote;
using test_support::Shell;

const std::vector<std::string> kPrograms = {"melodeck", "mdsetup", "diskwright", "showdump",
                                            "mkpro",    "gx2",     "muz",        "keycheck",
                                            "showpage", "snapit2", "snapit3"};
const std::vector<std::string> kPages = {
    "man1/melodeck.1.gz", "man1/mdsetup.1.gz", "man1/diskwright.1.gz", "man1/showdump.1.gz",
    "man1/mkpro.1.gz",    "man1/gx2.1.gz",     "man1/muz.1.gz",        "man1/keycheck.1.gz",
    "man1/showpage.1.gz", "man1/snapit2.1.gz", "man1/snapit3.1.gz",    "man5/muz.5.gz",
    "man5/gx2.5.gz"};

// The program run as from a script started by a desktop launcher: no
// controlling terminal, no display, nothing on standard input.
test_support::PipeResult RunBare(const std::string& program, const std::string& arg) {
    return test_support::RunOnPipes([&] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(program.c_str(), program.c_str(), arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    });
}

void ExpectEveryProgramAnswers(const std::string& bin) {
    for (const std::string& name : kPrograms) {
        SCOPED_TRACE(name);
        const std::string program = bin + "/" + name;
        ASSERT_TRUE(Exists(program));
        const auto version = RunBare(program, "--version");
        EXPECT_EQ(version.status, 0) << version.err;
        EXPECT_EQ(version.out, name + " 1.0.0 (zentrope-utilities)\n");
        const auto help = RunBare(program, "--help");
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.out.rfind("usage:", 0), 0u) << help.out;
        EXPECT_NE(help.out.find(name), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        // Help that cannot be written is a failure, not a success.
        int status = -1;
        const std::string lost = Shell(
            "env -u DISPLAY " + Quote(program) + " --help </dev/null 2>&1 >/dev/full", &status);
        EXPECT_EQ(status, 1) << lost;
        EXPECT_NE(lost.find("cannot write the output"), std::string::npos) << lost;
        const auto wrong = RunBare(program, "--no-such-option");
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_NE(wrong.err.find("usage:"), std::string::npos) << wrong.err;
    }
}

class Installed : public ::testing::Test {
   protected:
    // One install for all the tests: cmake keeps one manifest per tree.
    static void SetUpTestSuite() {
        root_ = new test_support::TempDir("zen-install");
        int status = -1;
        output_ = Shell("DESTDIR=" + Quote(root_->path()) + " cmake --install " +
                            Quote(BuildDir()) + " --prefix /usr/local 2>&1",
                        &status);
        status_ = status;
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(status_, 0) << output_; }
    static std::string Prefix() { return root_->path() + "/usr/local"; }

    static test_support::TempDir* root_;
    static std::string output_;
    static int status_;
};
test_support::TempDir* Installed::root_ = nullptr;
std::string Installed::output_;
int Installed::status_ = -1;

TEST_F(Installed, HoldsEveryPieceInItsPlace) {
    for (const std::string& name : kPrograms) {
        const std::string path = Prefix() + "/bin/" + name;
        EXPECT_EQ(access(path.c_str(), X_OK), 0) << path;
    }
    // The capture libraries in a folder of the package's own, not on the
    // loader's path.
    for (const char* library : {"libKESTDLL.so", "libKEST3DLL.so", "libwin16.so"}) {
        const std::string found = Shell("find " + Quote(Prefix() + "/lib") + " -name " + library);
        EXPECT_NE(found.find("/zentrope-utilities/" + std::string(library)), std::string::npos)
            << library << ": " << found;
    }
    for (const std::string& page : kPages)
        EXPECT_TRUE(Exists(Prefix() + "/share/man/" + page)) << page;
    for (const char* file :
         {"/share/applications/melodeck.desktop",
          "/share/doc/zentrope-utilities/examples/snapit3-autostart.desktop",
          "/share/doc/zentrope-utilities/copyright", "/share/doc/zentrope-utilities/changelog.gz",
          "/share/doc/zentrope-utilities/melodeck.md", "/share/bash-completion/completions/muz",
          "/share/bash-completion/completions/gx2"})
        EXPECT_TRUE(Exists(Prefix() + file)) << file;
    // Nothing of the build tree is left in what was installed.
    EXPECT_EQ(
        Shell("grep -rl " + Quote(BuildDir() + "/lib") + " " + Quote(Prefix()) + " | head -3"), "");
}

TEST_F(Installed, EveryProgramAnswersHelpAndVersionWithoutATerminalOrADisplay) {
    ExpectEveryProgramAnswers(Prefix() + "/bin");
}

TEST_F(Installed, ManPagesRenderWithoutWarnings) {
    for (const std::string& page : kPages) {
        SCOPED_TRACE(page);
        const std::string file = Prefix() + "/share/man/" + page;
        int status = -1;
        // .so links are followed from the man folder, as man does.
        const std::string warnings = Shell("cd " + Quote(Prefix() + "/share/man") + " && zcat " +
                                               Quote(file) + " | groff -ww -man -Tutf8 -z 2>&1",
                                           &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(warnings, "");
        const std::string shown = Shell("MANWIDTH=80 man -l " + Quote(file) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << shown;
        EXPECT_NE(shown.find("NAME"), std::string::npos) << shown;
        EXPECT_NE(shown.find("SEE ALSO"), std::string::npos) << shown;
    }
}

TEST_F(Installed, BashCompletesTheToolsCommandsAndOptions) {
    struct Case {
        std::string words;  // what is typed, the last word being completed
        std::string offered;
    };
    const Case cases[] = {
        {"muz i", "info import"},
        {"muz import x.mid y --v", "--voices"},
        {"muz wav SONG out.wav --r", "--rate"},
        {"gx2 ''", "encode decode info --help --version"},
        {"gx2 encode --mode 1", "11 13 14"},
        {"gx2 encode --w", "--windows"},
        {"showpage --p", "--print"},
        {"melodeck /", "/BW /CO"},
    };
    const std::string script = Prefix() + "/share/bash-completion/completions/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const std::string program = c.words.substr(0, c.words.find(' '));
        const std::string bash = "source " + Quote(script + program) + "; COMP_WORDS=(" + c.words +
                                 "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                 "$(complete -p " +
                                 program +
                                 " | sed -E 's/.*-F ([^ ]+).*/\\1/'); echo \"${COMPREPLY[*]}\"";
        EXPECT_EQ(Shell("cd / && bash -c " + Quote(bash)), c.offered);
    }
}

#ifdef ZEN_TEST_DEB
// Builds the package from this tree, installs it into the machine with
// dpkg, uses it and removes it again: nothing of it may stay behind.
TEST(DebianPackage, InstallsWorksAndRemovesCleanly) {
    if (geteuid() != 0 || !test_support::Have("dpkg") || !test_support::Have("cpack"))
        GTEST_SKIP() << "needs root, dpkg and cpack";
    // One run at a time on this machine installs the package, whichever
    // build tree it comes from.
    const int lock =
        open("/tmp/zentrope-utilities-deb-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    struct Unlock {
        int fd;
        ~Unlock() { close(fd); }
    } unlock{lock};
    test_support::TempDir out("zen-deb");
    int status = -1;
    const std::string made =
        Shell("cpack -G DEB --config " + Quote(BuildDir() + "/CPackConfig.cmake") + " -B " +
                  Quote(out.path()) + " 2>&1",
              &status);
    ASSERT_EQ(status, 0) << made;
    const std::string deb = out / "zentrope-utilities_1.0.0_amd64.deb";
    ASSERT_TRUE(Exists(deb)) << made;

    const std::string lintian =
        Shell("lintian --allow-root " + Quote(deb) + " 2>&1 | grep -E '^[EW]:'");
    EXPECT_EQ(lintian, "");
    // The speaker loads SDL at run time: the package must still name it.
    EXPECT_NE(Shell("dpkg-deb -f " + Quote(deb) + " Depends").find("libsdl2-2.0-0"),
              std::string::npos);

    // What the package holds, and which of it (shared folders) was there before.
    const std::string listing =
        Shell("dpkg-deb -c " + Quote(deb) + " | awk '{print $6}' | sed -e 's|^\\.||' -e 's|/$||'");
    std::vector<std::string> own;
    for (std::size_t at = 0; at < listing.size();) {
        std::size_t end = listing.find('\n', at);
        if (end == std::string::npos) end = listing.size();
        const std::string path = listing.substr(at, end - at);
        at = end + 1;
        if (!path.empty() && !Exists(path)) own.push_back(path);
    }
    ASSERT_GT(own.size(), 30u) << listing;

    // Whatever happens below, the machine is left without the package.
    struct Removal {
        ~Removal() { Shell("dpkg -r zentrope-utilities >/dev/null 2>&1"); }
    } removal;
    const std::string installed = Shell("dpkg -i " + Quote(deb) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << installed;
    for (const std::string& path : own) EXPECT_TRUE(Exists(path)) << path;
    ExpectEveryProgramAnswers("/usr/bin");
    EXPECT_EQ(Shell("man -w melodeck"), "/usr/share/man/man1/melodeck.1.gz");
    EXPECT_EQ(Shell("man -w 5 muz"), "/usr/share/man/man5/muz.5.gz");
    EXPECT_EQ(Shell("ldd /usr/bin/snapit3 | grep -c 'zentrope-utilities/libKEST3DLL.so'"), "1");

    const std::string removed = Shell("dpkg -r zentrope-utilities 2>&1", &status);
    ASSERT_EQ(status, 0) << removed;
    for (const std::string& path : own) EXPECT_FALSE(Exists(path)) << path;
}
#endif

}  // namespace
