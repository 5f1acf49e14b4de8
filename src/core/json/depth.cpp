/*
 * One pass over the raw text counts open brackets and steps over strings whole, and a count above
 * the limit becomes a FormatError.
 */
#include "core/json/depth.h"

#include "core/errors.h"

#include <cstring>
#include <string>

namespace vt::json {

bool nestsWithin(std::string_view text, int limit) {
    int depth = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        switch (*p++) {
        case '"':
            // Straight to the closing quote; an escaped one does not close.
            for (;;) {
                const auto* q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
                // An unterminated string hides the rest of the text, so no further bracket counts.
                if (!q) return true;
                // Backslashes pair up from the left: after two the quote closes the string, after
                // one or three it is escaped.
                std::size_t backslashes = 0;
                while (q - backslashes > p && q[-1 - static_cast<std::ptrdiff_t>(backslashes)] == '\\') ++backslashes;
                p = q + 1;
                if (backslashes % 2 == 0) break;
            }
            break;
        case '[':
        case '{':
            // The limit itself still passes: with 64, the 65th open bracket fails.
            if (++depth > limit) return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

void requireDepth(std::string_view text) {
    if (!nestsWithin(text))
        throw FormatError("reply: nested deeper than " + std::to_string(kMaxDepth) + " levels");
}

}  // namespace vt::json
