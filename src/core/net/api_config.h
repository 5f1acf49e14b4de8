#pragma once
// Where the training server lives.

#include <QString>

namespace vt {

struct ApiConfig {
    // Every endpoint path is appended to it, e.g. "https://host/vt" + "/api/train/modes".
    QString baseUrl;

    // The built-in server address, unless VT_API_BASE names an acceptable one.
    static ApiConfig resolve();
    // The rule resolve() applies to VT_API_BASE: https, or http to a loopback host.
    // Gives the normalised address, or an empty text when it is not acceptable.
    static QString acceptBaseOverride(const QString& value);

    // "ApiConfig(baseUrl: ...)", "<同源>" for an empty address.
    QString toString() const;

    bool operator==(const ApiConfig&) const = default;
};

// The maker's training server, with the "/vt" prefix.
inline constexpr const char* kBuiltInApiBase = "https://api.vantle.app/vt";

}  // namespace vt
