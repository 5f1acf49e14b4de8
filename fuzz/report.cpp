// The statistics report and each of its parts.

#include "features/stats/model/train_report.h"
#include "harness.h"

using namespace vt;
using fuzz::readTwice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Parts such as SplitSide and MatrixCell are listed beside TrainReport so that their readers
    // are called directly, even on input the whole report would refuse. A part left out of this
    // list gets no direct call here.
    fuzz::readEverywhere(fuzz::bytesOf(data, size),
                         {readTwice<TrainReport::fromJson>, readTwice<ReportTrend::fromJson>,
                          readTwice<TrendBucket::fromJson>, readTwice<ReportMatrix::fromJson>,
                          readTwice<MatrixCell::fromJson>, readTwice<ReportCosts::fromJson>,
                          readTwice<SlippageRule::fromJson>, readTwice<ReportSplit::fromJson>,
                          readTwice<SplitSide::fromJson>, readTwice<ReportSkill::fromJson>});
    return 0;
}
