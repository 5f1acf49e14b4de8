#pragma once
// Parsing a reply whose few big lists are read straight from the text.
//
// A game reply carries thousands of bars; as a document each is a small map of its own,
// which costs far more than the bytes. A ListTaker reads such lists from the text into
// its own records, and parseTaking() parses everything else as usual, with each taken
// list left in the document as an empty list: the key keeps its place, and the model
// reader takes the records from the taker instead.
//
// The outcome is always the full parser's: a taker reads only the plain shape it knows
// and declines anything else (a wrong type, an escape, an odd number), and then the whole
// text is parsed as usual with nothing taken, so the reader meets the list in the
// document and fails or reads it exactly as it always does. Duplicate or escaped keys on
// the way to a list, and a leading byte-order mark, go the usual way too.

#include "core/json/reader.h"

#include <cstddef>
#include <string_view>

namespace vt::json {

class ListTaker {
public:
    virtual ~ListTaker() = default;
    // Whether the list under this key is read from the text.
    virtual bool takes(std::string_view key) const = 0;
    // Reads the list that starts at text[0] ('['), keeping its records under key. Returns
    // the bytes it spans, or 0, keeping nothing, when the text is not the plain shape.
    virtual std::size_t take(std::string_view key, std::string_view text) = 0;
    // Forgets everything taken.
    virtual void reset() = 0;
};

enum class OnInvalid {
    fail,     // FormatError, as parse() gives
    discard,  // a discarded value, as nlohmann's parse without exceptions gives
};

// Parses bytes as parse() does (or as the discarding parse does), except that lists of the
// object under the top-level key `within` (of the top-level object itself when `within`
// is empty) that `taker` takes are read by it. The taker is reset first; whatever it
// holds afterwards belongs to the returned document. A text nested deeper than
// kMaxDepth (core/json/depth.h) fails with FormatError in either mode.
Json parseTaking(std::string_view bytes, ListTaker& taker, std::string_view within = {},
                 OnInvalid onInvalid = OnInvalid::fail);

}  // namespace vt::json
