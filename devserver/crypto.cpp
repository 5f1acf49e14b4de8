/*
 * Wraps OpenSSL's one-shot calls in functions that take string views and return plain values.
 * Hashing and random bytes throw std::runtime_error when OpenSSL fails, while base64UrlDecode
 * returns nullopt, since bad text is ordinary input. The functions share no state of their own,
 * and randomHex builds on randomBytes.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace vtdev {
namespace {

const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::array<std::uint8_t, 32> sha256(std::string_view data) {
    std::array<std::uint8_t, 32> out{};
    unsigned int len = 0;
    // The length check guards the fixed 32-byte result against a digest of another size.
    if (!EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr) || len != out.size())
        throw std::runtime_error("sha256 failed");
    return out;
}

std::array<std::uint8_t, 32> hmacSha256(std::string_view key, std::string_view data) {
    std::array<std::uint8_t, 32> out{};
    unsigned int len = 0;
    // HMAC returns null on failure, which the negation catches.
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()), bytesOf(data), data.size(), out.data(), &len) ||
        len != out.size())
        throw std::runtime_error("hmac failed");
    return out;
}

std::string base64UrlEncode(std::string_view bytes) {
    // Room for 4 characters per started group of 3 bytes: 32 bytes give 44, and 43 once the single
    // padding sign is stripped.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytesOf(bytes), int(bytes.size()));
    out.resize(std::size_t(n));
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // One character left over carries 6 bits, too few for a byte, so no valid input has this
    // length.
    if (text.size() % 4 == 1) return std::nullopt;
    // OpenSSL reads the standard alphabet and skips blanks, so check every character first.
    std::string standard;
    standard.reserve(text.size() + 3);
    for (char c : text) {
        if (c == '-') standard += '+';
        else if (c == '_') standard += '/';
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) standard += c;
        else return std::nullopt;
    }
    // The decoder wants whole groups of 4. For 43 characters pad is 1, the buffer is 33 bytes, and
    // taking pad off again leaves 32.
    const std::size_t pad = (4 - standard.size() % 4) % 4;
    standard.append(pad, '=');
    std::string out(standard.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytesOf(standard), int(standard.size()));
    if (n < 0) return std::nullopt;
    // The block decoder counts padding as zero bytes.
    out.resize(std::size_t(n) - pad);
    return out;
}

std::string randomBytes(std::size_t bytes) {
    std::string out(bytes, '\0');
    // Any result but 1 is a failure, so the zero-filled buffer is never returned as if it were
    // random.
    if (bytes && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(bytes)) != 1)
        throw std::runtime_error("no random bytes");
    return out;
}

std::string randomHex(std::size_t bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string raw = randomBytes(bytes);
    std::string out;
    out.reserve(bytes * 2);
    // The unsigned type keeps the shift in 0 to 15; a negative char would index before the table.
    for (unsigned char c : raw) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
    // Lengths are compared first because CRYPTO_memcmp reads the same number of bytes from both. A
    // difference in length therefore returns early; only the contents are compared in constant
    // time.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vtdev
