// melodeck saving to A: when A: is a floppy image on a host disk with 200 KB
// free (a small disk of test support, skipped where this process may not
// mount one). An image the drive made has every block already: the save
// succeeds whole. An image brought with holes (mformat leaves them) cannot
// take a tune larger than the host's room: the save says "Disk write error"
// and the image keeps its old files. mtools and fsck.fat read the image back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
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

class FloppySave : public ::testing::Test {
   protected:
    void SetUp() override {
        if (!Have("mcopy") || !Have("fsck.fat")) GTEST_SKIP() << "needs mtools and dosfstools";
        std::string why;
        if (!small.Mount(disk, "2m", why)) GTEST_SKIP() << "no small disk: " << why;
        // 60,000 notes: 240 KB, more than the host disk will have free.
        ASSERT_TRUE(WriteText(dir + "/BIG.MUZ", MuzOf(60000, 0)));
        ASSERT_TRUE(WriteText(dir + "/OLD.MUZ", old));
    }
    void TearDown() override {
        tmux.Stop();
        small.Unmount();
    }
    std::string Mtools(const std::string& command, int* status = nullptr) {
        return Shell("MTOOLS_SKIP_CHECK=1 " + command + " 2>&1", status);
    }
    // All of the host disk but 200 KB taken.
    void LeaveFree(std::uintmax_t bytes) {
        const std::string filler = disk + "/FILLER.BIN";
        FILE* f = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string chunk(4096, 'f');
        while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() &&
               std::fflush(f) == 0) {
        }
        std::fclose(f);
        std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - bytes);
        EXPECT_LE(std::filesystem::space(disk).available, bytes + 8192);
    }
    // melodeck with BIG.MUZ loaded saves it as A:\NEW.MUZ and quits, once
    // the screen shows expect_after_save, or else once mtools finds the
    // whole tune on the image (keys typed during the save are dropped).
    void SaveAndQuit(const std::string& expect_after_save) {
        const std::string run =
            "exec env SDL_AUDIODRIVER=dummy DOS_DRIVES=" + Quote("A=" + image + ";C=" + dir) + " " +
            Quote(BuiltProgram("melodeck")) + " BIG";
        const std::string command = "cd " + Quote(dir) + " && sh -c " + Quote(run) +
                                    "; echo \"exit=$?\" > " + Quote(dir + "/exit") +
                                    "; printf 'shell-prompt>'; exec sleep 600";
        ASSERT_TRUE(tmux.Start(command));
        ASSERT_TRUE(tmux.ScreenHas("╔══════╦══════╦")) << tmux.Screen();
        tmux.Keys("Escape");
        ASSERT_TRUE(tmux.ScreenHas("Press <End> to end the program")) << tmux.Screen();
        tmux.Keys("F2");
        ASSERT_TRUE(tmux.ScreenHas("What name?")) << tmux.Screen();
        tmux.Keys(Quote("a:\\new") + " Enter");
        if (!expect_after_save.empty()) {
            ASSERT_TRUE(tmux.ScreenHas(expect_after_save)) << tmux.Screen();
            tmux.Keys("Enter");
        } else {
            const std::string size = std::to_string(ReadText(dir + "/BIG.MUZ").size());
            ASSERT_TRUE(WaitFor([&] {
                return Mtools("mdir -i " + Quote(image) + " ::/NEW.MUZ").find(size) !=
                       std::string::npos;
            })) << tmux.Screen();
            ASSERT_TRUE(tmux.ScreenHas("Press <End> to end the program")) << tmux.Screen();
        }
        tmux.Keys("End");
        ASSERT_TRUE(tmux.ScreenHas("Really quit?")) << tmux.Screen();
        tmux.Keys("Enter");
        EXPECT_EQ(AwaitLine(dir + "/exit"), "exit=0") << tmux.Screen();
    }
    std::string CopiedOut(const std::string& name) {
        const std::string out = dir + "/back-" + name;
        std::remove(out.c_str());
        Mtools("mcopy -n -i " + Quote(image) + " ::/" + name + " " + Quote(out));
        return ReadText(out);
    }
    void ExpectCleanDisk() {
        int status = -1;
        const std::string check = Shell("fsck.fat -n " + Quote(image) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
    }

    TempDir scratch{"melodeck-floppy"};
    const std::string dir = scratch.path();
    const std::string disk = dir + "/disk";
    const std::string image = disk + "/show.img";
    const std::string old = MuzOf(5, 7000);
    SmallDisk small;
    Tmux tmux;
};

TEST_F(FloppySave, OnAnImageTheDriveMadeTheWholeTuneIsSaved) {
    // The drive formats the image, OLD.MUZ goes onto it, the program ends.
    setenv("DOS_DRIVES", ("A=" + image).c_str(), 1);
    dos::Init();
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("A:\\OLD.MUZ", 0, h), dos::kOk);
    std::size_t done = 0;
    ASSERT_EQ(dos::Write(h, old.data(), old.size(), done), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    unsetenv("DOS_DRIVES");
    dos::Init();
    LeaveFree(200 * 1024);

    SaveAndQuit("");
    const std::string saved = CopiedOut("NEW.MUZ"), tune = ReadText(dir + "/BIG.MUZ");
    EXPECT_EQ(saved.size(), tune.size());
    EXPECT_TRUE(saved == tune) << "the saved tune's bytes differ";
    EXPECT_EQ(CopiedOut("OLD.MUZ"), old);
    ExpectCleanDisk();
}

TEST_F(FloppySave, OnAnImageWithHolesTheSaveSaysDiskWriteError) {
    int status = -1;
    Mtools("mformat -C -i " + Quote(image) + " -f 1440 ::", &status);
    ASSERT_EQ(status, 0);
    Mtools("mcopy -i " + Quote(image) + " " + Quote(dir + "/OLD.MUZ") + " ::/", &status);
    ASSERT_EQ(status, 0);
    LeaveFree(200 * 1024);

    SaveAndQuit("Disk write error");
    EXPECT_EQ(CopiedOut("OLD.MUZ"), old);
    EXPECT_EQ(Mtools("mdir -i " + Quote(image) + " -b ::"), "::/OLD.MUZ");
    ExpectCleanDisk();
}

}  // namespace
}  // namespace melodeck_e2e
