/*
 * Checks the hashing, URL-safe base64, comparison and random-text helpers against known digests,
 * round trips and malformed input.
 */
#include <gtest/gtest.h>

#include "crypto.h"

#include <string>

namespace {

std::string hex(const std::array<std::uint8_t, 32>& d) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto b : d) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

TEST(DevserverCrypto, KnownDigests) {
    EXPECT_EQ(hex(vtdev::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(vtdev::sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(vtdev::hmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(DevserverCrypto, Base64UrlRoundTripsEveryTailLength) {
    // The explicit length 6 keeps the zero byte in third place; built from the bare literal, the
    // string would end before it.
    const std::string bytes("\xfb\xff\x00\x3e\x3f\x80", 6);
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        const std::string in = bytes.substr(0, n);
        const std::string text = vtdev::base64UrlEncode(in);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos) << text;
        EXPECT_EQ(vtdev::base64UrlDecode(text), in) << text;
        // Padding is optional for the decoder. Text of 2 characters gets two '=' signs, and the
        // outer % 4 turns the 4 computed for a full group into none.
        EXPECT_EQ(vtdev::base64UrlDecode(text + std::string((4 - text.size() % 4) % 4, '=')), in) << text;
    }
    EXPECT_EQ(vtdev::base64UrlEncode("\xfb\xff"), "-_8");
}

TEST(DevserverCrypto, Base64UrlRefusesWhatIsNotIt) {
    // "a" and "abcde" leave one character over after whole groups of four: 6 bits, too few for a
    // byte.
    for (const char* bad : {"a", "ab+c", "ab/c", "ab c", "ab\nc", "abcde", "ab$c"})
        EXPECT_FALSE(vtdev::base64UrlDecode(bad).has_value()) << bad;
}

TEST(DevserverCrypto, EqualityAndRandomness) {
    EXPECT_TRUE(vtdev::constantTimeEqual("token", "token"));
    EXPECT_FALSE(vtdev::constantTimeEqual("token", "tokex"));
    EXPECT_FALSE(vtdev::constantTimeEqual("token", "token2"));
    const std::string a = vtdev::randomHex(16), b = vtdev::randomHex(16);
    // Each of the 16 bytes is written as two hex digits.
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

}  // namespace
