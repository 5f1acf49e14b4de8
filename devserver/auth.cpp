/*
 * Issues and checks HMAC-signed login tokens, and keeps the refresh tokens and QR tickets behind a
 * login. An access token is stateless: verify recomputes its signature with key_, so only a change
 * of key or the expiry ends it. Refresh tokens and tickets live in maps here and are gone after a
 * reset or clear. There is no locking inside, so callers must serialise access.
 */
#include "auth.h"

#include "crypto.h"

#include <nlohmann/json.hpp>

#include <regex>

namespace vtdev {

long long nowEpochSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TokenService::TokenService() { reset(); }

void TokenService::reset() {
    key_ = randomBytes(32);
    refresh_.clear();
}

// The signature covers the encoded header and payload with the dot between them, exactly as sent.
// The random jti keeps two tokens for one user in the same second apart.
std::string TokenService::issue(const std::string& userId, const std::string& issuer, long long ttlSec) {
    const long long now = nowEpochSeconds();
    const nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const nlohmann::ordered_json payload = {
        {"iss", issuer}, {"sub", userId}, {"iat", now}, {"exp", now + ttlSec}, {"jti", randomHex(8)}};
    const std::string signingInput = base64UrlEncode(header.dump()) + "." + base64UrlEncode(payload.dump());
    const auto mac = hmacSha256(key_, signingInput);
    return signingInput + "." + base64UrlEncode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
}

// The reason starts as token_invalid, so each early return reports that. The header's alg is not
// consulted: the check is HMAC-SHA256 whatever it says.
Verified TokenService::verify(const std::string& token) const {
    Verified v;
    v.reason = "token_invalid";
    const auto d1 = token.find('.');
    const auto d2 = d1 == std::string::npos ? d1 : token.find('.', d1 + 1);
    // Exactly two dots are required: "a.b.c" gives d1 = 1 and d2 = 3, while a third dot is
    // refused.
    if (d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos) return v;
    const auto mac = hmacSha256(key_, std::string_view(token).substr(0, d2));
    const std::string expected =
        base64UrlEncode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
    // The signature is compared before the payload is decoded, so only text signed with key_
    // reaches the JSON parser.
    if (!constantTimeEqual(expected, std::string_view(token).substr(d2 + 1))) return v;
    const auto payloadText = base64UrlDecode(std::string_view(token).substr(d1 + 1, d2 - d1 - 1));
    if (!payloadText) return v;
    // With exceptions off, bad JSON gives a discarded value, which is_object() below turns down.
    const auto payload = nlohmann::json::parse(*payloadText, nullptr, false);
    if (!payload.is_object() || !payload.contains("sub") || !payload["sub"].is_string() ||
        !payload.contains("exp") || !payload["exp"].is_number_integer() || !payload.contains("iss") ||
        !payload["iss"].is_string())
        return v;
    v.userId = payload["sub"].get<std::string>();
    v.issuer = payload["iss"].get<std::string>();
    v.exp = payload["exp"].get<long long>();
    // A token is already expired in the second named by exp. The user, issuer and exp stay filled
    // in on this return, so callers must look at ok.
    if (v.exp <= nowEpochSeconds()) {
        v.reason = "token_expired";
        return v;
    }
    v.ok = true;
    v.reason.clear();
    return v;
}

std::string TokenService::issueRefresh(const std::string& userId) {
    std::string token = "rt_" + randomHex(24);
    refresh_[token] = userId;
    return token;
}

std::optional<std::string> TokenService::spendRefresh(const std::string& refreshToken) {
    auto it = refresh_.find(refreshToken);
    if (it == refresh_.end()) return std::nullopt;
    // Copied first, because erase destroys the string the iterator points to.
    std::string user = it->second;
    refresh_.erase(it);
    return user;
}

QrTicket& QrBook::create(const std::string& guestId) {
    QrTicket t;
    t.ticket = randomHex(16);
    t.status = "pending";
    t.guestId = guestId;
    t.createdAt = nowEpochSeconds();
    // Expiry runs on the steady clock, so setting the system time does not move it; createdAt is
    // wall time.
    t.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLifetimeSec);
    // order_ lists the keys of tickets_ oldest first, and both must shrink together.
    while (order_.size() >= kMaxTickets) {
        tickets_.erase(order_.front());
        order_.erase(order_.begin());
    }
    order_.push_back(t.ticket);
    // Map nodes do not move, so the reference holds until this ticket is evicted or the book
    // cleared.
    return tickets_[t.ticket] = std::move(t);
}

QrTicket* QrBook::find(const std::string& ticket) {
    auto it = tickets_.find(ticket);
    if (it == tickets_.end()) return nullptr;
    QrTicket& t = it->second;
    // A confirmed ticket does not expire here, even past its deadline.
    if ((t.status == "pending" || t.status == "scanned") && std::chrono::steady_clock::now() >= t.deadline)
        t.status = "expired";
    return &t;
}

// Goes through find so that overdue tickets are marked before they are listed, oldest first.
std::vector<QrTicket*> QrBook::all() {
    std::vector<QrTicket*> out;
    for (const auto& id : order_)
        if (auto* t = find(id)) out.push_back(t);
    return out;
}

// The app makes 32 lower-case hex digits but keeps any stored id of 16 characters or
// more; ids end up as keys here, so only URL-safe characters and a bounded length pass.
bool isGuestId(const std::string& s) {
    static const std::regex re("^[A-Za-z0-9._~-]{16,128}$");
    return std::regex_match(s, re);
}

bool isUserId(const std::string& s) {
    static const std::regex re("^[A-Za-z0-9_-]{1,64}$");
    return std::regex_match(s, re);
}

bool isTicket(const std::string& s) {
    static const std::regex re("^[0-9a-f]{32}$");
    return std::regex_match(s, re);
}

}  // namespace vtdev
