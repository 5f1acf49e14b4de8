// The self-updater's archive reader, on a file of the input's bytes: whatever the archive
// holds, nothing is written outside the new folder, and every name it reports lies inside.
// Each input is unpacked twice, the second time with every header's checksum made right,
// so that the search gets past the checksum to the fields behind it.

#include "harness.h"
#include "updater/release_index.h"
#include "updater/tar_unpack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

using namespace vt;

namespace {

void fixChecksums(QByteArray& bytes) {
    for (qsizetype at = 0; at + 512 <= bytes.size(); at += 512) {
        char* h = bytes.data() + at;
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        for (int i = 0; i < 512; ++i) sum += static_cast<unsigned char>(h[i]);
        std::snprintf(h + 148, 8, "%06o", sum & 0777777);
        h[155] = ' ';
    }
}

void unpackOnce(const QTemporaryDir& work, const QByteArray& bytes) {
    const QString archive = work.filePath(QStringLiteral("archive.tar"));
    const QString out = work.filePath(QStringLiteral("out"));
    {
        QFile f(archive);
        fuzz::require(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the archive");
        f.write(bytes);
    }
    QStringList names;
    try {
        names = runner::unpackTar(archive, out);
    } catch (const runner::UpdateError&) {
    }
    const QString root = QFileInfo(out).canonicalFilePath();
    for (const QString& name : names) {
        const QFileInfo written(QDir(out).filePath(name));
        fuzz::require(written.isFile(), "a reported file that is not there");
        fuzz::require(written.canonicalFilePath().startsWith(root + QLatin1Char('/')), "a file outside the folder");
    }
    const QStringList left = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : left)
        fuzz::require(entry == QLatin1String("archive.tar") || entry == QLatin1String("out"), "something written beside the folder");
    QDir(out).removeRecursively();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir work;
    fuzz::require(work.isValid(), "no work folder");
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    unpackOnce(work, bytes);
    fixChecksums(bytes);
    unpackOnce(work, bytes);
    return 0;
}
