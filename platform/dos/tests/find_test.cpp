/*
 * Checks how the DOS layer lists host files: which names a search shows, in what order, with which
 * attributes, sizes and times, and which code ends it. Tests put files in the fixture's drive
 * folder and then search through dos::FindFirst, whose FindData record carries the search from one
 * FindNext to the next. Names runs such a search to its end and checks how it finished; tests that
 * look at the record itself call the dos functions directly. A record's matches pointer shows
 * whether a search still holds a list.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"
#include "tests/support/pipe_child.h"

namespace {

class Find : public dostest::DosTest {};

TEST_F(Find, NamesComeSortedInUpperCase) {
    // Mixed case makes the order telling: a byte-wise sort of the host names would put MID.MUZ
    // before beta.muz, while the upper-cased names put BETA.MUZ first.
    for (const char* n : {"zeta.muz", "Alpha.MUZ", "beta.muz", "MID.MUZ"})
        dostest::WriteHostFile(Host(n), "x");
    std::vector<std::string> got;
    dos::FindData d;
    for (uint16_t rc = dos::FindFirst("*.MUZ", 0, d); rc == dos::kOk; rc = dos::FindNext(d))
        got.push_back(d.name);
    EXPECT_EQ(got, (std::vector<std::string>{"ALPHA.MUZ", "BETA.MUZ", "MID.MUZ", "ZETA.MUZ"}));
}

}  // namespace

namespace {

using dostest::WriteHostFile;

// Runs one search to its end and returns the names in the order found. first_rc receives the code
// of FindFirst, not the one that ended the loop, so a caller can tell a bad path from a mask that
// matched nothing; the list is empty in both cases.
std::vector<std::string> Names(const std::string& mask, uint8_t attr,
                               uint16_t* first_rc = nullptr) {
    std::vector<std::string> got;
    dos::FindData d;
    uint16_t rc = dos::FindFirst(mask, attr, d);
    if (first_rc) *first_rc = rc;
    bool started = rc == dos::kOk;
    for (; rc == dos::kOk; rc = dos::FindNext(d)) got.push_back(d.name);
    // Only a search that began must end in kNoMoreFiles; a failed FindFirst may leave another code
    // in rc, such as kPathNotFound.
    if (started) {
        EXPECT_EQ(rc, dos::kNoMoreFiles);
    }
    EXPECT_EQ(d.matches, nullptr);  // a search that ran out frees itself
    return got;
}

TEST_F(Find, HostNamesDosCannotShowAreLeftOut) {
    // Each name but ok.txt breaks the 8.3 form in its own way: a base over eight letters, an empty
    // base, a space, a four-letter extension, a second dot, a dot with nothing after it.
    for (const char* n :
         {"LongFileName.txt", ".hidden", "a b.txt", "x.tune", "two.dots.txt", "ok.txt", "Trail."})
        WriteHostFile(Host(n), "x");
    EXPECT_EQ(Names("*.*", 0), (std::vector<std::string>{"OK.TXT"}));
    dos::Handle h = -1;
    // Not reachable by name either: the 8.3 form names another file.
    EXPECT_EQ(dos::Open("LONGFILENAME.TXT", dos::kRead, h), dos::kFileNotFound);
}

TEST_F(Find, NamesThatDifferOnlyInCaseShowOnce) {
    WriteHostFile(Host("demo.pro"), "lower");
    WriteHostFile(Host("Demo.Pro"), "mixed");
    // With no all-upper-case file present, the test fixes only that one entry shows, not which of
    // the two files stands behind it.
    EXPECT_EQ(Names("*.PRO", 0), (std::vector<std::string>{"DEMO.PRO"}));
    WriteHostFile(Host("DEMO.PRO"), "upper");
    EXPECT_EQ(Names("*.PRO", 0), (std::vector<std::string>{"DEMO.PRO"}));
    // The exact upper-case name is the one opened.
    dos::Handle h = -1;
    ASSERT_EQ(dos::Open("demo.pro", dos::kRead, h), dos::kOk);
    char buf[8];
    std::size_t done = 0;
    EXPECT_EQ(dos::Read(h, buf, sizeof buf, done), dos::kOk);
    // The three files differ in content, so the text read tells which one was opened. Five bytes
    // into a buffer of eight also shows that a short read is still kOk.
    EXPECT_EQ(std::string(buf, done), "upper");
    EXPECT_EQ(dos::Close(h), dos::kOk);
}

TEST_F(Find, AttributeFilter) {
    WriteHostFile(Host("PLAIN.TXT"), "x");
    WriteHostFile(Host("RO.TXT"), "x");
    ASSERT_EQ(dos::SetAttributes("RO.TXT", dos::kAttrReadOnly), dos::kOk);
    ASSERT_EQ(mkdir(Host("SUBDIR").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Host("SUBDIR/INNER").c_str(), 0777), 0);
    WriteHostFile(Host("SUBDIR/IN.MUZ"), "x");
    // Read-only files are normal files for the search.
    EXPECT_EQ(Names("*.*", 0), (std::vector<std::string>{"PLAIN.TXT", "RO.TXT"}));
    // The directory bit adds folders to the normal files; it does not narrow the search to
    // folders.
    EXPECT_EQ(Names("*.*", dos::kAttrDirectory),
              (std::vector<std::string>{"PLAIN.TXT", "RO.TXT", "SUBDIR"}));
    // The root has no "." or ".."; a subdirectory lists them first.
    EXPECT_EQ(Names("SUBDIR\\*.*", dos::kAttrDirectory),
              (std::vector<std::string>{".", "..", "IN.MUZ", "INNER"}));
    EXPECT_EQ(Names("SUBDIR\\*.*", 0), (std::vector<std::string>{"IN.MUZ"}));
    // A mask ending in a bare dot takes names without an extension, so IN.MUZ drops out while
    // INNER and the dot entries stay.
    EXPECT_EQ(Names("subdir\\*.", dos::kAttrDirectory),
              (std::vector<std::string>{".", "..", "INNER"}));
    dos::FindData d;
    ASSERT_EQ(dos::FindFirst("C:\\SUBDIR\\INNER", dos::kAttrDirectory, d), dos::kOk);
    EXPECT_EQ(d.attributes, dos::kAttrDirectory);
    ASSERT_EQ(dos::FindFirst("RO.TXT", 0, d), dos::kOk);
    EXPECT_EQ(d.attributes, dos::kAttrReadOnly);
}

// Hidden, system and directory entries show only when the search asks for
// each of their special bits; a file whose only attribute is System among them.
TEST_F(Find, SpecialAttributesShowOnlyWhenAskedFor) {
    const std::pair<const char*, uint8_t> files[] = {
        {"PLAIN.TXT", 0},
        {"HID.TXT", dos::kAttrHidden},
        {"SYS.TXT", dos::kAttrSystem},
        {"BOTH.TXT", dos::kAttrHidden | dos::kAttrSystem},
        {"ARC.TXT", dos::kAttrArchive | dos::kAttrReadOnly},
    };
    for (const auto& [name, attr] : files) {
        WriteHostFile(Host(name), "x");
        ASSERT_EQ(dos::SetAttributes(name, attr), dos::kOk) << name;
        // Attributes are read back because a host file system may not store them; without them the
        // table below could not hold, so the test is skipped.
        uint8_t kept = 0;
        ASSERT_EQ(dos::GetAttributes(name, kept), dos::kOk);
        if (kept != attr) GTEST_SKIP() << "this file system keeps no DOS attributes";
    }
    ASSERT_EQ(mkdir(Host("DIR").c_str(), 0777), 0);
    constexpr uint8_t H = dos::kAttrHidden, S = dos::kAttrSystem, D = dos::kAttrDirectory;
    struct Case {
        uint8_t asked;
        std::vector<std::string> listed;
    };
    // A file shows only if all its special bits are asked for: H alone lists HID.TXT but not
    // BOTH.TXT, which needs H | S. Read-only and archive are not special, so asking for them lists
    // the same as asking for 0.
    const Case cases[] = {
        {0, {"ARC.TXT", "PLAIN.TXT"}},
        {H, {"ARC.TXT", "HID.TXT", "PLAIN.TXT"}},
        {S, {"ARC.TXT", "PLAIN.TXT", "SYS.TXT"}},
        {H | S, {"ARC.TXT", "BOTH.TXT", "HID.TXT", "PLAIN.TXT", "SYS.TXT"}},
        {D, {"ARC.TXT", "DIR", "PLAIN.TXT"}},
        {H | S | D, {"ARC.TXT", "BOTH.TXT", "DIR", "HID.TXT", "PLAIN.TXT", "SYS.TXT"}},
        {dos::kAttrReadOnly | dos::kAttrArchive, {"ARC.TXT", "PLAIN.TXT"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names("*.*", c.asked), c.listed) << "asked " << int(c.asked);
        // Named without a wildcard: the same rule.
        for (const auto& [name, attr] : files) {
            // DIR is not in files, so folders are checked by the wildcard search alone.
            const bool listed = std::find(c.listed.begin(), c.listed.end(), name) != c.listed.end();
            EXPECT_EQ(Names(name, c.asked).size(), listed ? 1u : 0u)
                << name << " asked " << int(c.asked);
        }
    }
}

TEST_F(Find, SizeDateAndTime) {
    WriteHostFile(Host("SIZED.BIN"), std::string(1234, 'z'));
    struct tm tm = {};
    tm.tm_year = 1991 - 1900;
    tm.tm_mon = 6;  // July
    tm.tm_mday = 14;
    tm.tm_hour = 13;
    tm.tm_min = 37;
    tm.tm_sec = 42;
    // Lets mktime work out whether summer time applies, so that the local hour stays 13.
    tm.tm_isdst = -1;
    struct timeval tv[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
    ASSERT_EQ(utimes(Host("SIZED.BIN").c_str(), tv), 0);
    dos::FindData d;
    ASSERT_EQ(dos::FindFirst("sized.bin", 0, d), dos::kOk);
    EXPECT_EQ(d.name, "SIZED.BIN");
    EXPECT_EQ(d.size, 1234u);
    // Years count from 1980, so 1991 is 11: 5632 + 224 + 14 = 5870.
    EXPECT_EQ(d.date, (11 << 9) | (7 << 5) | 14);
    // Seconds are kept in steps of two, so 42 is stored as 21: 26624 + 1184 + 21 = 27829.
    EXPECT_EQ(d.time, (13 << 11) | (37 << 5) | 21);
    // A name without wildcards leaves no list in the record, even right after a successful
    // FindFirst.
    EXPECT_EQ(d.matches, nullptr);
}

TEST_F(Find, ResultCodes) {
    WriteHostFile(Host("A.TXT"), "x");
    uint16_t rc = 0;
    EXPECT_TRUE(Names("*.MUZ", 0, &rc).empty());
    EXPECT_EQ(rc, dos::kNoMoreFiles);
    EXPECT_TRUE(Names("NODIR\\*.*", 0, &rc).empty());
    EXPECT_EQ(rc, dos::kPathNotFound);
    // A file used as a folder gives the same code as a folder that does not exist.
    EXPECT_TRUE(Names("A.TXT\\*.*", 0, &rc).empty());
    EXPECT_EQ(rc, dos::kPathNotFound);
    EXPECT_TRUE(Names("*\\*.*", 0, &rc).empty());  // no wildcards in folders
    EXPECT_EQ(rc, dos::kPathNotFound);
    EXPECT_TRUE(Names("Q:\\*.*", 0, &rc).empty());
    EXPECT_EQ(rc, dos::kPathNotFound);
    dos::FindData d;
    EXPECT_EQ(dos::FindNext(d), dos::kNoMoreFiles);  // never started
}

// A folder the program may not read (another user's, mode 700) lists as
// a path not found; its name is still there to see.
TEST_F(Find, AFolderThatCannotBeReadIsNotFound) {
    ASSERT_EQ(mkdir(Host("LOCKED").c_str(), 0700), 0);
    WriteHostFile(Host("LOCKED/IN.TXT"), "x");
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);  // the drive folder itself is open to all
    // The change of user cannot be undone, so it happens in a child, which reports by exit status:
    // 0 as expected, 1 a wrong listing, 2 no change of user, 3 scratch folder out of reach.
    const test_support::PipeResult r = test_support::RunOnPipes([] {
        // As another user: root reads every folder.
        if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
        if (access(".", R_OK | X_OK) != 0) _exit(3);  // a scratch folder out of its reach
        uint16_t rc = 0;
        const bool none = Names("LOCKED\\*.*", 0, &rc).empty();
        // Finding the folder by name needs only its parent to be readable, not the folder itself.
        const bool seen =
            Names("LOCKED", dos::kAttrDirectory) == std::vector<std::string>{"LOCKED"};
        if (!none || rc != dos::kPathNotFound || !seen)
            std::printf("listing: %d, rc %u, the folder seen: %d\n", none, rc, seen);
        _exit(none && rc == dos::kPathNotFound && seen ? 0 : 1);
    });
    if (r.status == 3) GTEST_SKIP() << "the scratch folder is out of another user's reach";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST_F(Find, EndingASearchEarly) {
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) WriteHostFile(Host(n), "x");
    dos::FindData d;
    ASSERT_EQ(dos::FindFirst("*.TXT", 0, d), dos::kOk);
    EXPECT_EQ(d.name, "A.TXT");
    // B.TXT and C.TXT are still to come, so the record holds its list until FindClose.
    EXPECT_NE(d.matches, nullptr);
    dos::FindClose(d);
    EXPECT_EQ(d.matches, nullptr);
    EXPECT_EQ(dos::FindNext(d), dos::kNoMoreFiles);
    // A new search on the same record drops the old one.
    ASSERT_EQ(dos::FindFirst("*.TXT", 0, d), dos::kOk);
    // The search before this one still has B.TXT and C.TXT pending; the kNoMoreFiles after C.TXT
    // shows that nothing of it carries over.
    ASSERT_EQ(dos::FindFirst("C.*", 0, d), dos::kOk);
    EXPECT_EQ(d.name, "C.TXT");
    EXPECT_EQ(dos::FindNext(d), dos::kNoMoreFiles);
}

}  // namespace
