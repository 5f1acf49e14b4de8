/*
 * Checks a release against its index entry, throwing UpdateError at the first mismatch. An archive
 * is compared by size, then by SHA-256 over the whole file, and last the entry's own signature is
 * verified. The signature is made over the release statement, so the hash comparison is what ties
 * the file's bytes to the entry.
 */
#include "updater/archive_check.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace vt::runner {

bool ed25519Verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature) {
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument stays null and the whole message goes
    // through one EVP_DigestVerify call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

void checkEntrySignature(const QString& platform, const IndexEntry& entry, const QByteArray& publicKey) {
    if (!ed25519Verify(publicKey, signedStatement(platform, entry), entry.signature))
        throw UpdateError(QStringLiteral("安装包签名不对，已丢弃"));
}

void checkArchive(QFile& file, const QString& platform, const IndexEntry& entry, const QByteArray& publicKey) {
    // The handle may stand anywhere after earlier use, so hashing has to begin from a rewound
    // file.
    if (!file.isOpen() || !file.seek(0)) throw UpdateError(QStringLiteral("安装包读不出来"));
    if (file.size() != entry.size) throw UpdateError(QStringLiteral("安装包大小不对，已丢弃"));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The position after hashing must equal the expected size too, which catches a file that
    // changed length after the size check above.
    if (!hash.addData(&file) || file.pos() != entry.size) throw UpdateError(QStringLiteral("安装包读不出来"));
    if (hash.result() != entry.sha256) throw UpdateError(QStringLiteral("安装包校验不对（SHA-256），已丢弃"));
    checkEntrySignature(platform, entry, publicKey);
}

void checkArchive(const QString& path, const QString& platform, const IndexEntry& entry, const QByteArray& publicKey) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw UpdateError(QStringLiteral("安装包读不出来"));
    checkArchive(file, platform, entry, publicKey);
}

}  // namespace vt::runner
