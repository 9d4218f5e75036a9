/*
 * Runs the host's output calls against real folders, links, devices, pipes and small disks. Many
 * tests go through the Write helper, which hands one target to host::WriteWholeFile; others take
 * the steps themselves: BeginOutput or BeginRecording, WriteOutput, then FinishOutput,
 * FinishOutputs or AbandonOutput. The checks look at the answer and its error text, the bytes then
 * found under the target's name, and the folder's listing, where a forgotten temporary would show.
 * Changes a process cannot easily take back, such as another user id, a file size limit or a
 * deadly signal, are made in a child by RunInChild, and the child's ending carries the result
 * back.
 */
#include "platform/host/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "child.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::ChildEnding;
using test_support::ListFolder;
using test_support::ReadText;
using test_support::RunInChild;
using test_support::TempDir;
using test_support::WriteText;

// The mask keeps the set-id and sticky bits beside the nine permission bits and drops the file
// type, so 06777 and 0777 compare as different. stat follows links, so a link gives the mode of
// what it points at; a missing file gives 0 from the zeroed struct.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// lstat looks at the link itself, so a dangling link or one in a loop still counts. A name that
// does not exist gives false.
bool IsLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The text of the link is stored as given: a relative one is resolved from the folder the link is
// in, not from the working directory. A failure is reported but does not stop the caller.
void Symlink(const char* to, const char* at) {
    EXPECT_EQ(symlink(to, at), 0) << at;
}

// With no inputs given, there is nothing the target could be confused with. The size comes from
// the string, so an empty text asks for an empty file.
bool Write(const std::string& target, const std::string& text, std::string& error,
           const std::vector<std::string>& inputs = {}) {
    return host::WriteWholeFile(target, text.data(), text.size(), error, inputs);
}

// Old bytes that any mix with the new ones would show.
const std::string kOld = "old contents, every byte of them\n";

TEST(OutputFile, NewFileGetsTheUsualModeAndNoTemporaryStays) {
    TempDir dir;
    // The expected 0644 is 0666 less the mask 022, so the mask is fixed here rather than taken
    // from whoever runs the test. It belongs to the whole process and is put back after the write.
    const mode_t mask = umask(022);
    std::string error;
    ASSERT_TRUE(Write(dir / "NEW.MUZ", "new", error)) << error;
    umask(mask);
    EXPECT_EQ(ReadText(dir / "NEW.MUZ"), "new");
    EXPECT_EQ(ModeOf(dir / "NEW.MUZ"), 0644u);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"NEW.MUZ"});
}

// What the target is before the write, and what must hold after it.
struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    // What Write must answer. The check below runs either way, so a refused row can also show that
    // nothing was changed.
    bool written;
    std::function<void(const TempDir&)> check;
};

// Each row makes its own OUT in a fresh folder, writes "new" to it and checks what is left.
TEST(OutputFile, KeepsWhatTheTargetIs) {
    const Case cases[] = {
        {"a private file keeps its mode",
         [](const TempDir& d) {
             WriteText(d / "OUT", kOld);
             chmod((d / "OUT").c_str(), 0600);
         },
         true, [](const TempDir& d) { EXPECT_EQ(ModeOf(d / "OUT"), 0600u); }},
        {"an unusual mode is kept too",
         [](const TempDir& d) {
             WriteText(d / "OUT", kOld);
             // The execute bits in 0751 cannot come from a default of 0666 less a mask, so they
             // must have been taken from the old file.
             chmod((d / "OUT").c_str(), 0751);
         },
         true, [](const TempDir& d) { EXPECT_EQ(ModeOf(d / "OUT"), 0751u); }},
        {"a link: the file it points at is written, the link stays",
         [](const TempDir& d) {
             WriteText(d / "real", kOld);
             chmod((d / "real").c_str(), 0640);
             Symlink("real", (d / "OUT").c_str());
         },
         true,
         [](const TempDir& d) {
             EXPECT_TRUE(IsLink(d / "OUT"));
             EXPECT_EQ(ReadText(d / "real"), "new");
             EXPECT_EQ(ModeOf(d / "real"), 0640u);
         }},
        {"a chain of links into another folder",
         [](const TempDir& d) {
             d.Folder("sub");
             WriteText(d / "sub/real", kOld);
             Symlink("sub/real", (d / "mid").c_str());
             // OUT leads to mid, and mid to sub/real, so the folder that matters is the one at the
             // end of the chain, not the one OUT is in.
             Symlink("mid", (d / "OUT").c_str());
         },
         true,
         [](const TempDir& d) {
             EXPECT_TRUE(IsLink(d / "OUT") && IsLink(d / "mid"));
             EXPECT_EQ(ReadText(d / "sub/real"), "new");
             // The list is of sub because a temporary made beside the real file would be left
             // there.
             EXPECT_EQ(ListFolder(d / "sub"), std::vector<std::string>{"real"});
         }},
        {"a dangling link: the file is made where it points",
         [](const TempDir& d) { Symlink("made", (d / "OUT").c_str()); }, true,
         [](const TempDir& d) {
             EXPECT_TRUE(IsLink(d / "OUT"));
             EXPECT_EQ(ReadText(d / "made"), "new");
         }},
        {"a device is written as it stands",
         [](const TempDir& d) { Symlink("/dev/null", (d / "OUT").c_str()); }, true,
         [](const TempDir& d) {
             // Still a link, so the device was written through it and OUT was not replaced by a
             // plain file.
             EXPECT_TRUE(IsLink(d / "OUT"));
             EXPECT_EQ(ListFolder(d.path()), std::vector<std::string>{"OUT"});
         }},
        {"a hard link: this name gets the new file, the other name keeps the old one whole",
         [](const TempDir& d) {
             WriteText(d / "OTHER", kOld);
             EXPECT_EQ(link((d / "OTHER").c_str(), (d / "OUT").c_str()), 0);
         },
         true,
         [](const TempDir& d) {
             EXPECT_EQ(ReadText(d / "OTHER"), kOld);
             struct stat st {};
             EXPECT_EQ(stat((d / "OUT").c_str(), &st), 0);
             // A count of 1 shows that OUT has a file of its own now. Written in place, it would
             // still share one with OTHER, with a count of 2 and the new bytes under both names.
             EXPECT_EQ(st.st_nlink, 1u);
         }},
        {"a folder is refused", [](const TempDir& d) { d.Folder("OUT"); }, false,
         [](const TempDir& d) { EXPECT_EQ(ListFolder(d / "OUT").size(), 0u); }},
        {"a loop of links is refused",
         [](const TempDir& d) {
             // Each link names the other, so no file is ever reached; only the links themselves
             // can be looked at afterwards.
             Symlink("OUT2", (d / "OUT").c_str());
             Symlink("OUT", (d / "OUT2").c_str());
         },
         false, [](const TempDir& d) { EXPECT_TRUE(IsLink(d / "OUT")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        std::string error;
        EXPECT_EQ(Write(dir / "OUT", "new", error), c.written) << error;
        // Rows with a link are left out: the device gives nothing to read back, and the others
        // read the real file in their own check.
        if (c.written && !IsLink(dir / "OUT")) {
            EXPECT_EQ(ReadText(dir / "OUT"), "new");
        }
        c.check(dir);
        // No row makes a name that begins with a dot in this folder, so one found here was left by
        // the write.
        for (const std::string& name : ListFolder(dir.path())) EXPECT_NE(name[0], '.') << name;
    }
}

TEST(OutputFile, KeepsTheOwnerWhereTheHostAllows) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    WriteText(dir / "OUT", kOld);
    ASSERT_EQ(chown((dir / "OUT").c_str(), 65534, 65534), 0);
    std::string error;
    ASSERT_TRUE(Write(dir / "OUT", "new", error)) << error;
    struct stat st {};
    stat((dir / "OUT").c_str(), &st);
    // The test runs as root, so a new file would belong to user 0 unless the old owner was carried
    // over.
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

// The writer replaces root's file with one of their own. If 06777 were copied whole, the result
// would be a program that runs with the writer's rights for whoever starts it; so 06000 is dropped
// and 0777 stays.
TEST(OutputFile, AFileThatBecomesTheWritersLosesItsSetIdBits) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
    TempDir dir;
    // The child gives up root, so the folder must be open to others before it can make or rename a
    // file there.
    chmod(dir.path().c_str(), 0777);
    // Root's program, which everyone may write.
    WriteText(dir / "OUT", kOld);
    chmod((dir / "OUT").c_str(), 06777);
    const ChildEnding e = RunInChild([&] {
        // Status 3 keeps a failed change of user apart from a refused write, which gives 1.
        if (!host_test::BecomeOrdinaryUser()) return 3;
        // Empty, so no write strips the bits as the kernel does on a write.
        std::string error;
        return Write(dir / "OUT", "", error) ? 0 : 1;
    });
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(ReadText(dir / "OUT"), "");
    EXPECT_EQ(ModeOf(dir / "OUT"), 0777u);
}

// IN, LINK and HARD are three names for one file. Two of them differ from the input's path as
// text, so the refusal has to rest on which file is reached, not on how it is spelt.
TEST(OutputFile, TheOutputBeingAnInputIsRefused) {
    TempDir dir;
    WriteText(dir / "IN", kOld);
    Symlink("IN", (dir / "LINK").c_str());
    ASSERT_EQ(link((dir / "IN").c_str(), (dir / "HARD").c_str()), 0);
    for (const std::string name : {"IN", "LINK", "HARD"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(Write(dir / name, "new", error, {dir / "IN"}));
        EXPECT_NE(error.find("it is the input"), std::string::npos) << error;
        EXPECT_EQ(ReadText(dir / "IN"), kOld);
    }
    // Another file with other inputs is written.
    std::string error;
    EXPECT_TRUE(Write(dir / "OTHER", "new", error, {dir / "IN"})) << error;
}

TEST(OutputFile, WhatTheUserMayNotWriteIsRefusedAsCpDoes) {
    TempDir dir;
    // Lets an ordinary user pass through to the two folders below.
    chmod(dir.path().c_str(), 0755);
    const std::string open_folder = dir.Folder("open");
    const std::string shut_folder = dir.Folder("shut");
    WriteText(open_folder + "/OUT", kOld);
    chmod(open_folder.c_str(), 0777);
    chmod((open_folder + "/OUT").c_str(), 0444);
    WriteText(shut_folder + "/OUT", kOld);
    chmod((shut_folder + "/OUT").c_str(), 0666);
    // Done last: once the folder is 0555, nobody but root could make OUT in it.
    chmod(shut_folder.c_str(), 0555);
    // The two targets fail for opposite reasons. In the open folder the kernel would allow a
    // rename over OUT, so the file's own 0444 has to be respected; in the shut one OUT is
    // writable, but no new file can be made beside it.
    for (const std::string& target : {open_folder + "/OUT", shut_folder + "/OUT"}) {
        SCOPED_TRACE(target);
        const ChildEnding e = RunInChild([&] {
            if (!host_test::BecomeOrdinaryUser()) return 3;
            std::string error;
            if (Write(target, "new", error)) return 1;
            // 0 is a refusal in the expected words, 2 a refusal for another reason; 1 above means
            // the file was written.
            return error.find("Permission denied") != std::string::npos ? 0 : 2;
        });
        EXPECT_TRUE(e.exited);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(ReadText(target), kOld);
    }
    EXPECT_EQ(ListFolder(open_folder), std::vector<std::string>{"OUT"});
    // Without write permission on the folder, an ordinary user could not delete OUT from it when
    // the test cleans up.
    chmod(shut_folder.c_str(), 0755);
}

TEST(OutputFile, ALinkPlantedByAnotherUserInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link of another user";
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    const std::string shared = dir.Folder("tmp");
    // The sticky bit makes this a shared folder like /tmp: everyone may add names, but not remove
    // those of others.
    chmod(shared.c_str(), 01777);
    const std::string home = dir.Folder("home");
    chmod(home.c_str(), 0777);
    const std::string victim = home + "/victim";
    WriteText(victim, kOld);
    // Both the victim and its folder are open to everyone, so plain permissions would let the
    // write through. A refusal can then only come from who owns the link.
    chmod(victim.c_str(), 0666);
    const std::string planted = shared + "/out.wav";
    Symlink(victim.c_str(), planted.c_str());
    // lchown changes the owner of the link itself; chown would follow it and change the victim.
    ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
    // The writer is another ordinary user than the link's owner.
    const ChildEnding e = RunInChild([&] {
        // The order matters: after setuid has given up root, the groups could no longer be
        // changed. User 65533 is neither the link's owner, 65534, nor the folder's.
        if (setgroups(0, nullptr) != 0 || setgid(65533) != 0 || setuid(65533) != 0) return 3;
        std::string error;
        if (Write(planted, "new", error)) return 1;
        return error.find("Permission denied") != std::string::npos ? 0 : 2;
    });
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(ReadText(victim), kOld);
    EXPECT_TRUE(IsLink(planted));
    // The link's owner, or a link of the folder's owner, is followed as before.
    const ChildEnding own = RunInChild([&] {
        if (!host_test::BecomeOrdinaryUser()) return 3;
        std::string error;
        return Write(planted, "new", error) ? 0 : 1;
    });
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(ReadText(victim), "new");
}

// Writes `bytes` new bytes over OUT in a child limited to `limit` bytes a
// file; the child's exit status says whether the write was refused.
ChildEnding WriteUnderLimit(const std::string& target, std::size_t bytes, rlim_t limit) {
    return RunInChild([&] {
        // Set in the child only, so that the test process keeps its own limit.
        host_test::LimitFileSize(limit);
        std::string error;
        const std::string text(bytes, 'n');
        // Here success is the failure: 0 means refused as too large, 1 that the write went
        // through, 2 that it was refused in other words.
        return Write(target, text, error) ? 1
                                          : (error.find("too large") != std::string::npos ? 0 : 2);
    });
}

TEST(OutputFile, AFailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    WriteText(dir / "OUT", kOld);
    // 1048576 bytes against a limit of 65536, so the write breaks off partway instead of at its
    // first byte.
    const ChildEnding e = WriteUnderLimit(dir / "OUT", 1 << 20, 64 << 10);
    // Going over the limit raises SIGXFSZ, which by default ends the process. A normal exit shows
    // that it was turned into an error the caller can report.
    EXPECT_TRUE(e.exited) << "ended by signal " << e.status;
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(ReadText(dir / "OUT"), kOld);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"OUT"});
}

TEST(OutputFile, AFullDiskLeavesTheOldFileWhole) {
    TempDir dir;
    // Declared after dir and so destroyed before it, while the folder it is mounted in still
    // exists.
    test_support::SmallDisk disk;
    std::string why;
    if (!disk.Mount(dir / "disk", "64k", why)) GTEST_SKIP() << "no small disk: " << why;
    const std::string target = dir / "disk/OUT";
    WriteText(target, kOld);
    std::string error;
    // 262144 bytes for a disk of 65536, so the space runs out during the write.
    EXPECT_FALSE(Write(target, std::string(256 << 10, 'n'), error));
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_EQ(ReadText(target), kOld);
    EXPECT_EQ(ListFolder(dir / "disk"), std::vector<std::string>{"OUT"});
}

TEST(OutputFile, AFullDiskUnderAStreamWriterLeavesTheOldFileWhole) {
    // The writer does not look at what fwrite says; the finish does.
    TempDir dir;
    test_support::SmallDisk disk;
    std::string why;
    if (!disk.Mount(dir / "disk", "64k", why)) GTEST_SKIP() << "no small disk: " << why;
    const std::string target = dir / "disk/OUT";
    WriteText(target, kOld);
    host::OutputFile out;
    std::string error;
    ASSERT_TRUE(host::BeginOutput(target, out, error)) << error;
    std::FILE* f = host::OutputStream(out);
    ASSERT_NE(f, nullptr);
    const std::string chunk(4096, 'n');
    // 64 chunks of 4096 bytes make 262144, four times the disk. The failure happens somewhere in
    // this loop or when the buffer is flushed, and has to be remembered until the finish.
    for (int i = 0; i < 64; ++i) (void)std::fwrite(chunk.data(), 1, chunk.size(), f);
    EXPECT_FALSE(host::FinishOutput(out, error));
    // The message names the target the user asked for, not the temporary that ran out of room.
    EXPECT_NE(error.find("cannot write " + target), std::string::npos) << error;
    EXPECT_EQ(ReadText(target), kOld);
    EXPECT_EQ(ListFolder(dir / "disk"), std::vector<std::string>{"OUT"});
}

TEST(OutputFile, NoDescriptorIsLeftOpen) {
    // Written, refused, abandoned: the process holds as many as before.
    TempDir dir;
    WriteText(dir / "OLD", kOld);
    dir.Folder("FOLDER");
    // Listing the folder needs a descriptor itself; it is counted here and again at the end, so
    // the two numbers can be compared.
    const std::size_t before = ListFolder("/proc/self/fd").size();
    std::string error;
    EXPECT_TRUE(Write(dir / "NEW", "new", error)) << error;
    EXPECT_TRUE(Write(dir / "OLD", "new", error)) << error;
    EXPECT_TRUE(Write("/dev/null", "new", error)) << error;
    EXPECT_FALSE(Write(dir / "FOLDER", "new", error));
    host::OutputFile out;
    // The third way out: begun and given up, with neither a finish nor a failure.
    ASSERT_TRUE(host::BeginOutput(dir / "OLD", out, error)) << error;
    host::AbandonOutput(out);
    EXPECT_EQ(ListFolder("/proc/self/fd").size(), before);
}

TEST(OutputFile, ARecordingIsWrittenInPlaceAndRefusedWhereItCannotBeMade) {
    TempDir dir;
    WriteText(dir / "REC", kOld);
    host::OutputFile out;
    std::string error;
    ASSERT_TRUE(host::BeginRecording(dir / "REC", out, error)) << error;
    // Unlike BeginOutput, which leaves the old bytes until the finish, a recording empties the
    // file at its start.
    EXPECT_EQ(ReadText(dir / "REC"), "");  // there as it grows, from nothing
    host::WriteOutput(out, "take", 4);
    ASSERT_TRUE(host::FinishOutput(out, error)) << error;
    EXPECT_EQ(ReadText(dir / "REC"), "take");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"REC"});

    EXPECT_FALSE(host::BeginRecording(dir / "missing/REC", out, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    // Run with standard input closed, the recording gets descriptor 0.
    const ChildEnding e = RunInChild([&] {
        // A new descriptor takes the lowest free number, so the next file opened gets 0. Code that
        // took 0 to mean none open would lose the recording here.
        close(0);
        host::OutputFile rec;
        std::string why;
        if (!host::BeginRecording(dir / "REC", rec, why)) return 1;
        host::WriteOutput(rec, "again", 5);
        return host::FinishOutput(rec, why) ? 0 : 2;
    });
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(ReadText(dir / "REC"), "again");
    // And an output given up there is closed: descriptor 0 is free again.
    const ChildEnding given_up = RunInChild([&] {
        close(0);
        host::OutputFile abandoned;
        std::string why;
        if (!host::BeginOutput(dir / "REC", abandoned, why)) return 1;
        host::AbandonOutput(abandoned);
        // fcntl fails on a number that is not open, so a negative answer is the wanted one.
        return fcntl(0, F_GETFD) < 0 ? 0 : 2;
    });
    EXPECT_EQ(given_up.status, 0);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"REC"});
}

// First a set that cannot fit, where all the old files must survive, then one that does, using the
// same three records again.
TEST(OutputFile, ASetIsAllOrNothing) {
    TempDir dir;
    test_support::SmallDisk disk;
    std::string why;
    if (!disk.Mount(dir / "disk", "64k", why)) GTEST_SKIP() << "no small disk: " << why;
    const std::vector<std::string> names = {dir / "disk/V1", dir / "disk/V2", dir / "disk/V3"};
    for (const std::string& n : names) WriteText(n, kOld);
    std::vector<host::OutputFile> outs(names.size());
    std::string error;
    // 24576 bytes each and 73728 together, more than the 65536 of the whole disk. One alone has
    // room, so replacing files one by one as they were written could leave a mixed set.
    const std::string big(24 << 10, 'n');  // the three do not fit beside the old ones
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(host::BeginOutput(names[i], outs[i], error)) << error;
        host::WriteOutput(outs[i], big.data(), big.size());
    }
    EXPECT_FALSE(host::FinishOutputs(outs, error));
    for (const std::string& n : names) EXPECT_EQ(ReadText(n), kOld) << n;
    // Three names for three files: no temporary is left to take up the small disk.
    EXPECT_EQ(ListFolder(dir / "disk").size(), names.size());

    // One that fits replaces them all.
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(host::BeginOutput(names[i], outs[i], error)) << error;
        host::WriteOutput(outs[i], "new", 3);
    }
    ASSERT_TRUE(host::FinishOutputs(outs, error)) << error;
    for (const std::string& n : names) EXPECT_EQ(ReadText(n), "new") << n;
}

TEST(OutputFile, ASetNamingOneFileTwiceIsRefused) {
    TempDir dir;
    WriteText(dir / "V1", kOld);
    Symlink("V1", (dir / "V2").c_str());  // an old link between two voices
    Symlink("made", (dir / "V3").c_str());
    Symlink("made", (dir / "V4").c_str());  // both dangle to one new file
    dir.Folder("SUB");
    // The pairs need different evidence. V1 and V2 reach a file that exists; V3 and V4 lead to one
    // that does not exist yet, so there is no file to compare, only the place it would be made.
    for (const auto& pair : {std::pair<std::string, std::string>{"V1", "V2"},
                             {"V3", "V4"},
                             {"V1", "SUB/../V1"}}) {  // one file, spelt two ways
        SCOPED_TRACE(pair.second);
        std::vector<host::OutputFile> outs(2);
        std::string error;
        ASSERT_TRUE(host::BeginOutput(dir / pair.first, outs[0], error)) << error;
        // Both outputs begin without complaint; the clash is found only when the set is finished
        // as a whole.
        ASSERT_TRUE(host::BeginOutput(dir / pair.second, outs[1], error)) << error;
        for (host::OutputFile& out : outs) host::WriteOutput(out, "new", 3);
        EXPECT_FALSE(host::FinishOutputs(outs, error));
        EXPECT_NE(error.find("it is the same file as"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadText(dir / "V1"), kOld);
    // "made" is not in the list, so the refused pair did not create the file its links point at.
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"SUB", "V1", "V2", "V3", "V4"}));
}

TEST(OutputFile, ASignalRemovesTheTemporary) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        WriteText(dir / "OUT", kOld);
        const ChildEnding e = RunInChild([&] {
            // The child of a test runner may have inherited a signal held back.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            host::OutputFile out;
            std::string error;
            if (!host::BeginOutput(dir / "OUT", out, error)) return 2;
            host::WriteOutput(out, "half", 4);
            // Comes between the write and the finish, when the temporary exists and holds half an
            // output.
            raise(sig);
            // Reached only if the signal did not end the process.
            return 1;
        });
        EXPECT_FALSE(e.exited);
        // The child must die of the same signal, not exit with a code, so that its parent sees how
        // it really ended.
        EXPECT_EQ(e.status, sig);
        EXPECT_EQ(ReadText(dir / "OUT"), kOld);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"OUT"});
    }
}

TEST(OutputFile, AFifoIsWrittenAsItStands) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "OUT").c_str(), 0600), 0);
    EXPECT_TRUE(host::WrittenAsItStands(dir / "OUT"));
    std::string got;
    // Opening a fifo waits until its other end is opened too, so the reader needs a thread of its
    // own; on one thread the write would never return.
    std::thread reader([&] { got = ReadText(dir / "OUT"); });
    std::string error;
    EXPECT_TRUE(Write(dir / "OUT", "through the fifo", error)) << error;
    // Joined before got is read, since the thread is still filling it until then.
    reader.join();
    EXPECT_EQ(got, "through the fifo");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"OUT"});
}

TEST(OutputFile, APipeByItsFdNameIsWrittenAsItStands) {
    // What a shell's >(...) names: /dev/fd/N, a link whose text names no file.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string name = "/dev/fd/" + std::to_string(ends[1]);
    EXPECT_TRUE(host::WrittenAsItStands(name));
    std::string error;
    // 16 bytes fit into the pipe's buffer, so the write can finish with nobody reading yet.
    EXPECT_TRUE(Write(name, "through the pipe", error)) << error;
    // With the last writing end closed, a read of an empty pipe returns 0 instead of waiting for
    // ever.
    close(ends[1]);
    // Zeroed, so the 16 bytes read are followed by the end mark that the string made from it
    // needs.
    char got[64] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 16);
    EXPECT_EQ(std::string(got), "through the pipe");
    close(ends[0]);
}

TEST(OutputFile, ASocketIsRefusedWithTheHostsWords) {
    // Not a file, so opened as it stands, which a socket cannot be.
    TempDir dir;
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const std::string path = dir / "OUT";
    // The path must be shorter than the fixed array, because the copy takes its closing zero
    // along.
    ASSERT_LT(path.size(), sizeof at.sun_path);
    std::memcpy(at.sun_path, path.c_str(), path.size() + 1);
    // bind is what makes the socket appear under the name OUT.
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    std::string error;
    EXPECT_FALSE(Write(path, "new", error));
    EXPECT_NE(error.find("No such device or address"), std::string::npos) << error;
    close(fd);
}

TEST(OutputFile, ALongChainOfLinksIsFollowedToTheKernelsLimit) {
    // 39 links lead to the file; one more is a loop as the kernel counts.
    TempDir dir;
    WriteText(dir / "real", kOld);
    std::string to = "real";
    // L1 names real, L2 names L1 and so on, so opening Ln passes through n links: 39 for L39, 40
    // for L40.
    for (int i = 1; i <= 40; ++i) {
        const std::string name = "L" + std::to_string(i);
        Symlink(to.c_str(), (dir / name).c_str());
        to = name;
    }
    std::string error;
    EXPECT_TRUE(Write(dir / "L39", "new", error)) << error;
    EXPECT_EQ(ReadText(dir / "real"), "new");
    // The text differs from the first write's, so a write that got through would show in the file.
    EXPECT_FALSE(Write(dir / "L40", "newer", error));
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
    EXPECT_EQ(ReadText(dir / "real"), "new");
}

// All sixteen are open together before the one finish, so each needs its own temporary name at the
// same time.
TEST(OutputFile, SixteenOutputsAtOnce) {
    // A merge writes its voices together: each has its temporary until the
    // set is finished.
    TempDir dir;
    std::vector<host::OutputFile> outs(16);
    std::string error;
    for (std::size_t i = 0; i < outs.size(); ++i) {
        ASSERT_TRUE(host::BeginOutput(dir / ("V" + std::to_string(i)), outs[i], error)) << error;
        host::WriteOutput(outs[i], "v", 1);
    }
    ASSERT_TRUE(host::FinishOutputs(outs, error)) << error;
    // V0 to V15 and nothing else: every temporary has become its output.
    EXPECT_EQ(ListFolder(dir.path()).size(), 16u);
    EXPECT_EQ(ReadText(dir / "V15"), "v");
}

// A name with a slash at its end can only mean a folder. If the slash were dropped, "plain/" would
// overwrite plain and "missing/" would make a new file.
TEST(OutputFile, ANameEndingInASlashIsRefused) {
    TempDir dir;
    dir.Folder("sub");
    WriteText(dir / "plain", kOld);
    const struct {
        std::string target;
        const char* says;
    } cases[] = {
        {dir / "sub/", "Is a directory"},
        {dir / "missing/", "No such file"},
        {dir / "plain/", "No such file"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Write(c.target, "new", error)) << c.target;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.target << ": " << error;
    }
    EXPECT_EQ(ListFolder(dir / "sub").size(), 0u);
    EXPECT_EQ(ReadText(dir / "plain"), kOld);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"plain", "sub"}));
}

TEST(OutputFile, StandardOutputAndDevicesStandAsTheyAre) {
    TempDir dir;
    WriteText(dir / "plain", kOld);
    for (const char* name : {"-", "/dev/stdout", "/dev/null", "/dev/full"})
        EXPECT_TRUE(host::WrittenAsItStands(name)) << name;
    // A folder is not written as it stands either, nor is a name that does not exist yet; both
    // take the usual way for files.
    for (const std::string& name : {dir / "plain", dir / "missing", dir.path()})
        EXPECT_FALSE(host::WrittenAsItStands(name)) << name;
    std::string error;
    // /dev/full opens without trouble and fails when written to, so even a single byte must have
    // its result checked.
    EXPECT_FALSE(Write("/dev/full", "x", error));
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_TRUE(Write("/dev/null", "x", error)) << error;
    // Run with standard input closed, the device gets descriptor 0.
    const ChildEnding e = RunInChild([] {
        // As with the recording, the device then gets descriptor 0, which must count as open.
        close(0);
        std::string why;
        return Write("/dev/null", "x", why) ? 0 : 1;
    });
    EXPECT_EQ(e.status, 0);
}

}  // namespace
