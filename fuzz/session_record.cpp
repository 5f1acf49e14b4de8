// A game of the history list, which is also written back (to the local list of games).

#include "features/training/model/session_record.h"
#include "harness.h"

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::readEverywhere(fuzz::bytesOf(data, size),
                         {fuzz::readTwice<SessionRecord::fromJson>, fuzz::roundTrip<SessionRecord::fromJson>});
    return 0;
}
