// App locations: any text parses, and a parsed location written out and parsed again is
// the same location. Escaping a text and reading it back gives the text. A server's action
// map (any object of the input read as JSON) makes a training location that reads back as
// the query it was made from.

#include "app/router/location.h"
#include "app/router/locations.h"
#include "harness.h"

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));

    const VtLocation location = VtLocation::parse(text);
    fuzz::require(!location.path.isEmpty(), "a location without a path");
    fuzz::require(VtLocation::parse(location.toString()) == location, "a location changes when written and read");
    (void)location.query.value(text);

    fuzz::require(vtDecodeUriComponent(vtEncodeUriComponent(text)) == text, "an escaped text reads back otherwise");
    fuzz::require(VtQuery::parse(VtQuery{{text, text}}.encode()) == VtQuery({{text, text}}),
                  "a query pair reads back otherwise");
    (void)vtDecodeUriComponent(text);
    (void)trainFiltersFromQuery(location.query);

    fuzz::readEverywhere(bytes, {[](const json::Obj& o) {
                             const VtQuery q = trainingQuery(o.raw());
                             const VtLocation made{QStringLiteral("/training"), q};
                             fuzz::require(VtLocation::parse(made.toString()) == made, "a training location reads back otherwise");
                             (void)trainFiltersFromQuery(q);
                         }});
    return 0;
}
