#pragma once
// Fetches a small file named by a server (a QR image, a picture): only over https or
// http to a loopback host, no bigger than a limit, within a time-out.

#include <QByteArray>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

namespace vt {

struct FetchLimits {
    qint64 maxBytes = 2 << 20;
    std::chrono::milliseconds timeout{15'000};
};

class LimitedFetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The body of a 200 reply. Throws LimitedFetchError: an address outside the rule, no
// whole reply in time, another status, or a body over the limit.
QCoro::Task<QByteArray> fetchLimited(QUrl url, FetchLimits limits = {});

}  // namespace vt
