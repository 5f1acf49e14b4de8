#pragma once
// Reading the payload of a login token without checking it: the server checks
// signatures; the app only needs the expiry and the issuer.

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

namespace vt {

// The payload of a JWT (header.payload.signature) as a JSON object; none for anything else.
std::optional<nlohmann::ordered_json> jwtPayload(const QString& token);

// True when the token is the product's own session token ("iss" is "vt").
bool isVtToken(const QString& token);

}  // namespace vt
