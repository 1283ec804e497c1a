#include "ZipMaker.h"

#include <QFile>
#include <QtEndian>
#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>

namespace {
void writeItems(const QString& path, const QList<ZipItem>& items, int flags) {
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!za)
        throw std::runtime_error("zip_open");
    // A failure leaves nothing allocated behind: the archive is discarded
    // and a source the archive did not take is freed.
    auto fail = [za]() -> std::runtime_error {
        const std::runtime_error e(zip_strerror(za));
        zip_discard(za);
        return e;
    };
    for (const ZipItem& item : items) {
        // The buffer source frees the copy once the archive is written (or
        // discarded). An empty entry has no bytes to hand over: libzip would
        // not free a buffer of length 0.
        void* data = nullptr;
        if (!item.content.isEmpty()) {
            data = malloc(size_t(item.content.size()));
            memcpy(data, item.content.constData(), size_t(item.content.size()));
        }
        zip_source_t* src = zip_source_buffer(za, data, zip_uint64_t(item.content.size()), data ? 1 : 0);
        if (!src) {
            free(data);
            throw fail();
        }
        const zip_int64_t index = zip_file_add(za, item.name.constData(), src, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(src);
            throw fail();
        }
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        if (item.symlink)
            zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    if (zip_close(za) != 0)
        throw fail();
}
} // namespace

void makeZip(const QString& path, const QList<ZipItem>& items) {
    writeItems(path, items, ZIP_CREATE | ZIP_TRUNCATE);
}

void addToZip(const QString& path, const QList<ZipItem>& items) {
    writeItems(path, items, 0);
}

void patchBytes(const QString& path, const QByteArray& from, const QByteArray& to) {
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    QByteArray bytes = f.readAll();
    bytes.replace(from, to);
    f.seek(0);
    f.write(bytes);
}

void patchDeclaredSize(const QString& path, const QByteArray& name, quint32 size) {
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    QByteArray bytes = f.readAll();
    for (qsizetype at = 0; (at = bytes.indexOf(name, at)) >= 0; at += name.size()) {
        // Local header: name at 30, size at 22. Central directory: name at 46, size at 24.
        if (at >= 30 && qFromLittleEndian<quint32>(bytes.constData() + at - 30) == 0x04034b50u)
            qToLittleEndian<quint32>(size, bytes.data() + at - 30 + 22);
        else if (at >= 46 && qFromLittleEndian<quint32>(bytes.constData() + at - 46) == 0x02014b50u)
            qToLittleEndian<quint32>(size, bytes.data() + at - 46 + 24);
    }
    f.seek(0);
    f.write(bytes);
}
