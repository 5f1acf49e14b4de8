#include "core/net/jwt.h"

#include "core/json/depth.h"

#include <QByteArray>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace vt {

std::optional<nlohmann::ordered_json> jwtPayload(const QString& token) {
    const QStringList segments = token.split(QLatin1Char('.'));
    if (segments.size() != 3) return std::nullopt;
    QByteArray encoded = segments[1].toLatin1();
    // base64url with its padding dropped; a length of 1 modulo 4 can never be valid.
    if (encoded.size() % 4 == 1) return std::nullopt;
    while (encoded.size() % 4 != 0) encoded.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QByteArray& bytes = *decoded;
    if (!json::nestsWithin(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) return std::nullopt;
    // The JSON parser rejects ill-formed UTF-8 inside strings and stray bytes elsewhere.
    auto payload = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (payload.is_discarded() || !payload.is_object()) return std::nullopt;
    return payload;
}

bool isVtToken(const QString& token) {
    const auto payload = jwtPayload(token);
    if (!payload) return false;
    const auto it = payload->find("iss");
    return it != payload->end() && it->is_string() && it->get_ref<const std::string&>() == "vt";
}

}  // namespace vt
