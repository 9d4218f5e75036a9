/*
 * Supplies the surroundings in which the mastering tests run: temporary folders mapped as DOS
 * drives, script bytes built from readable text, expected compiled scripts and a scripted console.
 * The four console functions share one record, g_fake, appending output to it and taking lines and
 * keys from it in order. UseFakeConsole empties that record, so a test sets its answers and key
 * hook after that call and before the code under test reads them.
 */
#include "mastering/tests/support.h"

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "tools/showdump/script_text.h"

namespace mastering::testing {

ScratchShow MakeScratch(const std::string& extra_drives) {
    ScratchShow show;
    show.drives = std::make_shared<test_support::DriveFolder>("diskwright");
    show.root = show.drives->path();
    show.src = show.drives->Folder("src");
    show.dst = show.drives->Folder("dst");
    // "@/a" is the folder a inside, which Map makes.
    std::string extra = extra_drives;
    // "@/" has to go before the bare "@" is replaced: A=@/a becomes A=a, a folder inside the
    // scratch folder, while a lone "@" becomes the full root path.
    for (std::size_t at; (at = extra.find("@/")) != std::string::npos;) extra.erase(at, 2);
    for (std::size_t at; (at = extra.find('@')) != std::string::npos;)
        extra.replace(at, 1, show.root);
    show.drives->Map("C=src;D=dst" + (extra.empty() ? "" : ";" + extra));
    if (!show.drives->Enter("src")) ADD_FAILURE() << "cannot enter " << show.src;
    dos::Init();
    return show;
}

void RemoveScratch(ScratchShow& show) {
    show.drives.reset();
}

std::vector<uint8_t> Script(const std::string& description) {
    std::vector<uint8_t> bytes;
    std::string error;
    // The failure is recorded but does not stop the test, which goes on with whatever bytes were
    // built.
    if (!showfiles::BuildScript(description, bytes, error)) ADD_FAILURE() << "fixture: " << error;
    return bytes;
}

std::vector<uint8_t> CompiledScript(const std::vector<Compiled>& records,
                                    const std::string& text_area) {
    // The layout is two F0 bytes, 22 bytes per record, an end record of 22 FF bytes and the text
    // area. File number and text offset are stored low byte first, ahead of the parameters.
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
    // The hook runs before the check for remaining keys, so it also runs on the read that reports
    // the end of input.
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
    // This also clears the key hook and both read positions left by an earlier test.
    g_fake = FakeConsole{};
    dos::SetConsole(&kFake);
}

void RestoreConsole() {
    dos::SetConsole(nullptr);
}

}  // namespace mastering::testing
