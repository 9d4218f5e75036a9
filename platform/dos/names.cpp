/*
 * Turns typed path components into upper-case 8.3 names and decides which host names count as 8.3
 * names at all. A typed name is cut to fit, while a host name that does not fit is rejected, so a
 * long host name is not matched by its shortened form. Both sides use the same character check.
 */
#include "private/names.h"

#include <cstring>

namespace dos::internal {
namespace {

// Characters DOS refuses in a name, besides control characters.
bool IsBadNameChar(unsigned char c) {
    if (c < 0x20) return true;
    return std::strchr(" \"*+,/:;<=>?[\\]|", c) != nullptr && c != 0;
}

bool IsWildcard(unsigned char c) {
    return c == '*' || c == '?';
}

bool FieldOk(const std::string& field, bool allow_wildcards) {
    for (unsigned char c : field) {
        if (allow_wildcards && IsWildcard(c)) continue;
        if (IsBadNameChar(c)) return false;
    }
    return true;
}

}  // namespace

std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool NormalizeComponent(const std::string& typed, bool allow_wildcards, std::string& name83) {
    std::string up = Upper(typed);
    if (up == "." || up == "..") {
        name83 = up;
        return true;
    }
    std::size_t dot = up.find('.');
    std::string name = up.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : up.substr(dot + 1);
    // With the split at the first dot, "A.B.C" leaves "B.C" here and is refused.
    if (ext.find('.') != std::string::npos) return false;
    if (name.empty()) return false;
    if (!FieldOk(name, allow_wildcards) || !FieldOk(ext, allow_wildcards)) return false;
    // DOS cuts overlong fields rather than refusing them.
    if (name.size() > 8) name.resize(8);
    if (ext.size() > 3) ext.resize(3);
    // "LONGFILENAME.TEXT" ends as "LONGFILE.TEX", and "README." loses its dot.
    name83 = ext.empty() ? name : name + "." + ext;
    return true;
}

bool IsVisibleHostName(const std::string& host_name) {
    std::string up = Upper(host_name);
    if (up == "." || up == "..") return false;
    std::size_t dot = up.find('.');
    std::string name = up.substr(0, dot);
    if (name.empty() || name.size() > 8) return false;
    if (dot != std::string::npos) {
        std::string ext = up.substr(dot + 1);
        // A host name ending in a dot stays hidden, as no typed name normalizes to one.
        if (ext.empty() || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
        if (!FieldOk(ext, false)) return false;
    }
    return FieldOk(name, false);
}

bool IsNullDevice(const std::string& name83) {
    return name83 == "NUL" || name83.rfind("NUL.", 0) == 0;
}

}  // namespace dos::internal
