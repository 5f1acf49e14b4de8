#pragma once
// A cursor over reply text, for readers that take one known plain shape (thousands of
// small records) straight from the bytes instead of through a document.
//
// It only ever says yes to text that the full parser reads the same way and to values
// the strict reader (core/json/reader.h) would accept with the same result. Anything
// else - an escape, a byte outside printable ASCII in a string, a number too long or out
// of range, a missing comma - makes a call return false, and the caller hands the text
// back to the full parser, which decides what it means and how it fails.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vt::json {

// A number as the full parser sees it: an integer when written without a fraction or an
// exponent (-0 included, which makes it +0), a double otherwise.
struct TextNumber {
    bool integer = true;
    std::int64_t i = 0;
    double d = 0;

    double asDouble() const { return integer ? static_cast<double>(i) : d; }
    // The integer part as the strict reader keeps it; false when beyond int.
    bool toInt(int& out) const;
};

class TextCursor {
public:
    explicit TextCursor(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    bool atEnd() const { return p_ == end_; }
    // Moves past n bytes another reader has read; n is at most what is left.
    void advance(std::size_t n) { p_ += n; }

    // The next byte after whitespace; 0 at the end.
    char peek() {
        skipSpace();
        return p_ < end_ ? *p_ : '\0';
    }
    // Consumes c after whitespace.
    bool eat(char c) {
        if (peek() != c) return false;
        ++p_;
        return true;
    }
    // A string of printable ASCII without escapes; `inside` is its text between the quotes.
    bool plainString(std::string_view& inside) {
        // Record keys are mostly one letter.
        if (end_ - p_ >= 3 && p_[0] == '"' && p_[2] == '"' && p_[1] >= 0x20 && p_[1] != '"' && p_[1] != '\\' &&
            static_cast<unsigned char>(p_[1]) < 0x80) {
            inside = std::string_view(p_ + 1, 1);
            p_ += 3;
            return true;
        }
        return longString(inside);
    }
    // A key: any string without escapes (other bytes are checked by the full parser).
    // Only for structure the full parser reads afterwards.
    bool rawKey(std::string_view& inside);
    // A number in JSON's grammar with a value the full parser would give.
    bool number(TextNumber& out);
    // One of the words null, true, false.
    bool word(std::string_view w);
    // Any value, followed only by its brackets and strings; nothing is checked inside.
    // Only for structure the full parser reads afterwards.
    bool skipValue();

private:
    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool skipString();
    bool longString(std::string_view& inside);

    const char* begin_;
    const char* p_;
    const char* end_;
};

}  // namespace vt::json
