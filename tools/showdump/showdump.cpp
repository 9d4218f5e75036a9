// showdump: lists a show script, compiled script, list file or show library.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dump.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: showdump FILE.PRO|FILE.PR2|N.FOF|ZENTROPE.SLB...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "showdump: cannot read %s\n", name.c_str());
            status = 1;
            continue;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        bool ok = true;
        std::string listing;
        switch (showfiles::KindOf(name)) {
            case showfiles::Kind::kScript: listing = showfiles::DumpScript(bytes, ok); break;
            case showfiles::Kind::kCompiled: listing = showfiles::DumpCompiled(bytes, ok); break;
            case showfiles::Kind::kList: listing = showfiles::DumpList(bytes, ok); break;
            case showfiles::Kind::kLibrary: listing = showfiles::DumpLibrary(bytes, ok); break;
            case showfiles::Kind::kUnknown:
                std::fprintf(stderr, "showdump: %s: not a .PRO, .PR2, .FOF or .SLB file\n",
                             name.c_str());
                status = 1;
                continue;
        }
        std::printf("%s: %s", name.c_str(), listing.c_str());
        if (!ok) status = 1;
    }
    return status;
}
