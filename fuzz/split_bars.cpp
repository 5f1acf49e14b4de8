// The bar lists of a game reply read straight from its text must give exactly what the
// full parser and the document readers give: the same game, or a failure of the same
// kind. The input is one reply, or two separated by a NUL byte: the second is read
// through the memory of the first, as the next reply of a game is.

#include "core/json/depth.h"
#include "core/json/split_parse.h"
#include "features/training/model/session_view.h"
#include "harness.h"
#include "kline/model/kline_bar_list.h"

#include <memory>
#include <optional>
#include <variant>

using namespace vt;

namespace {

struct Invalid {
    bool operator==(const Invalid&) const = default;
};
struct Refused {
    bool operator==(const Refused&) const = default;
};
struct TooDeep {
    bool operator==(const TooDeep&) const = default;
};
using Outcome = std::variant<Invalid, Refused, TooDeep, SessionView>;

// As the API client and the repository read a game reply: a text nested too deep is
// refused before it is parsed, then the envelope's "data", or an empty object when it is
// not one.
Outcome readGame(std::string_view bytes, KlineBarLists* lists) {
    json::Json doc;
    if (lists) {
        try {
            doc = json::parseTaking(bytes, *lists, "data", json::OnInvalid::discard);
        } catch (const FormatError&) {
            return TooDeep{};
        }
    } else {
        if (!json::nestsWithin(bytes)) return TooDeep{};
        doc = json::Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    }
    if (doc.is_discarded()) return Invalid{};
    const json::Json none = json::Json::object();
    const json::Json* data = &none;
    if (doc.is_object())
        if (const auto it = doc.find("data"); it != doc.end() && it->is_object()) data = &*it;
    try {
        return SessionView::fromJson(json::Obj(*data), lists);
    } catch (const FormatError&) {
        return Refused{};
    }
}

// A list the text reader takes is one the document reader reads the same.
void checkList(std::string_view text) {
    std::vector<KlineBar> taken;
    const std::size_t n = readKlineBarList(text, taken);
    if (n == 0) {
        fuzz::require(taken.empty(), "a refused list leaves bars behind");
        return;
    }
    fuzz::require(n <= text.size(), "a list longer than its text");
    const json::Json doc = json::parse(text.substr(0, n));
    const auto read = json::Value(doc, "bars").list(KlineBar::fromJson);
    fuzz::require(read == taken, "the text reader and the document reader disagree on a list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = fuzz::bytesOf(data, size);
    std::string_view second;
    bool two = false;
    if (const auto cut = bytes.find('\0'); cut != std::string_view::npos) {
        second = bytes.substr(cut + 1);
        bytes = bytes.substr(0, cut);
        two = true;
    }
    checkList(bytes);

    auto memory = std::make_shared<KlineBarListMemory>();
    KlineBarLists lists = SessionView::barLists(memory);
    fuzz::require(readGame(bytes, &lists) == readGame(bytes, nullptr), "the split reader and the full reader disagree");
    if (two) {
        KlineBarLists next = SessionView::barLists(memory);
        fuzz::require(readGame(second, &next) == readGame(second, nullptr),
                      "the split reader through its memory and the full reader disagree");
    }
    return 0;
}
