// mkpro: writes a show script from a readable description (see script_text.h).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/showdump/script_text.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkpro DESCRIPTION|- OUT.PRO\n");
        return 2;
    }
    const std::string source = argv[1];
    std::stringstream text;
    if (source == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(source);
        if (!in) {
            std::fprintf(stderr, "mkpro: cannot read %s\n", source.c_str());
            return 1;
        }
        text << in.rdbuf();
    }
    std::vector<uint8_t> script;
    std::string error;
    if (!showfiles::BuildScript(text.str(), script, error)) {
        std::fprintf(stderr, "mkpro: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(script.data()),
              static_cast<std::streamsize>(script.size()));
    if (!out) {
        std::fprintf(stderr, "mkpro: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
