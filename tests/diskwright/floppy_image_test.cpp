// diskwright onto floppy images as a careless or hostile user tries it: two
// programs on one image, a master killed at moments picked at random, an
// image behind a symbolic link. mtools and fsck.fat read the images back,
// apart from the code that wrote them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mastering/tests/support.h"
#include "tests/support/running_child.h"
#include "tests/support/shell.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;
using test_support::Quote;

using Tree = std::map<std::string, std::string>;  // relative path -> bytes ("<dir>" for folders)

Tree Snapshot(const std::string& folder) {
    Tree tree;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string rel = fs::relative(e.path(), folder).string();
        tree[rel] = e.is_directory() ? "<dir>" : test_support::ReadText(e.path().string());
    }
    return tree;
}

// What mtools copies out of an image, as a tree.
Tree ImageTree(const std::string& image, const std::string& into) {
    fs::remove_all(into);
    fs::create_directories(into);
    int status = -1;
    test_support::Shell("MTOOLS_SKIP_CHECK=1 mcopy -i " + Quote(image) + " -s -n -Q '::/*' " +
                            Quote(into + "/") + " 2>/dev/null",
                        &status);
    EXPECT_EQ(status, 0);
    return Snapshot(into);
}

// fsck.fat's verdict without changing anything: "" for a clean disk.
std::string FsckFindings(const std::string& image) {
    int status = -1;
    const std::string out = test_support::Shell("fsck.fat -n " + Quote(image) + " 2>&1", &status);
    return status == 0 ? "" : out;
}

std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + seed * 17 + i / 251);
    return s;
}

using Running = test_support::RunningChild;
using test_support::Finish;
using test_support::ReadUntil;

// A diskwright in the show folder, on the given drives, its answers typed ahead.
void Start(Running& r, const std::string& src, const std::string& drives,
           const std::string& input) {
    const std::string program = test_support::BuiltProgram("diskwright");
    ASSERT_TRUE(test_support::StartOnPipes(
        r,
        [&] {
            if (chdir(src.c_str()) != 0) _exit(120);
            unsetenv("DOS_MEMORY");
            unsetenv("DOS_FILES");
            setenv("DOS_DRIVES", drives.c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(121);
        },
        input));
}

class FloppyImages : public mastering::testing::ScratchShowTest {
   protected:
    void SetUp() override {
        if (!test_support::Have("mcopy") || !test_support::Have("fsck.fat"))
            GTEST_SKIP() << "needs mtools and dosfstools";
        ScratchShowTest::SetUp();
        image_ = show_.root + "/show.img";
    }
    std::string Drives() const { return std::string(std::getenv("DOS_DRIVES")) + ";A=" + image_; }
    // The show mastered into the folder of drive D: (the reference).
    Tree FolderMaster() {
        Running r;
        Start(r, show_.src, std::getenv("DOS_DRIVES"), "main\nd:\ngo\nn\ny");
        EXPECT_EQ(Finish(r), 1) << r.seen;
        reference_output_ = r.seen;
        return Snapshot(show_.dst);
    }
    std::string image_;
    std::string reference_output_;
};

// While one diskwright waits with the image, a second is refused the
// letter and changes nothing; the first then masters its disk whole.
TEST_F(FloppyImages, TwoProgramsOnOneImage) {
    Put("ZENPLAY.EXE", Pattern(3000, 1));
    Put("A.GX2", Pattern(40000, 2));
    PutScript("MAIN.PRO", "1 'a.gx2'\nend\n");
    const Tree reference = FolderMaster();

    Running first;
    Start(first, show_.src, Drives(), "main\na:\ngo\nn\ny");
    ASSERT_TRUE(ReadUntil(first, "Press ENTER when ready.")) << first.seen;
    const std::string before = test_support::ReadText(image_);

    Running second;
    Start(second, show_.src, Drives(), "main\na:\ngo\nn\ny\r");
    EXPECT_EQ(Finish(second), 255);
    EXPECT_NE(second.seen.find("dos: DOS_DRIVES: drive A: left out: " + image_ +
                               " is in use by another program\n"),
              std::string::npos)
        << second.seen;
    EXPECT_NE(second.seen.find("Invalid drive: A does not exist - Abort\n"), std::string::npos);
    EXPECT_EQ(test_support::ReadText(image_), before);

    ASSERT_EQ(write(first.in, "\r", 1), 1);
    EXPECT_EQ(Finish(first), 1) << first.seen;
    EXPECT_EQ(ImageTree(image_, show_.root + "/back"), reference);
    EXPECT_EQ(FsckFindings(image_), "");
}

// What fsck.fat may find on a disk whose master was killed: clusters no
// file owns, and the file under way holding clusters beyond its size.
bool OnlyLostClusters(const std::string& findings) {
    std::istringstream lines(findings);
    std::string line;
    bool any = false;
    while (std::getline(lines, line)) {
        if (line.empty() || line.rfind("fsck.fat ", 0) == 0 || line.rfind("Checking", 0) == 0 ||
            line.find("Leaving filesystem unchanged") != std::string::npos ||
            line.find(" files, ") != std::string::npos)
            continue;
        any = true;
        const bool lost = line.find("unused clusters") != std::string::npos ||
                          line.find("Reclaimed") != std::string::npos ||
                          line.find("Free cluster summary") != std::string::npos;
        const bool longer = line.find("File size is") != std::string::npos ||
                            line.find("Truncating file to") != std::string::npos ||
                            (line[0] == '/' && line.find("..") == std::string::npos);
        if (!lost && !longer) return false;
    }
    return any || findings.empty();
}

// The files of an image in the order of their directory slots (the order
// they were made in, on a fresh disk), folders as "NAME/".
std::vector<std::string> InSlotOrder(const std::string& image) {
    const std::string listing = test_support::Shell("MTOOLS_SKIP_CHECK=1 mdir -i " + Quote(image) +
                                                    " -/ -a -b :: 2>/dev/null");
    std::vector<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("::/", 0) == 0) names.push_back(line.substr(3));
    return names;
}

// Killed at moments picked at random (a fixed seed) over the time a master
// takes: the image is a FAT disk fsck accepts but for lost clusters; every
// file made before the last one is whole, and the last one, under way at
// the kill, holds the start of its bytes and nothing else.
TEST_F(FloppyImages, AMasterKilledAtAnyMomentLeavesAGoodDisk) {
    Put("ZENPLAY.EXE", Pattern(30000, 3));
    std::string main;
    for (int n = 1; n <= 20; ++n) {
        Put("P" + std::to_string(n) + ".GX2", Pattern(60000 + 97 * n, 10 + n));
        PutScript("S" + std::to_string(n) + ".PRO",
                  "41 'Pic,p" + std::to_string(n) + ".gx2'\n11 'hello'\nend\n");
        main += "16 's" + std::to_string(n) + ".pro'\n";
    }
    PutScript("MAIN.PRO", main + "end\n");
    const Tree reference = FolderMaster();
    const std::string answers = "main\na:\ngo\nn\ny\r";
    const std::string ready = "Press ENTER when ready.";

    // How long the master onto the image takes here, from the last prompt.
    Running whole;
    Start(whole, show_.src, Drives(), answers);
    ASSERT_TRUE(ReadUntil(whole, ready));
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(Finish(whole), 1) << whole.seen;
    const long took = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now() - begin)
                                            .count());
    ASSERT_EQ(InSlotOrder(image_).size(), reference.size());

    std::mt19937 random(24);
    std::uniform_int_distribution<long> moment(0, took);
    for (int round = 0; round < 5; ++round) {
        const long at_us = moment(random);
        SCOPED_TRACE(std::to_string(at_us) + " us of " + std::to_string(took));
        fs::remove(image_);
        Running r;
        Start(r, show_.src, Drives(), answers);
        ASSERT_TRUE(ReadUntil(r, ready));
        usleep(static_cast<useconds_t>(at_us));
        Finish(r, true);

        const std::string findings = FsckFindings(image_);
        EXPECT_TRUE(OnlyLostClusters(findings)) << findings;
        const Tree back = ImageTree(image_, show_.root + "/back");
        const std::vector<std::string> made = InSlotOrder(image_);
        ASSERT_FALSE(made.empty());
        for (std::size_t i = 0; i < made.size(); ++i) {
            std::string name = made[i];
            if (name.back() == '/') {
                EXPECT_EQ(reference.count(name.substr(0, name.size() - 1)), 1u) << name;
                continue;
            }
            ASSERT_EQ(back.count(name), 1u) << name;
            const std::string& want = reference.at(name);
            const std::string& got = back.at(name);
            if (i + 1 < made.size())
                EXPECT_EQ(got, want) << name << " was finished";
            else
                EXPECT_EQ(got, want.substr(0, got.size())) << name << " was under way";
        }
    }
}

// The image behind a link takes the master; the link stays a link.
TEST_F(FloppyImages, AnImageBehindALink) {
    Put("ZENPLAY.EXE", Pattern(2000, 4));
    Put("A.GX2", Pattern(5000, 5));
    PutScript("MAIN.PRO", "1 'a.gx2'\nend\n");
    const Tree reference = FolderMaster();
    const std::string target = show_.root + "/disks/real.img";
    fs::create_directories(show_.root + "/disks");
    ASSERT_EQ(symlink(target.c_str(), image_.c_str()), 0);  // dangling: the image is new

    Running r;
    Start(r, show_.src, Drives(), "main\na:\ngo\nn\ny\r");
    // A new image behind a link that leads nowhere is not made through it.
    EXPECT_EQ(Finish(r), 255) << r.seen;
    EXPECT_NE(r.seen.find("drive A: left out: " + image_ + " is a link to " + target +
                          ", which is not there\n"),
              std::string::npos)
        << r.seen;
    EXPECT_FALSE(fs::exists(target));

    int status = -1;
    test_support::Shell("mformat -C -i " + Quote(target) + " -f 720 ::", &status);
    ASSERT_EQ(status, 0);
    Running again;
    Start(again, show_.src, Drives(), "main\na:\ngo\nn\ny\r");
    EXPECT_EQ(Finish(again), 1) << again.seen;
    EXPECT_TRUE(fs::is_symlink(image_));
    EXPECT_EQ(ImageTree(target, show_.root + "/back"), reference);
    EXPECT_EQ(FsckFindings(target), "");
}

}  // namespace
