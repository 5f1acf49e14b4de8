#pragma once
// Login tokens (JWT-shaped, HMAC-signed with a per-process key), refresh tokens and QR tickets.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vtdev {

// Product session tokens carry "iss":"vt"; the site token of a QR login carries "iss":"web".
inline constexpr const char* kIssuerVt = "vt";
inline constexpr const char* kIssuerWeb = "web";
inline constexpr long long kVtTokenTtl = 30LL * 24 * 3600;  // the app renews a week ahead
inline constexpr long long kWebTokenTtl = 2LL * 3600;

long long nowEpochSeconds();

struct Verified {
    bool ok = false;
    std::string userId;
    std::string issuer;
    long long exp = 0;
    std::string reason;  // "token_invalid" or "token_expired" when !ok
};

class TokenService {
public:
    TokenService();
    // Forgets every refresh token and signs with a new key: every older token stops working.
    void reset();

    std::string issue(const std::string& userId, const std::string& issuer, long long ttlSec);
    Verified verify(const std::string& token) const;

    std::string issueRefresh(const std::string& userId);
    // The refresh token is spent on use; nullopt when unknown.
    std::optional<std::string> spendRefresh(const std::string& refreshToken);

private:
    std::string key_;
    std::map<std::string, std::string> refresh_;  // token -> user id
};

struct QrTicket {
    std::string ticket;
    std::string status;   // pending, scanned, confirmed, expired
    std::string guestId;  // who asked for it; polls from another guest do not see it
    std::string userId;   // set on confirm
    long long createdAt = 0;
    std::chrono::steady_clock::time_point deadline;
    bool delivered = false;  // tokens are handed out once
};

class QrBook {
public:
    static constexpr int kLifetimeSec = 300;
    // Tickets kept at most; a new one beyond that pushes the oldest out.
    static constexpr std::size_t kMaxTickets = 256;

    QrTicket& create(const std::string& guestId);
    // Expired tickets are marked so on lookup.
    QrTicket* find(const std::string& ticket);
    std::vector<QrTicket*> all();
    void clear() { tickets_.clear(); order_.clear(); }

private:
    std::map<std::string, QrTicket> tickets_;
    std::vector<std::string> order_;
};

bool isGuestId(const std::string& s);
bool isUserId(const std::string& s);
bool isTicket(const std::string& s);

}  // namespace vtdev
