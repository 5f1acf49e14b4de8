// Bars and the third metric as the readers take them from a document, and the stored
// text of the indicator settings.

#include "harness.h"
#include "kline/model/extra_metric.h"
#include "kline/model/indicator_params.h"
#include "kline/model/kline_bar.h"

#include <QString>

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    fuzz::readEverywhere(bytes, {fuzz::readTwice<KlineBar::fromJson>, fuzz::roundTrip<KlineBar::fromJson>,
                                 fuzz::readTwice<VtExtraMetric::fromJson>});

    // Any text decodes; what it decodes to is written and read back unchanged.
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const VtIndicatorParams params = VtIndicatorParams::decode(text);
    fuzz::require(VtIndicatorParams::decode(params.encode()) == params, "indicator settings change when stored");
    return 0;
}
