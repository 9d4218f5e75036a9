// Case-blind lookups stay exact however the host folder changes between
// them: by this program, by others at once (no waiting for a clock tick),
// by a forked child, and in folders too full to keep in memory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/program.h"
#include "platform/dos/tests/dos_fixture.h"
#include "private/names.h"
#include "private/state.h"
#include "tests/support/pipe_child.h"

namespace {

using dostest::WriteHostFile;

class Lookup : public dostest::DosTest {
   protected:
    // Contents of a DOS path, or "<2>" and the like for a failed open.
    std::string Contents(const std::string& dos_path) {
        dos::Handle h = -1;
        if (uint16_t rc = dos::Open(dos_path, dos::kRead, h)) return "<" + std::to_string(rc) + ">";
        std::string out;
        char buf[256];
        std::size_t done = 0;
        while (dos::Read(h, buf, sizeof buf, done) == dos::kOk && done > 0) out.append(buf, done);
        EXPECT_EQ(dos::Close(h), dos::kOk);
        return out;
    }
    uint32_t FoundSize(const std::string& dos_path) {
        dos::FindData d;
        if (dos::FindFirst(dos_path, 0, d) != dos::kOk) return UINT32_MAX;
        dos::FindClose(d);
        return d.size;
    }
};

// Host names in several cases at once: the all-upper-case one wins, else the
// lowest byte by byte; each delete takes the one chosen, and the next lookup
// picks the next.
TEST_F(Lookup, NamesInSeveralCasesResolveToTheUpperCaseThenTheLowest) {
    struct Case {
        const char* folder;  // "" for the current directory
        std::vector<const char*> names;
        std::vector<const char*> order;  // the names a lookup picks, delete by delete
    };
    const Case cases[] = {
        {"", {"demo.pro", "Demo.Pro"}, {"Demo.Pro", "demo.pro"}},
        {"", {"dEMO.PRO", "Demo.pro", "demo.pro"}, {"Demo.pro", "dEMO.PRO", "demo.pro"}},
        {"", {"demo.pro", "DEMO.PRO", "Demo.Pro"}, {"DEMO.PRO", "Demo.Pro", "demo.pro"}},
        {"", {"DEMO.pro", "DEMO.Pro"}, {"DEMO.Pro", "DEMO.pro"}},
        {"sub", {"demo.pro", "Demo.pro"}, {"Demo.pro", "demo.pro"}},
    };
    // Listed folder by folder and from the name cache alike: one answer.
    for (bool cached : {true, false})
        for (const Case& c : cases) {
            dos::Init();
            dos::internal::S().name_cache.unavailable = !cached;
            const std::string how = cached ? " (cached)" : " (listed)";
            std::string folder = c.folder;
            std::string prefix;
            if (!folder.empty()) {
                ASSERT_EQ(mkdir(Host(folder).c_str(), 0777), 0);
                prefix = folder + "/";
            }
            for (std::size_t i = 0; i < c.names.size(); ++i)
                WriteHostFile(Host(prefix + c.names[i]), std::string(i + 1, 'a') + c.names[i]);
            const std::string dos_path = folder.empty() ? "DEMO.PRO" : "SUB\\demo.pro";
            for (const char* expected : c.order) {
                std::size_t index = 0;
                while (c.names[index] != std::string(expected)) ++index;
                const std::string bytes = std::string(index + 1, 'a') + expected;
                EXPECT_EQ(Contents(dos_path), bytes) << expected << how;
                EXPECT_EQ(FoundSize(dos_path), bytes.size()) << expected << how;
                std::string host;
                ASSERT_EQ(dos::HostPath(dos_path, host), dos::kOk);
                EXPECT_EQ(host, Host(prefix + expected)) << how;
                ASSERT_EQ(dos::Delete(dos_path), dos::kOk) << expected << how;
                EXPECT_FALSE(dostest::HostExists(Host(prefix + expected))) << expected << how;
            }
            EXPECT_EQ(Contents(dos_path), "<2>");
            if (!folder.empty()) {
                ASSERT_EQ(rmdir(Host(folder).c_str()), 0);
            }
        }
}

TEST_F(Lookup, FoldersInTwoCasesResolveTheSameWay) {
    for (const char* folder : {"shows", "Shows"}) {
        ASSERT_EQ(mkdir(Host(folder).c_str(), 0777), 0);
        WriteHostFile(Host(std::string(folder) + "/intro.pro"), folder);
    }
    EXPECT_EQ(Contents("SHOWS\\INTRO.PRO"), "Shows");
    ASSERT_EQ(dos::ChangeDir("shows"), dos::kOk);
    EXPECT_EQ(Contents("intro.pro"), "Shows");
}

// Each step changes the host folder behind the program's back and looks at
// once, so a cache keyed on modification times (which can stay the same
// within a clock tick) would answer from the old state.
TEST_F(Lookup, HostChangesShowAtOnce) {
    ASSERT_EQ(mkdir(Host("outer").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Host("outer/box").c_str(), 0777), 0);
    WriteHostFile(Host("outer/box/in.txt"), "old");
    struct Step {
        std::string host_action;  // shell-free action, see Apply
        std::vector<std::pair<std::string, std::string>> expect;
    };
    const std::vector<Step> steps = {
        {"", {{"NONE.TXT", "<2>"}, {"OUTER\\BOX\\IN.TXT", "old"}}},
        {"write late.txt late", {{"LATE.TXT", "late"}}},
        {"rename late.txt moved.txt", {{"LATE.TXT", "<2>"}, {"MOVED.TXT", "late"}}},
        {"remove moved.txt", {{"MOVED.TXT", "<2>"}}},
        {"write twin.txt t", {{"TWIN.TXT", "t"}}},
        {"write Twin.txt T", {{"TWIN.TXT", "T"}}},
        {"remove Twin.txt", {{"TWIN.TXT", "t"}}},
        {"write longname.text x", {{"LONGNAME.TEX", "<2>"}, {"LONGNAME.TEXT", "<2>"}}},
        {"rename twin.txt outer/box/twin.txt",
         {{"TWIN.TXT", "<2>"}, {"OUTER\\BOX\\TWIN.TXT", "t"}}},
        // A parent moved away: the same path leads to another folder now,
        // with other names, and nothing tells the old one's watch.
        {"rename outer gone", {{"OUTER\\BOX\\IN.TXT", "<3>"}}},
        {"mkdir outer", {}},
        {"mkdir outer/box", {}},
        {"write outer/box/In.txt new",
         {{"OUTER\\BOX\\IN.TXT", "new"}, {"GONE\\BOX\\IN.TXT", "old"}}},
    };
    for (const Step& step : steps) {
        std::vector<std::string> words;
        std::string word;
        for (char ch : step.host_action + " ") {
            if (ch != ' ') {
                word += ch;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        if (!words.empty()) {
            const std::string& verb = words[0];
            if (verb == "write") {
                WriteHostFile(Host(words[1]), words[2]);
            } else if (verb == "rename") {
                ASSERT_EQ(std::rename(Host(words[1]).c_str(), Host(words[2]).c_str()), 0);
            } else if (verb == "remove") {
                ASSERT_EQ(unlink(Host(words[1]).c_str()), 0);
            } else if (verb == "mkdir") {
                ASSERT_EQ(mkdir(Host(words[1]).c_str(), 0777), 0);
            }
        }
        for (const auto& [path, bytes] : step.expect)
            EXPECT_EQ(Contents(path), bytes) << "after \"" << step.host_action << "\": " << path;
    }
}

// The program's own creates, renames, deletes and folders count at once too.
TEST_F(Lookup, OwnChangesShowAtOnce) {
    WriteHostFile(Host("old.txt"), "o");
    EXPECT_EQ(Contents("MISSING.TXT"), "<2>");
    ASSERT_EQ(dos::Rename("OLD.TXT", "NEW.TXT"), dos::kOk);
    EXPECT_EQ(Contents("OLD.TXT"), "<2>");
    EXPECT_EQ(Contents("new.txt"), "o");
    ASSERT_EQ(dos::Delete("NEW.TXT"), dos::kOk);
    EXPECT_EQ(Contents("NEW.TXT"), "<2>");
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("old.txt", 0, h), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    // Stored anew in upper case, not under the name that went away.
    EXPECT_TRUE(dostest::HostExists(Host("OLD.TXT")));
    EXPECT_FALSE(dostest::HostExists(Host("old.txt")));
    ASSERT_EQ(dos::MakeDir("DIR"), dos::kOk);
    ASSERT_EQ(dos::Create("DIR\\X", 0, h), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    ASSERT_EQ(dos::Delete("DIR\\X"), dos::kOk);
    ASSERT_EQ(dos::RemoveDir("dir"), dos::kOk);
    EXPECT_EQ(dos::ChangeDir("DIR"), dos::kPathNotFound);
    ASSERT_EQ(mkdir(Host("dir").c_str(), 0777), 0);
    EXPECT_EQ(dos::ChangeDir("DIR"), dos::kOk);
}

// The inotify instances this process holds.
int InotifyDescriptors() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        n += std::filesystem::read_symlink(e.path(), ec).string() == "anon_inode:inotify";
    }
    return n;
}

// A forked child must not take the news of changes meant for its parent.
TEST_F(Lookup, AForkedChildLeavesTheParentsNewsAlone) {
    EXPECT_EQ(Contents("NONE.TXT"), "<2>");
    WriteHostFile(Host("parent.txt"), "p");
    const test_support::PipeResult child = test_support::RunOnPipes([this] {
        WriteHostFile(Host("child.txt"), "c");
        dos::Handle h = -1;
        bool ok = dos::Open("CHILD.TXT", dos::kRead, h) == dos::kOk && dos::Close(h) == dos::kOk &&
                  dos::Open("PARENT.TXT", dos::kRead, h) == dos::kOk && dos::Close(h) == dos::kOk;
        // The parent's queue given up, not kept beside the child's own.
        _exit(!ok ? 1 : InotifyDescriptors() != 1 ? 2 : 0);
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(Contents("PARENT.TXT"), "p");
    EXPECT_EQ(Contents("CHILD.TXT"), "c");
}

// The watches the kernel holds for the name cache, as /proc shows them.
int Watches() {
    const int fd = dos::internal::S().name_cache.fd;
    if (fd < 0) return 0;
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    int n = 0;
    for (std::string line; std::getline(info, line);) n += line.rfind("inotify wd:", 0) == 0;
    return n;
}

// The folders a program looks names up in are kept, each once, up to 16
// at a time: the seventeenth gives the longest unused one up.
TEST_F(Lookup, FoldersLookedInAreKeptUpToSixteen) {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(mkdir(Host("d" + std::to_string(i)).c_str(), 0777), 0);
    // The folder names are lower case: looking them up keeps the drive folder.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Contents("D" + std::to_string(i) + "\\NONE.TXT"), "<2>");
    EXPECT_EQ(Watches(), 4);
    EXPECT_EQ(Contents("D0\\NONE.TXT"), "<2>");
    EXPECT_EQ(Watches(), 4);
    for (int i = 3; i < 20; ++i) EXPECT_EQ(Contents("D" + std::to_string(i) + "\\NONE.TXT"), "<2>");
    EXPECT_EQ(Watches(), 16);
    WriteHostFile(Host("d19/Late.Txt"), "late");
    EXPECT_EQ(Contents("D19\\LATE.TXT"), "late");
}

// More names than are kept in memory: looked up by listing, just as right.
TEST_F(Lookup, AVeryFullFolderIsStillSearchedRight) {
    ASSERT_EQ(mkdir(Host("full").c_str(), 0777), 0);
    for (int i = 0; i < 4100; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "full/f%04d.txt", i);
        WriteHostFile(Host(name), std::to_string(i));
    }
    EXPECT_EQ(Contents("FULL\\F4099.TXT"), "4099");
    EXPECT_EQ(Contents("FULL\\F0000.TXT"), "0");
    // The names a listing gives last, past what could be kept, are found too.
    std::vector<std::string> listed;
    if (DIR* dir = opendir(Host("full").c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] == 'f') listed.push_back(e->d_name);
        closedir(dir);
    }
    ASSERT_EQ(listed.size(), 4100u);
    for (std::size_t i = listed.size() - 5; i < listed.size(); ++i) {
        const std::string& name = listed[i];  // f0123.txt holds "123"
        EXPECT_EQ(Contents("FULL\\" + dos::internal::Upper(name)),
                  std::to_string(std::stoi(name.substr(1, 4))))
            << name;
    }
    ASSERT_EQ(unlink(Host("full/f4099.txt").c_str()), 0);
    EXPECT_EQ(Contents("FULL\\F4099.TXT"), "<2>");
    WriteHostFile(Host("full/late.txt"), "late");
    EXPECT_EQ(Contents("FULL\\LATE.TXT"), "late");
    dos::Handle h = -1;
    ASSERT_EQ(dos::Create("FULL\\F0001.TXT", 0, h), dos::kOk);
    ASSERT_EQ(dos::Close(h), dos::kOk);
    EXPECT_EQ(dostest::ReadHostFile(Host("full/f0001.txt")), "");
    EXPECT_FALSE(dostest::HostExists(Host("full/F0001.TXT")));
    // Only the drive folder is kept: FULL is too full to keep in memory.
    EXPECT_EQ(Watches(), 1);
}

struct AtEnd {
    int watches_in_main = -1, watches_in_handler = -1;
    std::string late_host;  // what a lookup after the watches found
} g_at_end;

// A program's own exit handler, registered before the cache opened: it runs
// after the cache's and still finds a name that is new since.
void LateLookup() {
    g_at_end.watches_in_handler = Watches();
    test_support::WriteText("Later.Txt", "late");
    dos::HostPath("LATER.TXT", g_at_end.late_host);
}

// Watches left in place at exit cost every program a grace period of the
// kernel: a program's end removes them before anything else.
TEST_F(Lookup, AProgramsEndRemovesTheWatchesFirst) {
    WriteHostFile(Host("Mixed.Txt"), "m");
    g_at_end = AtEnd{};
    const int code = dos::RunProgram(
        [](const std::vector<std::string>&) {
            dos::AddExitHandler(LateLookup);
            std::string host;
            if (dos::HostPath("MIXED.TXT", host) != dos::kOk || host.find("Mixed.Txt") == host.npos)
                return 1;
            g_at_end.watches_in_main = Watches();
            return 0;
        },
        {});
    EXPECT_EQ(code, 0);
    EXPECT_GE(g_at_end.watches_in_main, 1);
    EXPECT_EQ(g_at_end.watches_in_handler, 0);
    EXPECT_EQ(g_at_end.late_host, Host("Later.Txt"));
    EXPECT_EQ(Watches(), 0);
}

}  // namespace
