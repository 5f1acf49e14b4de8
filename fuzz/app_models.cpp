// The smaller replies of the app's pages: history page, suggestion and pools (lobby), tier
// (home), improvement (profile) and the community groups.

#include "features/community/model/app_community.h"
#include "features/home/model/tier.h"
#include "features/lobby/model/history_feed.h"
#include "features/lobby/model/mode_pool.h"
#include "features/lobby/model/train_suggestion.h"
#include "features/profile/model/improvement.h"
#include "harness.h"

using namespace vt;
using fuzz::readTwice;

namespace {

// fromFacts is handed the raw JSON where readTwice would pass the Obj itself, so the two reads are
// compared by hand.
void pools(const json::Obj& o) {
    const ModePools first = ModePools::fromFacts(o.raw());
    fuzz::require(first == ModePools::fromFacts(o.raw()), "a second read differs");
}

// Tries the value under each key whatever its type: for {"a":1,"b":{}} both 1 and {} go to the
// reader. No FormatError is caught here; readEverywhere takes it as this reader's refusal of the
// object.
void tierChanges(const json::Obj& o) {
    o.each([](const std::string&, const json::Value& v) {
        const auto first = TierChange::fromJson(v);
        fuzz::require(first == TierChange::fromJson(v), "a second read differs");
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Readers run one by one on each object, each under its own guard, so a refusal by one does
    // not keep the next from running.
    fuzz::readEverywhere(fuzz::bytesOf(data, size),
                         {readTwice<HistoryFeed::fromJson>, readTwice<TrainSuggestion::fromJson>, pools,
                          readTwice<TierView::fromJson>, tierChanges, readTwice<Improvement::fromJson>,
                          readTwice<CommunityGroup::fromJson>, readTwice<AppCommunity::fromJson>});
    return 0;
}
