#include "updater/tar_unpack.h"

#include "updater/release_index.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

namespace vt::runner {

namespace {

constexpr qint64 kBlock = 512;

UpdateError broken(const char* what) { return UpdateError(QStringLiteral("安装包内容不对（%1）").arg(QLatin1String(what))); }

QByteArray field(const char* header, int offset, int length) {
    const QByteArray raw(header + offset, length);
    const qsizetype nul = raw.indexOf('\0');
    return nul < 0 ? raw : raw.left(nul);
}

qint64 octal(const char* header, int offset, int length) {
    const QByteArray text = field(header, offset, length).trimmed();
    if (text.isEmpty()) return 0;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '7') throw broken("header");
        value = value * 8 + (c - '0');
        if (value > (qint64(1) << 40)) throw broken("size");
    }
    return value;
}

bool checksumMatches(const char* header) {
    qint64 sum = 0;
    for (int i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    return sum == octal(header, 148, 8);
}

// Relative, no "." or ".." parts, a plain character set.
QString checkedName(const QByteArray& raw) {
    static const QRegularExpression part(QStringLiteral("^[A-Za-z0-9._+@-]{1,100}$"));
    QString name = QString::fromUtf8(raw);
    while (name.endsWith(QLatin1Char('/'))) name.chop(1);
    const QStringList parts = name.split(QLatin1Char('/'));
    if (name.isEmpty() || parts.size() > 16) throw broken("name");
    for (const QString& p : parts) {
        if (p == QLatin1String(".") || p == QLatin1String("..") || !part.match(p).hasMatch()) throw broken("name");
    }
    return name;
}

}  // namespace

QStringList unpackTar(const QString& archivePath, const QString& destination) {
    QFile in(archivePath);
    if (!in.open(QIODevice::ReadOnly)) throw UpdateError(QStringLiteral("安装包读不出来"));
    QDir dest(destination);
    if (dest.exists() || !QDir().mkpath(destination)) throw UpdateError(QStringLiteral("准备安装目录失败"));

    QStringList written;
    QSet<QString> seen;
    std::array<char, kBlock> header{};
    bool ended = false;
    while (!ended) {
        if (in.read(header.data(), kBlock) != kBlock) throw broken("end");
        if (std::all_of(header.begin(), header.end(), [](char c) { return c == 0; })) {
            ended = true;
            break;
        }
        if (!checksumMatches(header.data())) throw broken("checksum");
        if (field(header.data(), 257, 6) != "ustar") throw broken("format");
        const QByteArray prefix = field(header.data(), 345, 155);
        const QByteArray base = field(header.data(), 0, 100);
        const QString name = checkedName(prefix.isEmpty() ? base : prefix + '/' + base);
        if (seen.contains(name)) throw broken("duplicate");
        seen.insert(name);
        const char type = header[156];
        const qint64 size = octal(header.data(), 124, 12);
        const qint64 mode = octal(header.data(), 100, 8);
        const QString target = dest.filePath(name);

        if (type == '5') {
            if (size != 0 || !QDir().mkpath(target)) throw broken("folder");
            continue;
        }
        if (type != '0' && type != '\0') throw broken("type");
        if (size > in.size() - in.pos()) throw broken("size");
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !QDir().mkpath(dest.filePath(name.left(slash)))) throw broken("folder");
        QFile out(target);
        // NewOnly: never write through something already there.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw UpdateError(QStringLiteral("写入新版本失败"));
        qint64 left = size;
        QByteArray chunk;
        while (left > 0) {
            chunk = in.read(std::min<qint64>(left, 1 << 20));
            if (chunk.isEmpty() || out.write(chunk) != chunk.size()) throw UpdateError(QStringLiteral("写入新版本失败"));
            left -= chunk.size();
        }
        const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        const auto exec = (mode & 0111) ? (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther) : QFileDevice::Permissions();
        if (!out.setPermissions(perms | exec)) throw UpdateError(QStringLiteral("写入新版本失败"));
        out.close();
        written.append(name);
        const qint64 pad = (kBlock - size % kBlock) % kBlock;
        if (pad && in.skip(pad) != pad) throw broken("end");
    }
    return written;
}

}  // namespace vt::runner
