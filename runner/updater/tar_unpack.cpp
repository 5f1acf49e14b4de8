/*
 * Walks the archive front to back in 512-byte blocks and writes its files below a folder it has
 * just made. A header must pass the checksum, format and name checks before its type or size is
 * acted on. The read position of the input ties the steps together: after a header it stands on
 * the data, after data and padding on the next header. Once the zero block is met, a second pass
 * compares sizes on disk with the headers, and the folders are synced last. Failures leave as
 * exceptions from the helpers.
 */
#include "updater/tar_unpack.h"

#include "updater/release_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt::runner {

namespace {

constexpr qint64 kBlock = 512;

UpdateError broken(const char* what) { return UpdateError(QStringLiteral("安装包内容不对（%1）").arg(QLatin1String(what))); }

// A failed write, by its cause: a full disk (or quota) is the player's to fix.
UpdateError writeFailed(int error) {
    if (error == ENOSPC || error == EDQUOT) return UpdateError(QStringLiteral("磁盘空间不够"));
    return UpdateError(QStringLiteral("写入新版本失败"));
}

// A value that fills its field has no NUL and is taken at full width; otherwise the bytes from the
// first NUL on are dropped.
QByteArray field(const char* header, int offset, int length) {
    const QByteArray raw(header + offset, length);
    const qsizetype nul = raw.indexOf('\0');
    return nul < 0 ? raw : raw.left(nul);
}

// Digits fold in from the left: "644" runs 6, 52, 420. A blank field counts as 0.
qint64 octal(const char* header, int offset, int length) {
    const QByteArray text = field(header, offset, length).trimmed();
    if (text.isEmpty()) return 0;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '7') throw broken("header");
        value = value * 8 + (c - '0');
        // Tested after each digit, so the next multiplication by 8 starts from at most 2^40 and
        // cannot overflow.
        if (value > (qint64(1) << 40)) throw broken("size");
    }
    return value;
}

bool checksumMatches(const char* header) {
    qint64 sum = 0;
    // The checksum's own eight bytes count as spaces, because the sum is defined that way. Bytes
    // are added unsigned: 0x80 adds 128, not -128.
    for (int i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    return sum == octal(header, 148, 8);
}

// Relative, no "." or ".." parts, a plain character set.
QString checkedName(const QByteArray& raw) {
    static const QRegularExpression part(QStringLiteral("^[A-Za-z0-9._+@-]{1,100}$"));
    QString name = QString::fromUtf8(raw);
    while (name.endsWith(QLatin1Char('/'))) name.chop(1);
    const QStringList parts = name.split(QLatin1Char('/'));
    // A name of slashes alone has been chopped to nothing and stops here. A leading or doubled
    // slash leaves an empty part, which the pattern below refuses.
    if (name.isEmpty() || parts.size() > 16) throw broken("name");
    for (const QString& p : parts) {
        if (p == QLatin1String(".") || p == QLatin1String("..") || !part.match(p).hasMatch()) throw broken("name");
    }
    return name;
}

// Each missing folder of `relative` under `root`, made 0755 whatever the umask; the
// folders made are added to `made` so their entries can be synced.
void makeFolders(const QString& root, const QString& relative, QStringList& made) {
    QString at = root;
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        at += QLatin1Char('/') + part;
        const QByteArray path = QFile::encodeName(at);
        // The call itself tells a new folder from an old one. After "a/b", the name "a/b/c" gets
        // EEXIST twice and adds just the last folder to the list.
        if (::mkdir(path.constData(), 0700) == 0) {
            if (::chmod(path.constData(), 0755) != 0) throw writeFailed(errno);
            made.append(at);
            continue;
        }
        struct stat st {};
        // Never through a link: only folders this unpack made or found as folders.
        if (errno != EEXIST || ::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) throw broken("folder");
    }
}

// Owns one descriptor, so the throws between open and release in writeFile still close it. A copy
// would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // The close's own failure counts: some file systems report a full disk only there.
    int release() {
        const int rc = ::close(fd_);
        // Cleared even when close failed, so the destructor does not close the number again.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

void writeAll(const UnpackIo& io, int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = io.write ? io.write(fd, data, static_cast<std::size_t>(size))
                                   : ::write(fd, data, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        // A write that takes 0 bytes sets no errno, so it is reported as a full disk instead of
        // looping forever. A short write just moves the pointer on and tries the rest.
        if (n <= 0) throw writeFailed(n < 0 ? errno : ENOSPC);
        data += n;
        size -= n;
    }
}

// Reads from where `in` stands and leaves it right after the data. A size of 0 skips the loop but
// still creates and syncs an empty file.
void writeFile(QFile& in, const QString& target, qint64 size, bool executable, const UnpackIo& io) {
    const QByteArray path = QFile::encodeName(target);
    // O_EXCL | O_NOFOLLOW: never write through something already there.
    Fd out(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) throw UpdateError(QStringLiteral("写入新版本失败"));
    qint64 left = size;
    QByteArray chunk;
    while (left > 0) {
        chunk = in.read(std::min<qint64>(left, 1 << 20));
        // Bytes are still owed, so an empty read means the input ended or failed; without the
        // throw the loop would not end.
        if (chunk.isEmpty()) throw broken("end");
        writeAll(io, out.get(), chunk.constData(), chunk.size());
        left -= chunk.size();
    }
    // The file stays private to its owner while it fills. Setting the mode on the descriptor
    // avoids the umask, which open applies.
    if (::fchmod(out.get(), executable ? 0755 : 0644) != 0) throw writeFailed(errno);
    if ((io.fsync ? io.fsync(out.get()) : ::fsync(out.get())) != 0) throw writeFailed(errno);
    if (out.release() != 0) throw writeFailed(errno);
}

}  // namespace

bool syncFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

QStringList unpackTar(const QString& archivePath, const QString& destination, const UnpackIo& io) {
    QFile in(archivePath);
    if (!in.open(QIODevice::ReadOnly)) throw UpdateError(QStringLiteral("安装包读不出来"));
    return unpackTar(in, destination, io);
}

QStringList unpackTar(QFile& in, const QString& destination, const UnpackIo& io) {
    if (!in.isOpen() || !in.seek(0)) throw UpdateError(QStringLiteral("安装包读不出来"));
    const QByteArray destPath = QFile::encodeName(destination);
    // exists() follows links, so a dangling link looks absent and needs its own test. mkdir has
    // the last word if something appears in between.
    if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink() || ::mkdir(destPath.constData(), 0700) != 0)
        throw UpdateError(QStringLiteral("准备安装目录失败"));
    if (::chmod(destPath.constData(), 0755) != 0) throw writeFailed(errno);
    const QDir dest(destination);

    QStringList written;
    QList<qint64> sizes;
    QStringList folders{destination};
    QSet<QString> seen;
    std::array<char, kBlock> header{};
    bool ended = false;
    while (!ended) {
        if (in.read(header.data(), kBlock) != kBlock) throw broken("end");
        // Must come before the checksum test: a zero block sums to 8 * 32 = 256 but its field
        // reads 0. One such block ends the archive.
        if (std::all_of(header.begin(), header.end(), [](char c) { return c == 0; })) {
            ended = true;
            break;
        }
        if (!checksumMatches(header.data())) throw broken("checksum");
        // Equality needs a NUL as the sixth byte; "ustar" followed by a space is refused.
        if (field(header.data(), 257, 6) != "ustar") throw broken("format");
        const QByteArray prefix = field(header.data(), 345, 155);
        const QByteArray base = field(header.data(), 0, 100);
        const QString name = checkedName(prefix.isEmpty() ? base : prefix + '/' + base);
        // Trailing slashes are already gone, so a folder "a/" and a file "a" collide here.
        if (seen.contains(name)) throw broken("duplicate");
        seen.insert(name);
        const char type = header[156];
        const qint64 size = octal(header.data(), 124, 12);
        const qint64 mode = octal(header.data(), 100, 8);

        if (type == '5') {
            if (size != 0) throw broken("folder");
            makeFolders(destination, name, folders);
            continue;
        }
        if (type != '0' && type != '\0') throw broken("type");
        // Checked before the target is created, so a size beyond the rest of the archive leaves no
        // file behind.
        if (size > in.size() - in.pos()) throw broken("size");
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) makeFolders(destination, name.left(slash), folders);
        writeFile(in, dest.filePath(name), size, (mode & 0111) != 0, io);
        written.append(name);
        sizes.append(size);
        // Data fills whole blocks: 1000 bytes leave 488 in the last one, so 24 are skipped. For
        // 1024 the outer remainder turns 512 into 0.
        const qint64 pad = (kBlock - size % kBlock) % kBlock;
        if (pad && in.skip(pad) != pad) throw broken("end");
    }
    // What the disk holds now, not what the writes said.
    for (qsizetype i = 0; i < written.size(); ++i) {
        struct stat st {};
        if (::lstat(QFile::encodeName(dest.filePath(written[i])).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size != sizes[i])
            throw UpdateError(QStringLiteral("写入新版本失败（%1 不完整）").arg(written[i]));
    }
    for (const QString& folder : folders) {
        if (!syncFolder(folder)) throw writeFailed(errno);
    }
    return written;
}

}  // namespace vt::runner
