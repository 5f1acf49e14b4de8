/*
 * Builds the metric's description from a JSON object; absent keys leave the texts empty and the
 * precision at 2.
 */
#include "kline/model/extra_metric.h"

#include "core/json/reader.h"

namespace vt {

VtExtraMetric VtExtraMetric::fromJson(const json::Obj& j) {
    VtExtraMetric m;
    m.key = j.opt<QString>("key", QString());
    m.label = j.opt<QString>("label", QString());
    m.unit = j.opt<QString>("unit", QString());
    m.precision = j.opt<int>("precision", 2);
    return m;
}

}  // namespace vt
