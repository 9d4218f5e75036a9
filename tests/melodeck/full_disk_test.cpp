// melodeck saving to a full disk (a small disk of test support, skipped where
// this process may not mount one) and ended by a signal while the error
// message waits: the tune on the disk is as it was, and nothing is left.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/melodeck/muz_entries.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"
#include "tests/support/wait.h"

namespace melodeck_e2e {
namespace {

using namespace test_support;

class FullDiskSave : public ::testing::Test {
   protected:
    void SetUp() override {
        std::string why;
        if (!small.Mount(disk, "64k", why)) GTEST_SKIP() << "no small disk: " << why;
    }
    void TearDown() override {
        tmux.Stop();
        small.Unmount();
    }
    // Fills the disk but for one page: a tune of a few pages cannot fit.
    void FillLeavingOnePage() {
        ASSERT_TRUE(WriteText(disk + "/SPARE.BIN", std::string(4096, 's')));
        FILE* f = std::fopen((disk + "/FILLER.BIN").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string chunk(1024, 'f');
        while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() &&
               std::fflush(f) == 0) {
        }
        std::fclose(f);
        ASSERT_EQ(std::remove((disk + "/SPARE.BIN").c_str()), 0);
    }
    // melodeck with BIG.MUZ loaded and A: the small disk; its pid goes to
    // dir/pid and its exit status to dir/exit.
    void Start() {
        const std::string run = "echo $$ > pid; exec env SDL_AUDIODRIVER=dummy DOS_DRIVES=" +
                                Quote("A=" + disk + ";C=" + dir) + " " +
                                Quote(BuiltProgram("melodeck")) + " BIG";
        const std::string command = "cd " + Quote(dir) + " && sh -c " + Quote(run) +
                                    "; echo \"exit=$?\" > " + Quote(dir + "/exit") +
                                    "; printf 'shell-prompt>'; exec sleep 600";
        ASSERT_TRUE(tmux.Start(command));
    }

    TempDir scratch{"melodeck-full-disk"};
    const std::string dir = scratch.path();
    const std::string disk = dir + "/disk";
    SmallDisk small;
    Tmux tmux;
};

TEST_F(FullDiskSave, ASignalAtTheWriteErrorLeavesTheOldTuneAsItWas) {
    struct Case {
        const char* answer;  // to "[O]verWrite old file, [A]dd to it, ..."
        const char* what;
    };
    for (Case c : {Case{"a", "added to"}, Case{"o", "overwritten"}}) {
        SCOPED_TRACE(c.what);
        tmux.Stop();
        std::remove((dir + "/exit").c_str());
        for (const std::string& name : ListFolder(disk)) std::remove((disk + "/" + name).c_str());
        // A 56-byte tune on the small disk, a 3,000-note one to save over it.
        const std::string old = MuzOf(5, 7000);
        ASSERT_TRUE(WriteText(disk + "/OLD.MUZ", old));
        ASSERT_TRUE(WriteText(dir + "/BIG.MUZ", MuzOf(3000, 0)));
        FillLeavingOnePage();

        Start();
        // A tune named on the command line opens the editor; Esc leaves it.
        ASSERT_TRUE(tmux.ScreenHas("╔══════╦══════╦")) << tmux.Screen();
        tmux.Keys("Escape");
        ASSERT_TRUE(tmux.ScreenHas("Press <End> to end the program")) << tmux.Screen();
        tmux.Keys("F2");
        ASSERT_TRUE(tmux.ScreenHas("What name?")) << tmux.Screen();
        tmux.Keys(Quote("a:\\old") + " Enter");
        ASSERT_TRUE(tmux.ScreenHas("[O]verWrite old file")) << tmux.Screen();
        tmux.Keys(c.answer);
        ASSERT_TRUE(tmux.ScreenHas("Disk write error (full?)")) << tmux.Screen();

        const std::string pid = Chomp(ReadText(dir + "/pid"));
        ASSERT_FALSE(pid.empty());
        Shell("kill -TERM " + pid);
        EXPECT_FALSE(AwaitLine(dir + "/exit").empty()) << tmux.Screen();

        const std::string after = ReadText(disk + "/OLD.MUZ");
        EXPECT_EQ(after.size(), old.size());
        EXPECT_TRUE(after == old) << "the old tune's bytes changed";
        EXPECT_EQ(ListFolder(disk), (std::vector<std::string>{"FILLER.BIN", "OLD.MUZ"}));
    }
}

}  // namespace
}  // namespace melodeck_e2e
