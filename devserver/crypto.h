#pragma once
// Hashing and encodings the token code needs, over OpenSSL.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vtdev {

std::array<std::uint8_t, 32> sha256(std::string_view data);
std::array<std::uint8_t, 32> hmacSha256(std::string_view key, std::string_view data);

std::string base64UrlEncode(std::string_view bytes);
// Accepts missing padding; nullopt on any character outside the url-safe alphabet.
std::optional<std::string> base64UrlDecode(std::string_view text);

// n random bytes from the OS, as 2n lower-case hex digits.
std::string randomHex(std::size_t bytes);
std::string randomBytes(std::size_t bytes);

// Comparison whose time does not depend on where the inputs differ.
bool constantTimeEqual(std::string_view a, std::string_view b);

}  // namespace vtdev
