// Reading the release manifest and the community groups, comparing versions, and what
// the update check decides for a manifest.

#include "core/app_version.h"
#include "core/errors.h"
#include "features/community/model/app_community.h"
#include "features/update/model/app_release.h"
#include "features/update/state/update_controller.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using json::Json;

// Parses a manifest literal and reads it in one step. The document is a named local, so it stays
// alive until fromJson has returned its result by value. Nothing is caught here: an exception from
// reading reaches the test, which is what EXPECT_THROW below relies on.
AppRelease releaseOf(const char* text) {
    const Json doc = Json::parse(text);
    return AppRelease::fromJson(json::Obj(doc));
}
// The counterpart of releaseOf for the community reply, with the same lifetime and the same free
// passage for exceptions.
AppCommunity communityOf(const char* text) {
    const Json doc = Json::parse(text);
    return AppCommunity::fromJson(json::Obj(doc));
}

// Held as a QString so that cases can append to it. Expectations built from it keep their meaning
// when the app's version is raised.
const QString kVersion = QString::fromLatin1(kAppVersion);

TEST(CompareVersion, SegmentsByNumberThenBuilds) {
    struct Case {
        const char* a;
        const char* b;
        int buildA, buildB, want;
    };
    // Builds count only when the versions are equal, so 0.3.24 with build 30 is below build 31.
    // Segments compare as numbers: 1.10 beats 1.9 because 10 > 9, though as text it would lose.
    // Missing segments are zero, which makes 1.2 equal 1.2.0 and an empty version equal 0.0. The
    // "-beta" suffix adds nothing, "x3" still ranks above 2, and a segment too long for an integer
    // must stay large rather than wrap or become zero.
    const Case cases[] = {
        {"0.3.24", "0.3.24", 30, 31, -1},
        {"1.10", "1.9", 0, 0, 1},
        {"1.2", "1.2.0", 0, 0, 0},
        {"1.2-beta", "1.2", 0, 0, 0},
        {"1.2", "1.2", 5, 5, 0},
        {"", "0.0", 0, 0, 0},
        {"1.x3", "1.2", 0, 0, 1},
        {"99999999999999999999999.1", "1.0", 0, 0, 1},
        {"01.02", "1.2", 1, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareVersion(c.a, c.b, c.buildA, c.buildB), c.want) << c.a << " vs " << c.b;
        // Swapping both versions together with their builds must negate the answer, so the result
        // has to be exactly -1, 0 or 1, and equal pairs stay 0.
        EXPECT_EQ(compareVersion(c.b, c.a, c.buildB, c.buildA), -c.want) << c.b << " vs " << c.a;
    }
}

TEST(AppRelease, ReadsTheManifestWithItsDefaults) {
    // Values that are readable but unusual: a fractional build, notes that are not strings, and a
    // kind the reader does not know.
    const AppRelease full = releaseOf(R"({"latest": {"version": "0.3.25", "build": 31.9}, "min_supported": "0.3.0",
        "published_at": "2026-01-05", "notes": ["a", 1, null],
        "platforms": {"linux": {"kind": "download", "url": "https://x/a.tar", "note": "n", "version": "0.3.25"},
                      "web": {"kind": "beta"}}})");
    EXPECT_EQ(full.version, "0.3.25");
    // 31.9 is cut to 31, not rounded to 32.
    EXPECT_EQ(full.build, 31);
    EXPECT_EQ(full.minSupported, "0.3.0");
    EXPECT_EQ(full.publishedAt, "2026-01-05");
    // Notes are turned into text one by one, so a number or a null keeps its place in the list
    // instead of failing the manifest.
    EXPECT_EQ(full.notes, (std::vector<QString>{"a", "1", "null"}));
    ASSERT_TRUE(full.forPlatform("linux"));
    EXPECT_EQ(full.forPlatform("linux")->kind, ReleaseKind::download);
    // An unknown kind becomes none but the entry is kept, unlike macos below, which has no entry
    // at all.
    EXPECT_EQ(full.forPlatform("web")->kind, ReleaseKind::none);
    EXPECT_FALSE(full.forPlatform("macos"));

    const AppRelease empty = releaseOf("{}");
    EXPECT_EQ(empty.version, "0.0.0");
    EXPECT_EQ(empty.build, 0);
    EXPECT_EQ(empty.minSupported, "0.0.0");
    EXPECT_TRUE(empty.notes.empty());
    EXPECT_TRUE(empty.platforms.empty());
    // An explicit null for these three keys reads the same as leaving them out.
    EXPECT_EQ(releaseOf(R"({"latest": null, "notes": null, "platforms": null})"), empty);
}

TEST(AppRelease, AKeyOfTheWrongTypeFailsTheWholeManifest) {
    // Each text is well-formed JSON with one value of the wrong type, so the failure comes from
    // reading the fields. Null is accepted for "platforms" as a whole but not for a single entry
    // in it, and a bad macos entry fails the manifest even for an app on another platform.
    for (const char* text : {R"({"latest": "0.3.25"})", R"({"latest": {"version": 3}})", R"({"latest": {"build": "31"}})",
                             R"({"min_supported": 4})", R"({"published_at": false})", R"({"notes": "x"})",
                             R"({"platforms": []})", R"({"platforms": {"macos": "x"}})", R"({"platforms": {"linux": null}})",
                             R"({"platforms": {"linux": {"kind": 1}}})", R"({"platforms": {"linux": {"url": {}}}})"}) {
        EXPECT_THROW(releaseOf(text), FormatError) << text;
    }
}

// Actionable is a kind and an address; whether the address may be opened is the link
// rule's to say when it is pressed.
TEST(PlatformRelease, ActionableWithAKindAndAnAddress) {
    struct Case {
        ReleaseKind kind;
        std::optional<QString> url;
        bool want;
    };
    // A missing address and an empty one both count as none. The scheme plays no part here, so the
    // http and javascript rows are actionable too.
    const Case cases[] = {
        {ReleaseKind::download, "https://example.com/a.tar", true},
        {ReleaseKind::store, "https://example.com/store", true},
        {ReleaseKind::script, "https://example.com/i.sh", true},
        {ReleaseKind::none, "https://example.com/a.tar", false},
        {ReleaseKind::download, std::nullopt, false},
        {ReleaseKind::download, "", false},
        {ReleaseKind::download, "http://example.com/a.tar", true},
        {ReleaseKind::web, "javascript:alert(1)", true},
    };
    for (const Case& c : cases) {
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // braced initializer at its commas into several macro arguments.
        EXPECT_EQ((PlatformRelease{c.kind, c.url, {}, {}}.actionable()), c.want) << c.url.value_or("(none)").toStdString();
    }
}

TEST(MacInstallCommand, TheAddressGoesInUnchanged) {
    // The x delimiter is needed because the command itself contains a parenthesis followed by a
    // quote, which would end a plain raw string early.
    EXPECT_EQ(macInstallCommand("https://example.com/install.sh"), R"x(/bin/bash -c "$(curl -fsSL https://example.com/install.sh)")x");
    // %20 and %2 look like QString::arg placeholders; they must come through as they are.
    EXPECT_EQ(macInstallCommand("https://e.com/a%201?x=1&y=%2"), R"x(/bin/bash -c "$(curl -fsSL https://e.com/a%201?x=1&y=%2)")x");
}

// What the check offers, from a manifest with one entry for this platform.
TEST(UpdateOffer, DecidesAsTheCheckDoes) {
    const QString next = kVersion + ".1";  // a newer version than this app
    struct Case {
        const char* what;
        QString version;
        int build;
        QString minSupported;
        std::optional<PlatformRelease> entry;
        bool manual;
        std::optional<QString> skipped;
        bool offered;
        bool forced;
    };
    const PlatformRelease good{ReleaseKind::download, "https://example.com/a.tar", {}, {}};
    // Copies the good entry and gives it a version of its own, leaving the original untouched for
    // the other rows.
    auto lagging = [&](const QString& v) {
        auto p = good;
        p.version = v;
        return p;
    };
    // A skip is matched on version and build together: next + "+1" hides build 1 on start, but not
    // build 2, nor a check that was asked for. A lowest supported version of 99.0.0 overrides the
    // skip, yet offers nothing when the manifest holds no newer release. kVersion + ".0.1" is
    // above this app because its missing segments count as zero.
    const Case cases[] = {
        {"same version and build", kVersion, kAppBuild, "0.0.0", good, true, {}, false, false},
        {"a later build", kVersion, kAppBuild + 1, "0.0.0", good, false, {}, true, false},
        {"an earlier build", kVersion, kAppBuild - 1, "0.0.0", good, true, {}, false, false},
        {"below the lowest supported", next, 1, "99.0.0", good, false, {}, true, true},
        {"forced though skipped", next, 1, "99.0.0", good, false, next + "+1", true, true},
        {"lowest supported but nothing newer", kVersion, kAppBuild, "99.0.0", good, true, {}, false, false},
        {"skipped, on start", next, 1, "0.0.0", good, false, next + "+1", false, false},
        {"skipped, asked for", next, 1, "0.0.0", good, true, next + "+1", true, false},
        {"another build skipped", next, 2, "0.0.0", good, false, next + "+1", true, false},
        // Whatever this platform's entry says, a newer release is news, and the lowest
        // supported version forces it.
        {"no entry for this platform", next, 1, "0.0.0", std::nullopt, true, {}, true, false},
        {"no entry, below the lowest supported", next, 1, kVersion + ".0.1", std::nullopt, false, {}, true, true},
        {"no entry, a later build only", kVersion, kAppBuild + 1, "0.0.0", std::nullopt, false, {}, true, false},
        {"an entry of kind none", next, 1, "0.0.0", PlatformRelease{ReleaseKind::none, "https://e.com/", {}, {}}, true, {}, true, false},
        {"an entry without an address", next, 1, "0.0.0", PlatformRelease{ReleaseKind::download, {}, {}, {}}, true, {}, true, false},
        {"this platform lags at our version", next, 1, "0.0.0", lagging(kVersion), true, {}, true, false},
        {"this platform lags but is newer", next + ".1", 1, "0.0.0", lagging(next), true, {}, true, false},
        {"this platform is the latest", next, 1, "0.0.0", lagging(next), true, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppRelease release;
        release.version = c.version;
        release.build = c.build;
        release.minSupported = c.minSupported;
        // Without an entry the map stays empty, which is how a manifest that omits this platform
        // looks.
        if (c.entry) release.platforms["linux"] = *c.entry;
        const auto offer = updateOffer(release, "linux", c.manual, c.skipped);
        // A mismatch ends the whole test here, so later rows do not run. The forced column is
        // compared only for rows that are offered.
        ASSERT_EQ(offer.has_value(), c.offered);
        if (offer) {
            EXPECT_EQ(offer->forced, c.forced);
            EXPECT_EQ(offer->release, release);
            // The entry is handed on as it stands, even with kind none or no address, and is empty
            // when the manifest has none.
            EXPECT_EQ(offer->platform, c.entry);
        }
    }
}

TEST(UpdateArchiveUrl, TrimmedAndParsedOrNone) {
    EXPECT_FALSE(updateArchiveUrlFrom(""));
    EXPECT_FALSE(updateArchiveUrlFrom("   "));
    // Whitespace is trimmed only at the ends; a space inside the host makes the address invalid.
    EXPECT_FALSE(updateArchiveUrlFrom("https://exa mple.com/x"));
    EXPECT_EQ(updateArchiveUrlFrom("  https://static.example.com/vantle/app-archive.json \n"),
              QUrl("https://static.example.com/vantle/app-archive.json"));
}

TEST(AppCommunity, ReadsGroupsWithTheirDefaults) {
    const AppCommunity empty = communityOf("{}");
    EXPECT_EQ(empty.wechat, CommunityGroup{});
    EXPECT_EQ(empty.qq, CommunityGroup{});
    EXPECT_EQ(empty.site, kBuiltInCommunitySite);
    EXPECT_EQ(empty.wechat.cardWord(), "wechat");

    const AppCommunity full = communityOf(R"({"wechat": {"title": "微信", "qr": "https://e.com/w.png", "group": "abc"},
        "qq": {"note": "n", "group": 123456}, "site": "https://e.com/c"})");
    EXPECT_EQ(full.wechat.group, QString("abc"));
    // The word does not follow the key the group was read from: this filled wechat group gives
    // "qq", while the empty one above gives "wechat".
    EXPECT_EQ(full.wechat.cardWord(), "qq");
    EXPECT_EQ(full.qq.group, QString("123456"));
    EXPECT_EQ(full.qq.note, "n");
    EXPECT_EQ(full.site, "https://e.com/c");
    // Null means no group here, whereas a null in the release notes becomes the text "null".
    EXPECT_EQ(communityOf(R"({"qq": {"group": null}})").qq.group, std::nullopt);
    // The number keeps its fraction as text, unlike the build of a release, which is cut to an
    // integer.
    EXPECT_EQ(communityOf(R"({"qq": {"group": 1.5}})").qq.group, QString("1.5"));
}

TEST(AppCommunity, AWrongTypeFailsTheReplyExceptForTheGroupNumber) {
    for (const char* text : {R"({"wechat": "x"})", R"({"qq": []})", R"({"site": 1})", R"({"qq": {"title": 2}})",
                             R"({"wechat": {"qr": false}})", R"({"wechat": {"note": {}}})"}) {
        EXPECT_THROW(communityOf(text), FormatError) << text;
    }
    // The group field takes a value of another type without failing the reply, even an object.
    EXPECT_NO_THROW(communityOf(R"({"qq": {"group": {"n": 1}}})"));
}

}  // namespace
}  // namespace vt
