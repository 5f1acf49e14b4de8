// A game as the server returns it after every action, with its parts.

#include "features/training/model/session_view.h"
#include "harness.h"

using namespace vt;
using fuzz::readTwice;

namespace {

// The wallet change is read from whatever value its key holds.
void walletChanges(const json::Obj& o) {
    o.each([](const std::string&, const json::Value& v) {
        const auto first = WalletChange::fromJson(v);
        fuzz::require(first == WalletChange::fromJson(v), "a second read differs");
    });
}

// A game's view with nothing taken from the text: every list comes from the document.
SessionView whole(const json::Obj& o) { return SessionView::fromJson(o); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::readEverywhere(fuzz::bytesOf(data, size),
                         {readTwice<whole>, readTwice<Scorecard::fromJson>, readTwice<TrainFill::fromJson>,
                          readTwice<TrainPrev::fromJson>, readTwice<SeededEntry::fromJson>,
                          readTwice<SessionStrategy::fromJson>, readTwice<PatternFacts::fromJson>, walletChanges});
    return 0;
}
