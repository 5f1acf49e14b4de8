/*
 * Builds and serves an update feed: a signed tar archive, a JSON index that describes it, and a
 * generated PNG. The UpdateFeed constructor makes one Ed25519 key, and rebuild() then turns the
 * current Release into archive, hash, signature and index, swapped in together as one Built.
 * configure() replaces the Release and rebuilds under the same key, so serve() answers from the
 * latest build. The tamper setting introduces a chosen mismatch between these parts. The dev
 * routes read and change the Release, and a separate API route returns the community groups.
 */
#include "update.h"

#include "app.h"
#include "catalogue.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace vtdev {

namespace {

// Two lowercase digits per byte, high half first: 0xAF becomes "af". The input must be unsigned,
// or the shift could give a negative index.
std::string hex(const unsigned char* data, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::string base64(const std::string& bytes) {
    // EVP_EncodeBlock writes four characters for each started group of three bytes, plus a closing
    // NUL that needs the extra byte. For 32 bytes the buffer is 4 * 11 + 1 = 45 and the result 44
    // characters; the resize below drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string sha256Hex(const std::string& data) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
    return hex(digest.data(), digest.size());
}

// One POSIX ustar member: header, content, padding to 512.
void tarMember(std::string& out, const std::string& name, const std::string& content, int mode, char type) {
    // Starting from zeros leaves unused fields empty and gives number fields their closing NUL.
    // put does not check lengths, so a name must fit in the first 100 bytes.
    std::array<char, 512> h{};
    auto put = [&h](std::size_t at, const std::string& s) { std::copy(s.begin(), s.end(), h.begin() + static_cast<long>(at)); };
    // The width includes the terminator, so 8 gives seven digits: 0755 becomes "0000755".
    auto octal = [](long long v, int width) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*llo", width - 1, v);
        return std::string(buf);
    };
    put(0, name);
    put(100, octal(mode, 8));
    put(108, octal(0, 8));
    put(116, octal(0, 8));
    put(124, octal(static_cast<long long>(content.size()), 12));
    // A constant modification time keeps the archive, and so its hash, identical for the same id.
    put(136, octal(1767225600, 12));
    h[156] = type;
    // The length is given so that the NUL after "ustar" is kept as part of the magic.
    put(257, std::string("ustar\0", 6));
    put(263, "00");
    // The tar checksum is defined over a header whose checksum field holds spaces, so this must
    // come after the other fields are written and before the sum.
    std::fill(h.begin() + 148, h.begin() + 156, ' ');
    long long sum = 0;
    // Bytes are added as unsigned; with a signed char, values above 127 would lower the sum.
    for (char c : h) sum += static_cast<unsigned char>(c);
    put(148, octal(sum, 7));
    h[155] = ' ';
    out.append(h.data(), h.size());
    out += content;
    // The outer remainder turns a full 512 into 0. Ten bytes of content get 502 bytes of padding,
    // and empty content gets none.
    out.append((512 - content.size() % 512) % 512, '\0');
}

// The bytes depend on the id alone, which lets rebuild() recreate an older release's archive at
// will.
std::string buildArchive(const std::string& id) {
    std::string tar;
    tarMember(tar, "vantle", "#!/bin/sh\necho vantle " + id + "\n", 0755, '0');
    tarMember(tar, "libApp.so", "placeholder app library " + id + "\n", 0644, '0');
    tarMember(tar, "share/", "", 0755, '5');
    tarMember(tar, "share/release.txt", id + "\n", 0644, '0');
    // Enough bytes that a download takes more than one read.
    std::string data(384 * 1024, '\0');
    // A fixed pattern from bits 24 to 31 of the product, so index 1 gives 158. Random data here
    // would change the hash on each build.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 24);
    tarMember(tar, "share/data.bin", data, 0644, '0');
    // Two empty 512-byte blocks mark the end of a tar archive.
    tar.append(1024, '\0');
    return tar;
}

// A QR-like picture (not a readable code): finder squares and a seeded module field,
// 8 px per module, as a grey PNG with stored (uncompressed) deflate blocks.
std::string qrPng(unsigned seed) {
    constexpr int modules = 25, scale = 8, quiet = 4;
    // 25 modules plus a light border of 4 on both sides make 33, times 8 gives 264 pixels.
    constexpr int side = (modules + 2 * quiet) * scale;
    auto dark = [&](int x, int y) {
        auto finder = [](int fx, int fy) {
            // Distance in rings from the centre of a 7 by 7 square: 0 and 1 are the dark core, 2
            // is the light ring and 3 the dark edge.
            const int d = std::max(std::abs(fx - 3), std::abs(fy - 3));
            return d != 2 && d <= 3;
        };
        if (x < 7 && y < 7) return finder(x, y);
        if (x >= modules - 7 && y < 7) return finder(x - (modules - 7), y);
        if (x < 7 && y >= modules - 7) return finder(x, y - (modules - 7));
        // The finder squares have already returned, so these three tests catch just the row and
        // column next to them and keep those light. They must stay after the finder tests.
        if (x < 8 && y < 8) return false;
        if (x >= modules - 8 && y < 8) return false;
        if (x < 8 && y >= modules - 8) return false;
        // The products are signed. With coordinates up to 24 the larger is 1772546232, which fits
        // a 32-bit int; a coordinate of 30 would overflow.
        unsigned h = seed * 2654435761u ^ static_cast<unsigned>(x * 73856093 ^ y * 19349663);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        return ((h >> 15) & 1u) != 0;
    };
    std::string raw;
    for (int py = 0; py < side; ++py) {
        // Each PNG row starts with a filter byte, and 0 means unfiltered.
        raw += '\0';
        for (int px = 0; px < side; ++px) {
            // Pixels 0 to 31 give -4 to -1 and fall in the border; pixel 32 gives module 0.
            const int mx = px / scale - quiet, my = py / scale - quiet;
            const bool on = mx >= 0 && my >= 0 && mx < modules && my < modules && dark(mx, my);
            raw += static_cast<char>(on ? 0 : 255);
        }
    }
    auto crc = [](const std::string& s) {
        unsigned c = 0xffffffffu;
        for (unsigned char b : s) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    auto be32 = [](unsigned v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    std::string z = "\x78\x01";
    // A stored block has a 16-bit length. The 264 rows of 265 bytes make 69960, split into 65535
    // and 4425; the last block carries the final flag, and each length is followed by its
    // complement.
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xff);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xff);
        z += static_cast<char>((~n >> 8) & 0xff);
        z.append(raw, at, n);
    }
    // Adler-32 over the uncompressed rows, which closes the zlib stream in big-endian order.
    unsigned a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    z += be32((b << 16) | a);
    // The length counts the data alone, while the CRC covers type and data.
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<unsigned>(data.size())) + type + data + be32(crc(type + data));
    };
    // The braces make five separate bytes: 8 bits per sample, then zeros for greyscale, deflate,
    // standard filtering and no interlacing.
    const std::string ihdr = be32(side) + be32(side) + std::string{8, 0, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

}  // namespace

struct UpdateFeed::Key {
    EVP_PKEY* pkey = nullptr;
    // Also runs when the UpdateFeed constructor throws, since key_ is complete by then.
    // EVP_PKEY_free accepts null.
    ~Key() { EVP_PKEY_free(pkey); }

    // Ed25519 hashes internally, so the digest argument is null and the message must go through
    // the one-shot call. A signature is 64 bytes, and another length counts as failure.
    std::string sign(const std::string& message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        std::string sig(64, '\0');
        std::size_t len = sig.size();
        const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
                        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
        // Freed before the check so that the throw does not leak it.
        EVP_MD_CTX_free(ctx);
        if (!ok || len != 64) throw std::runtime_error("signing failed");
        return sig;
    }
};

struct UpdateFeed::Built {
    std::string archiveName;
    std::string archive;  // as served
    std::string index;    // JSON text
};

// The key must exist before rebuild(), which signs with it. A new feed therefore already serves
// the default Release.
UpdateFeed::UpdateFeed() : key_(std::make_unique<Key>()) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    const bool ok = ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &key_->pkey) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok) throw std::runtime_error("cannot make the update signing key");
    rebuild();
}

// Defined here because Key and Built are incomplete in the header, and unique_ptr needs the full
// types to delete them.
UpdateFeed::~UpdateFeed() = default;

std::string UpdateFeed::publicKeyBase64() const {
    std::string raw(32, '\0');
    std::size_t len = raw.size();
    if (EVP_PKEY_get_raw_public_key(key_->pkey, reinterpret_cast<unsigned char*>(raw.data()), &len) != 1 || len != 32)
        throw std::runtime_error("cannot read the public key");
    return base64(raw);
}

void UpdateFeed::configure(Release release) {
    release_ = std::move(release);
    rebuild();
}

// Computes a consistent set first, then lets tamper alter it. The result goes into built_ at the
// very end, so a failed signing leaves the earlier build in place.
void UpdateFeed::rebuild() {
    const Release& r = release_;
    const std::string id = r.version + "+" + std::to_string(r.build);
    // The signed text, one value per line: the fixed tag, platform, version, build, size and hash.
    // A verifier has to rebuild it byte for byte, including the last newline.
    auto statement = [&r](const std::string& version, int build, std::size_t size, const std::string& sha) {
        return "vantle-release\n" + r.platform + "\n" + version + "\n" + std::to_string(build) + "\n" +
               std::to_string(size) + "\n" + sha + "\n";
    };
    auto built = std::make_unique<Built>();
    built->archiveName = "vantle-" + id + "-" + r.platform + ".tar";
    std::string archive = buildArchive(id);
    std::string sha = sha256Hex(archive);
    std::size_t size = archive.size();
    std::string signature = key_->sign(statement(r.version, r.build, size, sha));
    if (r.tamper == "relabel") {
        // A genuine archive of an earlier release, signed as what it is, listed as this one.
        archive = buildArchive("0.0.1+1");
        // Hash, size and signature all agree with the older archive. The mismatch is between the
        // signed version and build and those the index states.
        sha = sha256Hex(archive);
        size = archive.size();
        signature = key_->sign(statement("0.0.1", 1, size, sha));
    } else if (r.tamper == "signature") {
        // A valid signature over a different statement: build 32 is signed when the index says 31.
        signature = key_->sign(statement(r.version, r.build + 1, size, sha));
    } else if (r.tamper == "size") {
        // Changed after signing, so the signature covers the true size while the index is one byte
        // short.
        size -= 1;
    } else if (r.tamper == "byte") {
        // Flips one bit after hashing. The length stays right, but hash and signature describe the
        // unchanged bytes.
        archive[archive.size() / 3] ^= 0x20;
    }
    built->archive = std::move(archive);

    json platforms = json::object();
    if (r.tamper != "missing") {
        // The url is relative to the index's own path, so it must keep matching the
        // "/vantle/archives/" path in serve(). The defaults give vantle-0.3.25+31-linux.tar.
        platforms[r.platform] = json{{"version", r.version}, {"build", r.build},
                                     {"url", "archives/" + built->archiveName}, {"size", size},
                                     {"sha256", sha}, {"signature", base64(signature)}};
    }
    built->index = json{{"platforms", platforms}}.dump();
    built_ = std::move(built);
}

bool UpdateFeed::serve(const std::string& path, httplib::Response& res) {
    if (path == "/vantle/app-archive.json") {
        res.set_content(built_->index, "application/json");
        return true;
    }
    // Matches the current archive name alone; after configure() changes the version, the old name
    // returns false.
    if (path == "/vantle/archives/" + built_->archiveName) {
        res.set_content(built_->archive, "application/x-tar");
        return true;
    }
    if (path == "/vantle/community/qq.png") {
        // Drawn on the first request and kept, with a fixed seed, so the picture stays the same.
        static const std::string png = qrPng(7);
        res.set_content(png, "image/png");
        return true;
    }
    return false;
}

void registerUpdateRoutes(App& app) {
    app.dev.add("GET", "/update", [&app](Call&) -> json {
        const auto& r = app.updates->release();
        return json{{"public_key", app.updates->publicKeyBase64()}, {"platform", r.platform}, {"version", r.version},
                    {"build", r.build}, {"tamper", r.tamper}};
    });
    app.dev.add("POST", "/update", [&app](Call& c) -> json {
        // Starts from the defaults, not the current release. Posting just a tamper kind also
        // resets platform, version and build.
        UpdateFeed::Release r;
        if (c.body.contains("platform")) r.platform = c.body.at("platform").get<std::string>();
        if (c.body.contains("version")) r.version = c.body.at("version").get<std::string>();
        if (c.body.contains("build")) r.build = c.body.at("build").get<int>();
        if (c.body.contains("tamper")) r.tamper = c.body.at("tamper").get<std::string>();
        static const std::array<const char*, 6> kinds{"none", "byte", "signature", "size", "relabel", "missing"};
        // Checked before configure(), so a refused request leaves the feed as it was. rebuild()
        // itself would treat an unknown kind like "none".
        if (std::find(kinds.begin(), kinds.end(), r.tamper) == kinds.end()) throw badRequest("unknown tamper kind");
        app.updates->configure(r);
        return json{{"ok", true}};
    });

    // The community groups, with the QR image on this server.
    app.api.add("GET", "/api/app/community", [&app](Call&) -> json {
        json data = Catalogue::publicView(app.catalogue->file("community"));
        for (const char* group : {"wechat", "qq"}) {
            if (!data.contains(group) || !data[group].is_object()) continue;
            json& g = data[group];
            if (g.contains("qr") && g["qr"].is_string()) {
                std::string qr = g["qr"].get<std::string>();
                // A value starting with a slash gets this server's origin in front; a full address
                // is left alone.
                if (qr.rfind("/", 0) == 0) g["qr"] = app.origin() + qr;
            }
        }
        return data;
    });
}

}  // namespace vtdev
