// The QR login's replies (a new ticket, a ticket's status) and the payload of a token.

#include "core/net/jwt.h"
#include "features/auth/data/wechat_login_repository.h"
#include "harness.h"

using namespace vt;

namespace {

void qr(const json::Obj& o) { (void)WechatQr::fromJson(o.raw()); }
void status(const json::Obj& o) { (void)WechatQrResult::fromJson(o.raw()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    fuzz::readEverywhere(bytes, {qr, status});
    // The same bytes as a token, and as the payload of one: any text is read without
    // a failure.
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QByteArray payloadSegment = raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    for (const QString& token : {QString::fromUtf8(raw), QString::fromLatin1("e30." + payloadSegment + ".c2ln")}) {
        const auto payload = jwtPayload(token);
        if (payload) fuzz::require(payload->is_object(), "a token payload that is not an object");
        (void)isVtToken(token);
    }
    return 0;
}
