#include "features/lobby/model/history_feed.h"

#include <algorithm>

namespace vt {

HistoryFeed HistoryFeed::fromJson(const json::Obj& r) {
    HistoryFeed f;
    f.records = r.list("items", SessionRecord::fromJson);
    f.total = r.opt<int>("total", static_cast<int>(f.records.size()));
    r.dropped<double>("offset");
    if (const auto modes = r.tolerant("modes")) {
        // A value that is not a list fails here, with the key's path.
        for (const json::Value& entry : modes->list<json::Value>()) {
            // Entries the app cannot use are skipped; only a wrongly typed label fails.
            if (!entry.isObject()) continue;
            const json::Obj e = entry.obj();
            const auto mode = e.tolerant("mode");
            if (!mode || !mode->isString()) continue;
            const QString key = mode->as<QString>();
            const QString label = e.opt<QString>("label", key);
            const auto it = std::find_if(f.modeLabels.begin(), f.modeLabels.end(),
                                         [&](const auto& p) { return p.first == key; });
            if (it != f.modeLabels.end())
                it->second = label;
            else
                f.modeLabels.emplace_back(key, label);
        }
    }
    return f;
}

}  // namespace vt
