/*
 * Reads the operation cards and the training families, each with its own tolerance.
 * OpsCard::listFrom skips a card it cannot identify but lets type errors in some other keys escape
 * to the caller, while ProfileFamily::listFrom gives up the whole list at the first bad element.
 */
#include "features/profile/model/profile_parts.h"

#include "core/errors.h"

namespace vt {

std::optional<QString> looseHeadline(const std::optional<json::Value>& value) {
    if (!value || !value->isString()) return std::nullopt;
    QString text = value->as<QString>();
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

std::vector<OpsCard> OpsCard::listFrom(const std::optional<json::Value>& ops) {
    std::vector<OpsCard> out;
    if (!ops || !ops->isObject()) return out;
    const json::Obj o = ops->obj();
    const auto cards = o.tolerant("cards");
    if (!cards || !cards->isList()) return out;
    std::size_t i = 0;
    for (const json::Json& e : cards->raw()) {
        // The index advances for skipped elements too, so an error path names the place in the
        // reply: the second element is [1] even when the first was skipped.
        const std::string path = cards->path() + "[" + std::to_string(i++) + "]";
        if (!e.is_object()) continue;
        const json::Obj r(e, path);
        const auto id = r.tolerant("id");
        const auto title = r.tolerant("title");
        if (!id || !id->isString() || !title || !title->isString()) continue;
        OpsCard c;
        c.id = id->as<QString>();
        c.title = title->as<QString>();
        c.n = r.opt<int>("n", 0);
        c.unit = r.opt<QString>("unit", QStringLiteral("局"));
        c.headline = looseHeadline(r.tolerant("headline"));
        c.evidence = HabitEvidence::tryParse(r.tolerant("evidence"));
        if (const auto lines = r.tolerant("lines")) {
            // Thrown out of listFrom, unlike a bad headline or evidence, which only leaves that
            // field empty. Inside a proper list, elements that are not text are passed over.
            if (!lines->isList()) throw FormatError(lines->path() + ": expected list");
            for (const json::Json& line : lines->raw())
                if (line.is_string()) c.lines.push_back(QString::fromStdString(line.get<std::string>()));
        }
        out.push_back(std::move(c));
    }
    return out;
}

ProfileFamily ProfileFamily::fromJson(const json::Obj& r) {
    ProfileFamily f;
    f.id = r.req<QString>("id");
    f.label = r.req<QString>("label");
    f.note = r.opt<QString>("note", {});
    f.open = r.opt<bool>("open", false);
    f.games = r.opt<int>("games", 0);
    return f;
}

std::vector<ProfileFamily> ProfileFamily::listFrom(const std::optional<json::Value>& value) {
    if (!value || !value->isList()) return {};
    try {
        // An error in the third family also discards the two already read, so callers never see a
        // partial list.
        return value->list(ProfileFamily::fromJson);
    } catch (const FormatError&) {
        return {};
    }
}

}  // namespace vt
