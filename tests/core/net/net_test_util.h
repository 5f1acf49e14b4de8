#pragma once
// Small builders for tests of the server client.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace vt::test {

inline QString base64Url(const std::string& bytes) {
    return QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// An unsigned token with the given payload; only the payload is ever read by the app.
inline QString makeJwt(const nlohmann::ordered_json& payload) {
    return base64Url(R"({"alg":"none"})") + QLatin1Char('.') + base64Url(payload.dump()) + QStringLiteral(".sig");
}

}  // namespace vt::test
