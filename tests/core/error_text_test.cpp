// What the debug console gets of a failure: its kind, status and reason, never the
// server's own text.

#include "core/error_text.h"
#include "core/errors.h"
#include "core/net/failure_policy.h"
#include "core/net/transport.h"
#include "core/platform/host_abi.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Every case compares the whole text, so a stray word in the output fails it. The table also
// covers values that are not exceptions at all: 42 needs a catch-all beside std::exception, and a
// null pointer must be answered before rethrowing, since std::rethrow_exception on null is
// undefined.
TEST(ErrorText, KindStatusAndReasonOnly) {
    // Passed as the message wherever text could come from outside: ApiException(secret, 503,
    // "busy") must print as "ApiException(503, busy)", with nothing of it left. FormatError is the
    // one kind here whose own message is shown.
    const QString secret = QStringLiteral("服务器内部：db-7 挂了 token=abc");
    struct Case {
        const char* what;
        std::exception_ptr error;
        QString text;
    };
    const Case cases[] = {
        {"server error", std::make_exception_ptr(ApiException(secret, 503, QStringLiteral("busy"))),
         QStringLiteral("ApiException(503, busy)")},
        {"without status or reason", std::make_exception_ptr(ApiException(secret)), QStringLiteral("ApiException(null, null)")},
        {"stale identity", std::make_exception_ptr(StaleSessionException()), QStringLiteral("StaleSessionException")},
        {"transport", std::make_exception_ptr(net::TransportError(net::TransportFailure::receiveTimeout, secret)),
         QStringLiteral("TransportError(receive timeout)")},
        {"platform channel", std::make_exception_ptr(platform::ChannelError(QStringLiteral("unavailable"), secret)),
         QStringLiteral("ChannelError(unavailable)")},
        {"our own program error", std::make_exception_ptr(FormatError("data.score: expected object")),
         QStringLiteral("data.score: expected object")},
        {"not a std::exception", std::make_exception_ptr(42), QStringLiteral("unknown error")},
        {"nothing", nullptr, QStringLiteral("no error")},
    };
    for (const auto& c : cases) EXPECT_EQ(errorText(c.error), c.text) << c.what;
}

}  // namespace
}  // namespace vt
