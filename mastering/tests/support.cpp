#include "mastering/tests/support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/dos/dos.h"
#include "tools/showdump/script_text.h"

namespace mastering::testing {

namespace fs = std::filesystem;

ScratchShow MakeScratch(const std::string& extra_drives) {
    std::string pattern = (fs::temp_directory_path() / "diskwright-XXXXXX").string();
    ScratchShow show;
    show.root = mkdtemp(pattern.data()) ? pattern : "";
    show.src = show.root + "/src";
    show.dst = show.root + "/dst";
    fs::create_directories(show.src);
    fs::create_directories(show.dst);
    std::string drives = "C=" + show.src + ";D=" + show.dst;
    std::string extra = extra_drives;
    for (std::size_t at; (at = extra.find('@')) != std::string::npos;)
        extra.replace(at, 1, show.root);
    // Each extra mapping gets its folder.
    for (std::size_t from = 0; from < extra.size();) {
        std::size_t end = extra.find(';', from);
        if (end == std::string::npos) end = extra.size();
        const std::string entry = extra.substr(from, end - from);
        if (entry.size() > 2) fs::create_directories(entry.substr(2));
        from = end + 1;
    }
    if (!extra.empty()) drives += ";" + extra;
    setenv("DOS_DRIVES", drives.c_str(), 1);
    unsetenv("DOS_MEMORY");
    if (chdir(show.src.c_str()) != 0) ADD_FAILURE() << "cannot enter " << show.src;
    dos::Init();
    return show;
}

void RemoveScratch(const ScratchShow& show) {
    if (chdir("/") != 0) return;
    std::error_code ec;
    if (!show.root.empty()) fs::remove_all(show.root, ec);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::string& path, const std::string& bytes) {
    WriteFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    return fs::exists(path);
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> Script(const std::string& description) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!showfiles::BuildScript(description, bytes, error)) ADD_FAILURE() << "fixture: " << error;
    return bytes;
}

std::vector<uint8_t> CompiledScript(const std::vector<Compiled>& records,
                                    const std::string& text_area) {
    std::vector<uint8_t> out = {0xF0, 0xF0};
    for (const Compiled& r : records) {
        out.push_back(static_cast<uint8_t>(r.file & 0xFF));
        out.push_back(static_cast<uint8_t>(r.file >> 8));
        out.push_back(static_cast<uint8_t>(r.text & 0xFF));
        out.push_back(static_cast<uint8_t>(r.text >> 8));
        const std::vector<uint8_t> params = showfiles::DefaultParams(r.record, r.code);
        out.insert(out.end(), params.begin(), params.end());
    }
    out.insert(out.end(), 22, 0xFF);
    out.insert(out.end(), text_area.begin(), text_area.end());
    return out;
}

namespace {

FakeConsole g_fake;

void FakeStdout(const std::string& text) {
    g_fake.out += text;
}
void FakeScreen(const std::string& text) {
    g_fake.screen += text;
}
bool FakeLine(std::string& line) {
    if (g_fake.next_line >= g_fake.lines.size()) return false;
    line = g_fake.lines[g_fake.next_line++];
    return true;
}
bool FakeKey(uint8_t& key) {
    if (g_fake.on_key != nullptr) g_fake.on_key();
    if (g_fake.next_key >= g_fake.keys.size()) return false;
    key = static_cast<uint8_t>(g_fake.keys[g_fake.next_key++]);
    return true;
}

const dos::Console kFake = {FakeStdout, FakeScreen, FakeLine, FakeKey};

}  // namespace

FakeConsole& Console() {
    return g_fake;
}

void UseFakeConsole() {
    g_fake = FakeConsole{};
    dos::SetConsole(&kFake);
}

void RestoreConsole() {
    dos::SetConsole(nullptr);
}

}  // namespace mastering::testing
