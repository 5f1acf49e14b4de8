#pragma once
// Checks on text the players write (notes, strategy names): lengths count characters.

#include <cstddef>
#include <string>

namespace vtdev {

// Characters of UTF-8 text.
inline std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

inline std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

}  // namespace vtdev
