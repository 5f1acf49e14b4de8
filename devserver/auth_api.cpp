// Login endpoints: QR ticket and poll, token refresh, session renewal.

#include "app.h"

namespace vtdev {

namespace {

// Mints the full set for one login: a short-lived site token, a longer vt token and a fresh
// refresh token. Each call stores another refresh token, so call it only once the login is
// settled.
json loginTokens(TokenService& tokens, const std::string& userId) {
    return json{{"token", tokens.issue(userId, kIssuerWeb, kWebTokenTtl)},
                {"vt_token", tokens.issue(userId, kIssuerVt, kVtTokenTtl)},
                {"refresh_token", tokens.issueRefresh(userId)}};
}

}  // namespace

// The handlers keep a reference to app, so it must outlive its router.
void registerAuthRoutes(App& app) {
    app.api.add("POST", "/api/auth/wechat/qr", [&app](Call& c) -> json {
        optBool(c.body, "web");
        QrTicket& t = app.qr.create(c.who.guestId);
        return json{{"ticket", t.ticket},
                    {"authorize_url", app.origin() + "/__dev/authorize?ticket=" + t.ticket},
                    {"expires_in", QrBook::kLifetimeSec},
                    {"app_id", "wx-dev-local"},
                    {"redirect_uri", app.origin() + "/__dev/"}};
    });

    app.api.add("GET", "/api/auth/wechat/qr/([^/]+)", [&app](Call& c) -> json {
        // The format is checked before the lookup. A malformed, unknown or foreign ticket gets the
        // same not-found answer, so a guest cannot tell them apart.
        QrTicket* t = isTicket(c.param(0)) ? app.qr.find(c.param(0)) : nullptr;
        // A ticket is only visible to the guest that asked for it.
        if (!t || (!t->guestId.empty() && t->guestId != c.who.guestId)) throw notFound("登录票不存在");
        if (t->status == "confirmed") {
            // Tokens go out once; a second poll of the same ticket finds it spent.
            if (t->delivered) return json{{"status", "expired"}};
            t->delivered = true;
            json reply = {{"status", "confirmed"}};
            reply.update(loginTokens(app.tokens, t->userId));
            return reply;
        }
        // Pending, scanned and expired pass straight through; find has already turned an overdue
        // ticket into expired.
        return json{{"status", t->status}};
    });

    app.api.add("POST", "/api/auth/wechat/refresh", [&app](Call& c) -> json {
        const auto refresh = optString(c.body, "refresh_token");
        if (!refresh || refresh->empty()) throw invalidField("refresh_token", "缺少 refresh_token", "value_error.missing");
        // Spending removes the token before new ones are made, so a repeat of the same request
        // fails and the client must keep the refresh token from this reply.
        const auto user = app.tokens.spendRefresh(*refresh);
        if (!user) throw unauthorized("登录已过期，请重新扫码", "refresh_invalid");
        return loginTokens(app.tokens, *user);
    });

    app.api.add("POST", "/api/auth/wechat/vt-session/renew", [&app](Call& c) -> json {
        const Identity& who = c.requireSignedIn();
        // A site token is refused here, so it cannot be traded for the longer-lived vt token.
        // Renewal leaves the old token valid until its own expiry.
        if (who.issuer != kIssuerVt) throw badRequest("只有 vt 会话票能续期");
        const std::string token = app.tokens.issue(who.userId, kIssuerVt, kVtTokenTtl);
        return json{{"vt_token", token}, {"expires_in", kVtTokenTtl}};
    });
}

}  // namespace vtdev
