// showdump: lists a show script, compiled script, list file or show library.
#include <cstdio>
#include <string>
#include <vector>

#include "dump.h"
#include "read_file.h"
#include "tools/cli/cli.h"

namespace {

// Scripts, compiled scripts and list files are small; a larger file is not
// one of them and is not read into memory.
constexpr std::size_t kMostRead = 16u << 20;

// Output is buffered, so success here does not yet mean the text was written out; CloseStdout
// finds what is lost later.
bool Say(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// A library is listed from its offset table alone, however large it is.
bool ListLibrary(const std::string& name, std::string& listing, bool& ok, std::string& error) {
    // The size comes first, so that the table's claimed end can be checked against it before any
    // memory is set aside for the table.
    uint64_t size = 0;
    if (!showfiles::RegularFileSize(name, size, error)) return false;
    std::vector<uint8_t> head;
    if (!showfiles::ReadFileAt(name, 0, 8, head, error)) return false;
    if (head.size() == 8) {
        // The second little-endian entry is where the first member starts, and so where the table
        // ends: 0C 00 00 00 gives 12. The top byte is widened before its shift to keep it out of
        // the sign bit of int.
        const uint32_t table_end = static_cast<uint32_t>(head[4] | head[5] << 8 | head[6] << 16) |
                                   static_cast<uint32_t>(head[7]) << 24;
        // The second read replaces the 8 bytes with the whole table. If the claimed end is out of
        // range, head stays at 8 bytes and DumpLibraryTable gets to judge it.
        if (table_end <= size && table_end <= showfiles::kMaxLibraryTable &&
            !showfiles::ReadFileAt(name, 0, table_end, head, error))
            return false;
    }
    listing = showfiles::DumpLibraryTable(head, size, ok);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    cli::Setup("showdump",
               "usage: showdump FILE.PRO|FILE.PR2|N.FOF|ZENTROPE.SLB...\n"
               "Lists show scripts, compiled scripts, list files and show libraries.\n");
    if (const int status = cli::StandardOptions(argc, argv); status >= 0) return status;
    if (argc < 2) return cli::Usage("which files?");
    int status = 0;
    bool written = true;
    for (int i = 1; i < argc && written; ++i) {
        const std::string name = argv[i];
        const showfiles::Kind kind = showfiles::KindOf(name);
        if (kind == showfiles::Kind::kUnknown) {
            status = cli::Fail(name + ": not a .PRO, .PR2, .FOF or .SLB file");
            continue;
        }
        bool ok = true;
        std::string listing, error;
        std::vector<uint8_t> bytes;
        bool read = true;
        if (kind == showfiles::Kind::kLibrary) {
            read = ListLibrary(name, listing, ok, error);
        } else if ((read = showfiles::ReadFileUpTo(name, kMostRead, bytes, error))) {
            switch (kind) {
                case showfiles::Kind::kScript: listing = showfiles::DumpScript(bytes, ok); break;
                case showfiles::Kind::kCompiled:
                    listing = showfiles::DumpCompiled(bytes, ok);
                    break;
                default: listing = showfiles::DumpList(bytes, ok); break;
            }
        }
        if (!read) {
            status = cli::Fail("cannot read " + error);
            continue;
        }
        written = Say(name + ": " + listing);
        if (!ok) status = 1;
    }
    // A listing cut short has failed, whatever the files held.
    return cli::Finish(written ? status : cli::kFailed, "the listing");
}
