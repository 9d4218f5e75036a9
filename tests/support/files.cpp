/*
 * Reads and writes whole files in binary and lists folders, turning file system errors into empty
 * results or false. The byte versions go through the text ones, and AwaitLine polls by rereading
 * the whole file.
 */
#include "tests/support/files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace test_support {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    const std::string text = ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool WriteText(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still marks the stream before it
    // is tested.
    out.close();
    return static_cast<bool>(out);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteText(path, std::string(bytes.begin(), bytes.end()));
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    // The link itself is examined, so a dangling symlink counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t OpenDescriptors() {
    std::size_t n = 0;
    std::error_code ec;
    // The iterator's own descriptor is counted too, which cancels out when two counts are
    // compared.
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return n;
}

std::string Chomp(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string AwaitLine(const std::string& path, int deadline_ms) {
    WaitFor(
        [&] {
            // Text without its newline, such as "exit=0" half written, keeps the wait going.
            const std::string text = ReadText(path);
            return !text.empty() && text.back() == '\n';
        },
        deadline_ms);
    return Chomp(ReadText(path));
}

}  // namespace test_support
