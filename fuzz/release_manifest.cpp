// The release manifest the update check reads.

#include "features/update/model/app_release.h"
#include "harness.h"

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // PlatformRelease is also read directly, so testing its reader does not depend on
    // AppRelease::fromJson accepting the same input.
    fuzz::readEverywhere(fuzz::bytesOf(data, size),
                         {fuzz::readTwice<PlatformRelease::fromJson>, fuzz::readTwice<AppRelease::fromJson>});
    return 0;
}
