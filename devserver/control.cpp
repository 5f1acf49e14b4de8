// The "/__dev/" control API for tests and the developer's browser page.

#include "app.h"

#include "game_store.h"

#include <ctime>

namespace vtdev {

namespace {

// Builds a new string one character at a time, so the ampersands it writes are not escaped again.
// Both kinds of quote are covered too, so the result fits in a quoted attribute as well as in
// text.
std::string escapeHtml(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += ch;
        }
    }
    return out;
}

// Gives the time of day in the server's local zone, without a date, so tickets from different days
// can look alike. The text is 8 characters, well inside the buffer.
std::string clockText(long long epoch) {
    std::time_t t = static_cast<std::time_t>(epoch);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%H:%M:%S", &tm);
    return buf;
}

// Shared by pageHtml and authorizeHtml. The raw string ends at the first closing bracket followed
// by a double quote, so the CSS must not contain that pair.
const char* kStyle = R"(<style>
body{font-family:"PingFang SC","Microsoft YaHei","Noto Sans CJK SC",sans-serif;margin:24px;max-width:880px;color:#222}
h1{font-size:20px}h2{font-size:16px;margin-top:28px}table{border-collapse:collapse;width:100%}
td,th{border-bottom:1px solid #ddd;padding:6px 8px;text-align:left;font-size:13px}
button{padding:4px 12px;margin-right:6px;cursor:pointer}.muted{color:#888;font-size:12px}
code{background:#f3f3f3;padding:1px 4px}</style>)";

// The page's buttons post JSON, as every control call must (a form could be posted from
// any site), then show the page again.
const char* kScript = R"(<script>
function dev(path, body) {
  fetch(path, {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body || {})})
    .then(() => location.reload());
}
</script>)";

// The paths built here must keep matching the "/qr/" route in registerControlRoutes, including its
// action names.
std::string ticketButtons(const QrTicket& t) {
    // A ticket is 32 hex digits (checked where it is made): safe inside the attributes.
    const std::string base = "/__dev/qr/" + t.ticket;
    // Several tickets can be on one page, so the ticket is part of the field's id; the confirm
    // button reads its own row's field at the moment of the click.
    const std::string input = "u-" + t.ticket;
    std::string html;
    html += "<input id=" + input + " value='dev-user' size=10> ";
    html += "<button onclick=\"dev('" + base + "/confirm', {user_id: document.getElementById('" + input +
            "').value})\">确认登录</button>";
    html += "<button onclick=\"dev('" + base + "/expire')\">让它过期</button>";
    return html;
}

// Renders the current state into one string on each request; the script reloads the page after a
// button's call, which is how a change becomes visible. Text that can come from requests, such as
// fault specs and counted paths, goes through escapeHtml first.
std::string pageHtml(App& app) {
    std::string html = "<!doctype html><html><head><meta charset=utf-8><title>Vantle 本地训练服务</title>";
    html += kStyle;
    html += kScript;
    html += "</head><body><h1>Vantle 本地训练服务</h1>";
    html += "<p class=muted>接口前缀 <code>" + escapeHtml(app.origin()) + "/vt</code> · 种子 " +
            std::to_string(app.options().seed) + "</p>";
    html += "<h2>扫码登录</h2><table><tr><th>票</th><th>状态</th><th>创建</th><th></th></tr>";
    int shown = 0;
    for (QrTicket* t : app.qr.all()) {
        ++shown;
        html += "<tr><td><code>" + escapeHtml(t->ticket.substr(0, 8)) + "…</code></td><td>" + escapeHtml(t->status) +
                "</td><td>" + clockText(t->createdAt) + "</td><td>";
        // These are the two states in which the confirm route accepts a ticket; in any other state
        // its button would get a 409.
        if (t->status == "pending" || t->status == "scanned") html += ticketButtons(*t);
        html += "</td></tr>";
    }
    if (shown == 0) html += "<tr><td colspan=4 class=muted>还没有登录票：在应用里打开扫码登录。</td></tr>";
    html += "</table>";
    html += "<h2>故障注入</h2><pre>" + escapeHtml(app.faults.list().dump(2)) + "</pre>";
    html += "<h2>请求计数</h2><pre>" + escapeHtml(app.stats.toJson()["paths"].dump(2)) + "</pre>";
    html += "<p><button onclick=\"dev('/__dev/reset')\">全部重置</button></p>";
    html += "</body></html>";
    return html;
}

// Takes null for an unknown or malformed ticket and then shows a message instead of buttons, so
// the caller need not check first.
std::string authorizeHtml(const QrTicket* t) {
    std::string html = "<!doctype html><html><head><meta charset=utf-8><title>扫码授权（本地）</title>";
    html += kStyle;
    html += kScript;
    html += "</head><body><h1>扫码授权（本地模拟）</h1>";
    if (!t) {
        html += "<p>这张登录票不存在。</p>";
    } else {
        html += "<p>登录票 <code>" + escapeHtml(t->ticket.substr(0, 8)) + "…</code> 当前状态：" + escapeHtml(t->status) + "</p>";
        if (t->status == "pending" || t->status == "scanned") html += ticketButtons(*t);
    }
    html += "<p><a href='/__dev/'>回到本地服务页</a></p></body></html>";
    return html;
}

// Writes the page straight into the response, which is why the handlers calling it return an empty
// json value.
void sendHtml(Call& c, const std::string& html) {
    c.raw = true;
    c.res.status = 200;
    c.res.set_content(html, "text/html; charset=utf-8");
}

// Turns a failed lookup into a not-found error, so callers get a reference they can use without a
// null check. Changes made through it reach the ticket the store handed out, not a copy.
QrTicket& ticketOf(App& app, const std::string& id) {
    QrTicket* t = app.qr.find(id);
    if (!t) throw notFound("no such ticket");
    return *t;
}

// An empty userId goes out as null rather than as an empty string, so a test can tell that no user
// is set.
json ticketJson(const QrTicket& t) {
    return json{{"ticket", t.ticket}, {"status", t.status}, {"guest_id", t.guestId},
                {"user_id", t.userId.empty() ? json() : json(t.userId)}, {"created_at", t.createdAt}};
}

}  // namespace

// The handlers hold app by reference and run long after this function returns, so app must outlive
// the routes. Paths here are relative to "/__dev", the prefix that the page's buttons spell out.
void registerControlRoutes(App& app) {
    app.dev.add("GET", "/", [&app](Call& c) -> json {
        sendHtml(c, pageHtml(app));
        return {};
    });

    app.dev.add("GET", "/authorize", [&app](Call& c) -> json {
        const std::string id = c.query("ticket").value_or("");
        // The form of the id is checked before the lookup; a missing query value becomes an empty
        // string and ends as null in the same way.
        QrTicket* t = isTicket(id) ? app.qr.find(id) : nullptr;
        // Opening the page counts as the scan, so this GET changes state. Only a pending ticket
        // moves on: reloading the page of a confirmed or expired one leaves it as it was. This
        // comes before rendering, so the page already shows the new status.
        if (t && t->status == "pending") t->status = "scanned";
        sendHtml(c, authorizeHtml(t));
        return {};
    });

    app.dev.add("POST", "/reset", [&app](Call&) -> json {
        app.reset();
        return json{{"ok", true}};
    });

    // A bad spec throws inside add before anything is stored. The id returned is the one shown by
    // the list; DELETE takes no id and removes every fault at once.
    app.dev.add("POST", "/faults", [&app](Call& c) -> json { return json{{"id", app.faults.add(c.body)}}; });
    app.dev.add("GET", "/faults", [&app](Call&) -> json { return json{{"faults", app.faults.list()}}; });
    app.dev.add("DELETE", "/faults", [&app](Call&) -> json {
        app.faults.clear();
        return json{{"ok", true}};
    });

    app.dev.add("GET", "/stats", [&app](Call& c) -> json {
        // The lookup uses the normalised path and the reply names it: asking for "/api/x" returns
        // the count of "/vt/api/x".
        if (const auto path = c.query("path")) return json{{"path", normalisePath(*path)}, {"count", app.stats.countOf(normalisePath(*path))}};
        return app.stats.toJson();
    });
    app.dev.add("DELETE", "/stats", [&app](Call&) -> json {
        app.stats.clear();
        return json{{"ok", true}};
    });

    // Signs a user in without the QR dance; ttl_sec may be negative for an expired token.
    app.dev.add("POST", "/token", [&app](Call& c) -> json {
        const std::string user = optString(c.body, "user_id").value_or("tester");
        if (!isUserId(user)) throw invalidField("user_id", "user_id 只能是字母、数字、- 和 _");
        const std::string kind = optString(c.body, "kind").value_or(kIssuerVt);
        if (kind != kIssuerVt && kind != kIssuerWeb) throw invalidField("kind", "kind 只能是 vt 或 web");
        // The default lifetime depends on the kind, so kind has to be settled first. An explicit
        // ttl_sec replaces it for either kind.
        const long long ttl = optInt(c.body, "ttl_sec").value_or(kind == kIssuerVt ? kVtTokenTtl : kWebTokenTtl);
        // ttl is not passed to issueRefresh, so a negative ttl_sec gives an access token that has
        // already expired together with a refresh token to try renewal with.
        return json{{"user_id", user},
                    {"token", app.tokens.issue(user, kind, ttl)},
                    {"refresh_token", app.tokens.issueRefresh(user)},
                    {"exp", nowEpochSeconds() + ttl}};
    });

    // Length of the games created from now on (tests and benchmarks of long games).
    app.dev.add("POST", "/game-shape", [&app](Call& c) -> json {
        GameShape shape;
        shape.total = int(optInt(c.body, "total_bars").value_or(0));
        shape.warmup = int(optInt(c.body, "warmup_bars").value_or(0));
        shape.context = int(optInt(c.body, "context_bars").value_or(0));
        if (shape.total < 0 || shape.total > 20000 || shape.warmup < 0 || shape.warmup > 20000 || shape.context < 0 ||
            (shape.total > 0 && shape.context >= shape.total))
            throw invalidField("", "total_bars、warmup_bars 在 0 到 20000 之间，context_bars 小于 total_bars");
        app.games->setShape(shape);
        return json{{"ok", true}};
    });
    app.dev.add("DELETE", "/game-shape", [&app](Call&) -> json {
        // Passes a value-initialised GameShape, which drops whatever an earlier POST set.
        app.games->setShape({});
        return json{{"ok", true}};
    });

    // Lists whole ticket ids, where the page shows 8 digits, so a test can use them in the
    // confirm, expire and scan calls.
    app.dev.add("GET", "/qr", [&app](Call&) -> json {
        json list = json::array();
        for (QrTicket* t : app.qr.all()) list.push_back(ticketJson(*t));
        return json{{"tickets", list}};
    });

    // The pattern admits just these three actions, so the last branch below can only be scan.
    // Confirm reports a closed ticket as an error, while expire and scan leave a ticket they may
    // not change alone and return its present state.
    app.dev.add("POST", "/qr/([0-9a-f]{32})/(confirm|expire|scan)", [&app](Call& c) -> json {
        QrTicket& t = ticketOf(app, c.param(0));
        const std::string& action = c.param(1);
        // Read once, before any branch changes the status.
        const bool open = t.status == "pending" || t.status == "scanned";
        if (action == "confirm") {
            const std::string user = optString(c.body, "user_id").value_or("dev-user");
            // The user id is checked before the state, so a bad id sent for an expired ticket gets
            // the field error and not the 409. Both checks come before the writes, so a refused
            // confirm changes nothing.
            if (!isUserId(user)) throw invalidField("user_id", "user_id 只能是字母、数字、- 和 _");
            if (!open) throw ApiError{409, "ticket is " + t.status, "ticket is " + t.status};
            t.status = "confirmed";
            t.userId = user;
        } else if (action == "expire") {
            // Confirmed is final here: a login that has been granted is not taken back by a late
            // expire.
            if (t.status != "confirmed") t.status = "expired";
        } else if (open) {
            t.status = "scanned";
        }
        return ticketJson(t);
    });
}

}  // namespace vtdev
