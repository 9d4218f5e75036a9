// mkpro: writes a show script from a readable description (see script_text.h).
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/output_file.h"
#include "read_file.h"
#include "tools/cli/cli.h"
#include "tools/showdump/script_text.h"

namespace {

// A description many times longer than any script it can make.
constexpr std::size_t kLongestDescription = 16u << 20;

}  // namespace

int main(int argc, char** argv) {
    cli::Setup("mkpro",
               "usage: mkpro DESCRIPTION|- OUT.PRO\n"
               "Writes a show script from a description, one record a line (- reads it\n"
               "from standard input).\n");
    // A status of zero or more ends the run here; a negative one means there is still a script to
    // write.
    if (const int status = cli::StandardOptions(argc, argv); status >= 0) return status;
    // Exactly two names are taken, so argc is 3; fewer and more get different messages.
    if (argc != 3) return cli::Usage(argc < 3 ? "which description and script?" : "too many names");
    const std::string source = argv[1];
    std::string text;
    if (source == "-") {
        std::stringstream in;
        in << std::cin.rdbuf();
        text = in.str();
    } else {
        std::vector<uint8_t> bytes;
        std::string error;
        // A file above the limit is refused by its size, before its bytes are read; exactly 16 MB
        // still passes.
        if (!showfiles::ReadFileUpTo(source, kLongestDescription, bytes, error))
            return cli::Fail("cannot read " + error);
        text.assign(bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> script;
    std::string error;
    // The script is built whole in memory before the output is touched, so a bad description
    // leaves no new file behind. The message reads source, then line, then reason.
    if (!showfiles::BuildScript(text, script, error)) return cli::Fail(source + ": " + error);
    if (!host::WriteWholeFile(argv[2], script.data(), script.size(), error, {source}))
        return cli::Fail(error);
    return cli::kDone;
}
