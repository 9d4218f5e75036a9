// The recovery store on real files: a copy written a moment after it is
// kept, whole; removed on request and at a normal end; and a copy left by a
// run killed outright offered to the next one, but never one whose run
// still goes.
#include "platform/state/recovery.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/folder_write_fault.h"
#include "tests/support/rename_fault.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

using namespace test_support;

bool EndsWith(const std::string& name, const std::string& ext) {
    return name.size() >= ext.size() &&
           name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

class Recovery : public ::testing::Test {
   protected:
    void SetUp() override { setenv("XDG_STATE_HOME", (home / "state").c_str(), 1); }
    void TearDown() override {
        state::CloseRecovery(false);
        unsetenv("XDG_STATE_HOME");
    }
    std::string Folder() const { return home / "state/melodeck"; }
    // Names in the folder ending in ext.
    int Count(const std::string& ext) const {
        int n = 0;
        for (const std::string& name : ListFolder(Folder())) n += EndsWith(name, ext);
        return n;
    }
    // What the files ending in ext hold, one after the other.
    std::string Held(const std::string& ext) const {
        std::string all;
        for (const std::string& name : ListFolder(Folder()))
            if (EndsWith(name, ext)) all += ReadText(Folder() + "/" + name);
        return all;
    }
    // What a run that ended left: its lock (held by nobody), tune and note,
    // the tune written at `when` (seconds since the epoch, 0: now).
    void LeaveCopy(const std::string& key, const std::string& data, time_t when = 0) const {
        WriteText(Folder() + "/" + key + ".lock", "");
        WriteText(Folder() + "/" + key + ".MUZ", data);
        WriteText(Folder() + "/" + key + ".txt", key + ".MUZ");
        if (when == 0) return;
        const struct timeval times[2] = {{when, 0}, {when, 0}};
        utimes((Folder() + "/" + key + ".MUZ").c_str(), times);
    }
    TempDir home{"state-test"};
};

std::size_t OpenDescriptors() {
    return ListFolder("/proc/self/fd").size();
}

TEST_F(Recovery, ACopyIsWrittenSoonAndGoesWithTheRun) {
    std::string error;
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    EXPECT_EQ(state::RecoveryFolder(), Folder());
    struct stat st;
    ASSERT_EQ(stat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Count(".lock"), 1);

    state::KeepCopy({1, 2, 3, 4}, "SONG.MUZ");
    state::KeepCopy({5, 6, 7}, "OTHER.MUZ");  // the newest one wins, a second later at most
    ASSERT_TRUE(WaitFor([&] { return Held(".txt") == "OTHER.MUZ"; }));
    EXPECT_EQ(Held(".MUZ"), std::string("\x05\x06\x07"));
    EXPECT_EQ(Count(".MUZ"), 1);

    state::DropCopy();
    EXPECT_EQ(Count(".MUZ"), 0);
    EXPECT_EQ(Count(".txt"), 0);
    state::KeepCopy({9}, "X");
    state::WriteCopyNow();
    EXPECT_EQ(Count(".MUZ"), 1);
    state::CloseRecovery(false);
    EXPECT_EQ(ListFolder(Folder()), std::vector<std::string>{});
}

// WriteCopyNow returns with the copy on the disk, also when the writer had
// just taken it; DropCopy leaves none, also when a write was under way.
TEST_F(Recovery, NowMeansOnTheDiskAndDropMeansGone) {
    for (int round = 0; round < 20; ++round) {
        std::string error;
        ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
        const auto byte = static_cast<uint8_t>('a' + round);
        state::KeepCopy({byte}, "N");
        state::WriteCopyNow();
        EXPECT_EQ(Held(".MUZ"), std::string(1, char(byte)));
        state::KeepCopy({byte, byte}, "N");
        state::DropCopy();
        EXPECT_EQ(Count(".MUZ"), 0);
        state::CloseRecovery(false);
    }
}

// A disk that fails under a copy (its tune, or only its note): what was on
// the disk stays whole and nothing half written is left; the next copy is
// written as soon as the disk takes it again, its note too.
TEST_F(Recovery, ACopyTheDiskRefusesLeavesTheOneBeforeIt) {
    std::string error;
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    state::KeepCopy({1, 2, 3}, "FIRST.MUZ");
    state::WriteCopyNow();
    for (const std::size_t good : {0, 5}) {  // the tune refused, or its note
        SCOPED_TRACE(good);
        ASSERT_TRUE(FailWritesIn(Folder(), good, ENOSPC));
        state::KeepCopy({4, 5, 6, 7}, "SECOND.MUZ");
        state::WriteCopyNow();
        ClearFolderWriteFault();
        EXPECT_EQ(Held(".MUZ"), good == 0 ? std::string("\x01\x02\x03") : "\x04\x05\x06\x07");
        EXPECT_EQ(Held(".txt"), "FIRST.MUZ");  // whole, never half of the next one
        EXPECT_EQ(ListFolder(Folder()).size(), 3u) << "the lock, the copy and a note";
    }
    state::KeepCopy({8}, "THIRD.MUZ");
    state::WriteCopyNow();
    EXPECT_EQ(Held(".MUZ"), "\x08");
    EXPECT_EQ(Held(".txt"), "THIRD.MUZ");
}

TEST_F(Recovery, OnlyACopyWhoseRunEndedIsOffered) {
    const pid_t child = StartStayingChild([] {
        std::string error;
        if (!state::OpenRecovery("melodeck", error)) return false;
        state::KeepCopy({'M', 'U', 'Z'}, "LEFT.MUZ");
        state::WriteCopyNow();
        return true;  // then stays, until killed outright
    });
    ASSERT_GT(child, 0);
    std::string error;
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    EXPECT_TRUE(state::FindLeftCopies().empty()) << "its run still goes";

    EXPECT_EQ(KillChild(child).status, SIGKILL);
    std::vector<state::LeftCopy> left = state::FindLeftCopies();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(std::string(left[0].data.begin(), left[0].data.end()), "MUZ");
    EXPECT_EQ(left[0].note, "LEFT.MUZ");
    EXPECT_GE(left[0].year, 2024);
    EXPECT_TRUE(state::FindLeftCopies().empty()) << "held by this run now";

    state::RemoveLeftCopy(left[0]);
    EXPECT_EQ(Count(".MUZ"), 0);
    EXPECT_EQ(Count(".lock"), 1);  // this run's own
}

// A run that ended before it wrote anything whole leaves only its lock and
// perhaps a temporary, which the next run clears.
TEST_F(Recovery, ALockWithoutACopyIsCleared) {
    std::string error;
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    WriteText(Folder() + "/1-1.lock", "");
    WriteText(Folder() + "/.1-1.MUZ.a1b2c3", "half a copy");  // killed while writing
    EXPECT_TRUE(state::FindLeftCopies().empty());
    EXPECT_EQ(Count(".lock"), 1);
    EXPECT_EQ(Count(".a1b2c3"), 0);
}

TEST_F(Recovery, LeftCopiesComeNewestFirstWithTheirTimeAndNothingStaysOpen) {
    std::string error;
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    std::tm at{};
    at.tm_year = 2025 - 1900;
    at.tm_mon = 2;  // March
    at.tm_mday = 4;
    at.tm_hour = 5;
    at.tm_min = 6;
    at.tm_isdst = -1;
    const time_t when = mktime(&at);
    LeaveCopy("7-1", "older", when);
    LeaveCopy("7-2", "newer", when + 60);
    WriteText(Folder() + "/.lock", "");  // a name that is no run's lock
    WriteText(Folder() + "/7-3.lock", "");
    WriteText(Folder() + "/7-3.MUZ", "no note: spoilt");
    const std::size_t before = OpenDescriptors();
    std::vector<state::LeftCopy> left = state::FindLeftCopies();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(std::string(left[0].data.begin(), left[0].data.end()), "newer");
    EXPECT_EQ(std::string(left[1].data.begin(), left[1].data.end()), "older");
    EXPECT_EQ(left[1].note, "7-1.MUZ");
    EXPECT_EQ(left[1].year, 2025);
    EXPECT_EQ(left[1].month, 3);
    EXPECT_EQ(left[1].day, 4);
    EXPECT_EQ(left[1].hour, 5);
    EXPECT_EQ(left[1].minute, 6);
    EXPECT_EQ(left[0].minute, 7);
    EXPECT_FALSE(Exists(Folder() + "/7-3.MUZ")) << "a copy without its note is cleared";
    EXPECT_TRUE(Exists(Folder() + "/.lock"));

    // Another run ends meanwhile: its copy is offered, the held ones not again.
    LeaveCopy("7-4", "latest");
    std::vector<state::LeftCopy> more = state::FindLeftCopies();
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(more[0].key, "7-4");
    for (const auto& c : left) state::RemoveLeftCopy(c);
    state::RemoveLeftCopy(more[0]);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(Count(".MUZ"), 0);
    EXPECT_EQ(Count(".lock"), 2);  // this run's own, and the name that is none
}

TEST_F(Recovery, ALeftCopyIsFoundWithStandardInputClosed) {
    std::string error;
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    LeaveCopy("8-1", "MUZ");
    const ChildEnding e = RunInChild([] {
        close(0);  // the lock is opened as descriptor 0
        return state::FindLeftCopies().size() == 1 ? 0 : 1;
    });
    EXPECT_EQ(e.status, 0);
}

TEST_F(Recovery, ALeftCopyWhoseFolderWentAwayIsDroppedQuietly) {
    std::string error;
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    LeaveCopy("9-1", "MUZ");
    std::vector<state::LeftCopy> left = state::FindLeftCopies();
    ASSERT_EQ(left.size(), 1u);
    RemoveTree(home / "state");
    state::RemoveLeftCopy(left[0]);
    EXPECT_FALSE(Exists(Folder()));
}

TEST_F(Recovery, OpeningAgainKeepsTheEarlierRunsCopyForTheNext) {
    // A run in this process that ended by a fault never closed its store.
    std::string error;
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    state::KeepCopy({'o', 'l', 'd'}, "OLD.MUZ");
    state::WriteCopyNow();
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    std::vector<state::LeftCopy> left = state::FindLeftCopies();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].note, "OLD.MUZ");
}

TEST_F(Recovery, ACopyWhoseTuneCannotTakeItsNameKeepsTheNoteBefore) {
    std::string error;
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    state::KeepCopy({1}, "FIRST.MUZ");
    state::WriteCopyNow();
    std::string tune;
    for (const std::string& name : ListFolder(Folder()))
        if (EndsWith(name, ".MUZ")) tune = name;
    ASSERT_TRUE(FailNextRenameOnto(Folder() + "/" + tune));
    state::KeepCopy({2}, "SECOND.MUZ");
    state::WriteCopyNow();
    ClearRenameFault();
    EXPECT_EQ(Held(".MUZ"), "\x01");
    EXPECT_EQ(Held(".txt"), "FIRST.MUZ");
}

TEST_F(Recovery, WhereTheFolderCannotBeMadeIsSaid) {
    // Only the program's own folder is made, each part of the path once.
    std::string error;
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    EXPECT_EQ(ListFolder(home / "state"), std::vector<std::string>{"melodeck"});
    state::CloseRecovery(false);

    WriteText(home / "file", "");
    struct Case {
        std::string state_home;
        std::string says;
    } cases[] = {
        {home / "file/state", "cannot make " + home / "file/state: Not a directory"},
        {home / "state", "state/melodeck is not a folder"},
    };
    RemoveTree(Folder());
    WriteText(Folder(), "a file where the folder goes");
    for (const Case& c : cases) {
        setenv("XDG_STATE_HOME", c.state_home.c_str(), 1);
        EXPECT_FALSE(state::OpenRecovery("melodeck", error)) << c.state_home;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // A relative XDG_STATE_HOME is no state folder: HOME's is taken.
    setenv("XDG_STATE_HOME", "relative/state", 1);
    const std::string home_was = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    EXPECT_EQ(state::RecoveryFolder(), home / ".local/state/melodeck");
    state::CloseRecovery(false);
    setenv("HOME", home_was.c_str(), 1);
}

TEST_F(Recovery, AFolderThisUserMayNotWriteIsSaid) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's folder needs root";
    std::string error;
    ASSERT_TRUE(state::OpenRecovery("melodeck", error)) << error;
    state::CloseRecovery(false);
    for (const std::string& f : {home.path(), home / "state", Folder()}) chmod(f.c_str(), 0755);
    const ChildEnding e = RunInChild([] {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 3;
        std::string why;
        if (state::OpenRecovery("melodeck", why)) return 1;
        return why.find("cannot lock") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(e.status, 0);
}

TEST_F(Recovery, NoStateFolderIsSaid) {
    unsetenv("XDG_STATE_HOME");
    const std::string home_was = getenv("HOME") ? getenv("HOME") : "";
    unsetenv("HOME");
    std::string error;
    EXPECT_FALSE(state::OpenRecovery("melodeck", error));
    EXPECT_NE(error.find("XDG_STATE_HOME"), std::string::npos) << error;
    state::KeepCopy({1}, "x");  // does nothing
    EXPECT_TRUE(state::FindLeftCopies().empty());
    if (!home_was.empty()) setenv("HOME", home_was.c_str(), 1);
}

}  // namespace
