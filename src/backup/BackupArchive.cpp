/*
 * Packs a data folder into a ZIP backup with libzip and unpacks one again, refusing any archive
 * whose entries could land outside the target folder or fill its disk. writeArchive queues files
 * in sorted relative-path order and leaves the compressing to zip_close, which reports progress
 * and can be stopped. extractArchive checks every entry before writing anything: names, links,
 * encryption, duplicates, file/folder clashes, compression methods and declared sizes against a
 * cap. It then finds the books' root with booksRoot and unpacks, checking sizes again on the bytes
 * actually read. Failures are reported by throwing LedgroveError.
 */
#include "BackupArchive.h"

#include "FileSystem.h"
#include "LedgroveError.h"
#include "Progress.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Turns a libzip error code, as zip_open reports it, into text; the zip_error_t must be finalised
// after use.
QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

[[noreturn]] void cannotOpen(const QString& zipPath, const QString& reason) {
    throw LedgroveError(QStringLiteral("Cannot open the backup archive %1: %2").arg(native(zipPath), reason));
}

// Discards rather than closes, so an archive dropped on an error path is never written;
// writeArchive calls zip_close itself and releases the handle only when that succeeds.
struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// The file check comes first so a missing file gets a plain message instead of libzip's.
ZipHandle openForReading(const QString& zipPath) {
    if (!QFileInfo(zipPath).isFile())
        cannotOpen(zipPath, QStringLiteral("the file does not exist"));
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!za)
        cannotOpen(zipPath, zipErrorText(code));
    return ZipHandle(za);
}

// Entry names exactly as the central directory stores them. libzip hands out
// names with any NUL turned into a blank; the raw bytes show what the archive
// really holds. Empty when the directory cannot be read this simply (ZIP64),
// in which case libzip's own names are checked.
QList<QByteArray> rawCentralDirectoryNames(const QString& zipPath) {
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    auto u16 = [](const char* p) { return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8; };
    auto u32 = [&](const char* p) { return u16(p) | u16(p + 2) << 16; };
    const qint64 size = file.size();
    // The end-of-central-directory record is 22 bytes plus a comment of at most 65535 bytes, so it
    // lies within this tail; a smaller file is read whole.
    const qint64 tailSize = qMin<qint64>(size, 22 + 65535);
    file.seek(size - tailSize);
    const QByteArray tail = file.read(tailSize);
    qint64 eocd = -1;
    // Searching backwards makes the record nearest the end win.
    for (qint64 i = tail.size() - 22; i >= 0; --i)
        if (u32(tail.constData() + i) == 0x06054b50u) {
            eocd = i;
            break;
        }
    if (eocd < 0)
        return {};
    const char* e = tail.constData() + eocd;
    // Little-endian fields of the record: the entry count at offset 10, the directory's size at 12
    // and its offset at 16.
    const quint32 count = u16(e + 10), cdSize = u32(e + 12), cdOffset = u32(e + 16);
    // An offset of 0xffffffff marks a ZIP64 archive, whose real offset is stored elsewhere; a
    // directory reaching past the file's end is also given up on.
    if (cdOffset == 0xffffffffu || qint64(cdOffset) + cdSize > size || !file.seek(cdOffset))
        return {};
    const QByteArray cd = file.read(cdSize);
    QList<QByteArray> names;
    qint64 at = 0;
    for (quint32 n = 0; n < count; ++n) {
        // Each central-directory header is 46 fixed bytes starting with its signature; anything
        // else yields an empty list, which sends the caller back to libzip's names.
        if (at + 46 > cd.size() || u32(cd.constData() + at) != 0x02014b50u)
            return {};
        const char* h = cd.constData() + at;
        // Name, extra-field and comment lengths sit at offsets 28, 30 and 32, and the next header
        // follows all three: a 10-byte name with 24 extra bytes and no comment moves on 46 + 10 +
        // 24 = 80 bytes.
        const qint64 nameLength = u16(h + 28), extra = u16(h + 30), comment = u16(h + 32);
        if (at + 46 + nameLength > cd.size())
            return {};
        names.append(cd.mid(at + 46, nameLength));
        at += 46 + nameLength + extra + comment;
    }
    return names;
}

[[noreturn]] void refuse(const QString& name, const QString& why) {
    throw LedgroveError(QStringLiteral("The backup archive holds an entry that Ledgrove will not restore: \"%1\" "
                                       "(%2). Nothing was restored.")
                            .arg(name, why));
}

// The names a user can read in a message: NUL shown as \0.
QString printable(const QByteArray& raw) {
    QString text = QString::fromUtf8(raw);
    text.replace(QChar(0), QStringLiteral("\\0"));
    return text;
}

} // namespace

// Lists each entry with its size, 0 when libzip cannot tell it; one entry that cannot be stat'ed
// fails the whole listing.
QList<ArchiveEntry> readArchiveEntries(const QString& zipPath) {
    ZipHandle za = openForReading(zipPath);
    QList<ArchiveEntry> entries;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0)
            cannotOpen(zipPath, QString::fromUtf8(zip_strerror(za.get())));
        entries.append({QString::fromUtf8(st.name), (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0});
    }
    return entries;
}

int archiveCompressionLevel() {
    return 6;
}

// Collects every file under the folder, hidden and system ones included, as paths relative to it,
// sorted so the same folder always gives the same entry order.
void writeArchive(const QString& folder, const QString& zipPath, Progress& progress) {
    QStringList files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    std::sort(files.begin(), files.end());
    writeArchive(folder, files, zipPath, progress);
}

void writeArchive(const QString& folder, const QStringList& files, const QString& zipPath, Progress& progress,
                  int level) {
    const QDir root(folder);
    // An empty list writes nothing at all, not even an empty archive.
    if (files.isEmpty())
        return;

    auto fail = [&](const QString& reason) {
        throw LedgroveError(QStringLiteral("Cannot write the backup archive %1: %2").arg(native(zipPath), reason));
    };
    int code = 0;
    // ZIP_TRUNCATE starts from an empty archive even when one already exists at the path.
    ZipHandle za(zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!za)
        fail(zipErrorText(code));
    for (const QString& rel : files) {
        // Asks FileSystem whether the archive's disk can take this file's size; a non-empty answer
        // is the reason to fail.
        const QString fault = FileSystem::writeFaultFor(zipPath, QFileInfo(root.filePath(rel)).size());
        if (!fault.isEmpty())
            fail(fault);
        zip_source_t* src = zip_source_file(za.get(), QFile::encodeName(root.filePath(rel)).constData(), 0, -1);
        if (!src)
            fail(QString::fromUtf8(zip_strerror(za.get())));
        const zip_int64_t index =
            zip_file_add(za.get(), rel.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // A failed add leaves the source with the caller, so it is freed here before failing.
        if (index < 0) {
            zip_source_free(src);
            fail(QString::fromUtf8(zip_strerror(za.get())));
        }
        if (zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level)) != 0)
            fail(QString::fromUtf8(zip_strerror(za.get())));
    }

    // libzip compresses while it closes the archive; progress runs in thousandths.
    struct State {
        Progress* progress;
        bool stopped = false;
    } state{&progress};
    progress.start(QStringLiteral("Compressing the backup archive..."), 1000);
    // Called about every 1% of the work; done runs from 0.0 to 1.0 and is scaled to thousandths,
    // e.g. 0.37 becomes 370 of 1000. A false from update only marks the state stopped, and the
    // cancel callback then makes libzip abort.
    zip_register_progress_callback_with_state(
        za.get(), 0.01,
        [](zip_t*, double done, void* ud) {
            auto* s = static_cast<State*>(ud);
            if (!s->progress->update(qint64(done * 1000), 1000))
                s->stopped = true;
        },
        nullptr, &state);
    zip_register_cancel_callback_with_state(
        za.get(), [](zip_t*, void* ud) { return static_cast<State*>(ud)->stopped ? 1 : 0; }, nullptr, &state);
    // The reason is read before progress ends, and a stop the user asked for gets its own message
    // instead of libzip's.
    if (zip_close(za.get()) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(za.get()));
        progress.end();
        if (state.stopped)
            throw LedgroveError(QStringLiteral("The backup was stopped."));
        fail(reason);
    }
    // A successful zip_close has already freed the archive, so the handle is released instead of
    // discarded.
    za.release();
    progress.end();
}

// Returns why a name must not be unpacked, or an empty string when it may; the checks run in
// order, so a name with both a NUL and a leading slash reports the NUL.
QString entryNameProblem(const QByteArray& name) {
    if (name.isEmpty())
        return QStringLiteral("an empty name");
    if (name.contains('\0'))
        return QStringLiteral("a NUL character in its name");
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            return QStringLiteral("a control character in its name");
    if (name.startsWith('/'))
        return QStringLiteral("an absolute path");
    if (name.contains('\\'))
        return QStringLiteral("a backslash in its name");
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return QStringLiteral("a drive prefix");
    // Only a whole ".." part counts: "a..b/c" passes, "a/../b" does not.
    for (const QByteArray& part : name.split('/'))
        if (part == "..")
            return QStringLiteral("a \"..\" part");
    return QString();
}

// The ceiling is 4 GiB and the margin 5% of free space, at least 16 MiB: 100 GiB free gives 95
// GiB, bounded to 4 GiB; 100 MiB free gives 84 MiB; 10 MiB free gives 0.
qint64 unpackCap(qint64 freeBytes) {
    constexpr qint64 Ceiling = qint64(4) << 30;
    if (freeBytes < 0)
        return Ceiling; // a disk that does not say: the write itself reports a full disk
    const qint64 margin = qMax(qint64(16) << 20, freeBytes / 20);
    return qBound(qint64(0), freeBytes - margin, Ceiling);
}

namespace {

// The folder inside the archive that holds the books: "" when Accounts.nx1 or
// CheckRegister.nx1 sits at the top, "X/" when every file sits under one
// folder X (a folder zipped as itself). Refuses an archive with neither.
QString booksRoot(const QStringList& files) {
    auto holdsTables = [&](const QString& root) {
        return files.contains(root + QStringLiteral("Accounts.nx1")) &&
               files.contains(root + QStringLiteral("CheckRegister.nx1"));
    };
    if (holdsTables(QString()))
        return QString();
    QString common;
    // Takes the first folder of each file; a file at the top, or one under a different first
    // folder, leaves common empty, e.g. "B/Accounts.nx1" and "B/x/y" give "B/", but adding "C/z"
    // gives none.
    for (const QString& f : files) {
        const qsizetype slash = f.indexOf(QLatin1Char('/'));
        const QString first = slash < 0 ? QString() : f.left(slash + 1);
        if (first.isEmpty() || (!common.isEmpty() && first != common)) {
            common.clear();
            break;
        }
        common = first;
    }
    if (!common.isEmpty() && holdsTables(common))
        return common;
    // Names only the tables missing at the top level, e.g. "no CheckRegister.nx1" or "no
    // Accounts.nx1 and no CheckRegister.nx1".
    QStringList lacking;
    for (const char* table : {"Accounts.nx1", "CheckRegister.nx1"})
        if (!files.contains(QString::fromLatin1(table)))
            lacking << QString::fromLatin1(table);
    throw LedgroveError(QStringLiteral("The archive is not a backup of Ledgrove's books: it holds no %1 at its top "
                                       "level (nor in one folder holding every file). Nothing was restored.")
                            .arg(lacking.join(QStringLiteral(" and no "))));
}

} // namespace

QStringList extractArchive(const QString& zipPath, const QString& targetFolder, Progress& progress,
                           const ExtractLimits& limits) {
    ZipHandle za = openForReading(zipPath);
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    // The count is checked before any entry is looked at, so a huge directory is refused without
    // walking it.
    if (count > limits.maxEntries)
        throw LedgroveError(QStringLiteral("The backup archive holds %1 entries, more than the %2 a Ledgrove backup "
                                           "can hold. Nothing was restored.")
                                .arg(count)
                                .arg(limits.maxEntries));
    // A negative maxTotalBytes means no fixed cap, and the cap then follows the target's free
    // space through unpackCap.
    const qint64 limit =
        limits.maxTotalBytes >= 0 ? limits.maxTotalBytes : unpackCap(FileSystem::freeSpace(targetFolder));
    auto tooBig = [&](const QString& entry) {
        return LedgroveError(QStringLiteral("The backup archive unpacks to more than %1 bytes (entry \"%2\"), more "
                                            "than the data folder's disk can take. Nothing was restored.")
                                 .arg(limit)
                                 .arg(entry));
    };

    // Check every entry before anything is written.
    const QList<QByteArray> raw = rawCentralDirectoryNames(zipPath);
    // One file to unpack: its libzip index, its name and the size it declares.
    struct Item {
        zip_uint64_t index;
        QString name;
        qint64 size;
    };
    QList<Item> items;
    // seen holds every name so far without its trailing slash; folders holds every folder named by
    // an entry or implied by a path, e.g. "a/b/c" adds "a" and "a/b".
    QSet<QString> seen, folders;
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* stored = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!stored)
            cannotOpen(zipPath, QString::fromUtf8(zip_strerror(za.get())));
        // The raw name is used only when the raw directory gave one name per entry; libzip's name
        // must pass the checks too, since its form can differ, e.g. a NUL turned into a blank.
        const QByteArray name = raw.size() == count ? raw[i] : QByteArray(stored);
        const QString shown = printable(name);
        QString problem = entryNameProblem(name);
        if (problem.isEmpty())
            problem = entryNameProblem(QByteArray(stored));
        if (!problem.isEmpty())
            refuse(shown, problem);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Unix archives keep the file mode in the top 16 bits of the external attributes; a mode
        // of the symbolic-link type is refused.
        if (zip_file_get_external_attributes(za.get(), zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
            refuse(shown, QStringLiteral("a symbolic link"));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0)
            cannotOpen(zipPath, QString::fromUtf8(zip_strerror(za.get())));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            refuse(shown, QStringLiteral("encrypted"));
        QString key = QString::fromUtf8(stored);
        const bool folder = key.endsWith(QLatin1Char('/'));
        if (folder)
            key.chop(1);
        // A folder entry may repeat a folder already known, e.g. "a/" twice; a repeated file, or a
        // folder entry named like an earlier file, is refused.
        if (seen.contains(key) && !(folder && folders.contains(key)))
            refuse(shown, QStringLiteral("its name occurs twice in the archive"));
        seen.insert(key);
        for (qsizetype slash = key.indexOf(QLatin1Char('/')); slash > 0;
             slash = key.indexOf(QLatin1Char('/'), slash + 1))
            folders.insert(key.left(slash));
        if (folder) {
            folders.insert(key);
            continue; // its files bring it along
        }
        // Only methods libzip can decompress are accepted, so no entry fails midway for that
        // reason.
        if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
            refuse(shown, QStringLiteral("compressed by a method Ledgrove cannot read"));
        // An unknown size counts as 0, so the write loop refuses that entry as soon as it yields a
        // byte.
        const qint64 size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        declared += size;
        // The running total of declared sizes is checked entry by entry, so the message names the
        // entry that crosses the cap.
        if (size < 0 || declared > limit)
            throw tooBig(shown);
        items.append({zip_uint64_t(i), key, size});
    }
    // A file whose name is also the folder of other entries cannot be unpacked beside them.
    for (const Item& item : items)
        if (folders.contains(item.name))
            refuse(item.name, QStringLiteral("a file and a folder of the same name"));

    QStringList names;
    for (const Item& item : items)
        names << item.name;
    // Works from the file names alone and throws before anything is written if the archive is not
    // a backup.
    const QString root = booksRoot(names);

    const QDir target(targetFolder);
    QStringList written;
    qint64 total = 0;
    // The total is the declared size, at least 1 so an archive of empty files still has a range.
    progress.start(QStringLiteral("Unpacking the backup archive..."), qMax<qint64>(declared, 1));
    // Ends the progress before throwing, so each error path leaves it closed.
    auto stop = [&](const QString& text) {
        progress.end();
        throw LedgroveError(text);
    };
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (const Item& item : items) {
        // Strips the books' root so a folder zipped as itself unpacks straight into the target,
        // e.g. "X/Accounts.nx1" becomes "Accounts.nx1".
        const QString rel = item.name.mid(root.size());
        const QString path = target.filePath(rel);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            stop(QStringLiteral("Cannot create a folder for %1.").arg(native(path)));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            stop(QStringLiteral("Cannot write %1: %2").arg(native(path), out.errorString()));
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(zip_fopen_index(za.get(), item.index, 0), zip_fclose);
        if (!in)
            stop(QStringLiteral("Cannot read \"%1\" from the backup archive: %2")
                     .arg(item.name, QString::fromUtf8(zip_strerror(za.get()))));
        qint64 entryBytes = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                stop(QStringLiteral("Cannot read \"%1\" from the backup archive: %2")
                         .arg(item.name, QString::fromUtf8(zip_file_strerror(in.get()))));
            if (n == 0)
                break;
            entryBytes += n;
            total += n;
            // Both limits are checked on the bytes actually read, before they are written, so data
            // longer than its header says, or a total past the cap, stops without the excess
            // reaching disk.
            if (entryBytes > item.size)
                stop(QStringLiteral("The entry \"%1\" of the backup archive unpacks to more than the %2 bytes it "
                                    "declares. Nothing was restored.")
                         .arg(item.name)
                         .arg(item.size));
            if (total > limit)
                stop(tooBig(item.name).message());
            const QString fault = FileSystem::writeFaultFor(path, n);
            if (!fault.isEmpty())
                stop(QStringLiteral("Cannot write %1: %2").arg(native(path), fault));
            if (out.write(buffer.constData(), n) != n)
                stop(QStringLiteral("Cannot write %1: %2").arg(native(path), out.errorString()));
            if (!progress.update(total, qMax<qint64>(declared, 1)))
                stop(QStringLiteral("The restore was stopped. Nothing was restored."));
        }
        // An entry that ends early is refused like one that runs long: each must match its
        // declared size exactly.
        if (entryBytes != item.size)
            stop(QStringLiteral("The entry \"%1\" of the backup archive is shorter than it declares. Nothing was "
                                "restored.")
                     .arg(item.name));
        // Flushed and fsynced before the file counts as written, so each name in the returned list
        // has been synced as far as the system reports.
        if (!out.flush() || ::fsync(out.handle()) != 0)
            stop(QStringLiteral("Cannot write %1: %2").arg(native(path), FileSystem::systemReason(errno)));
        out.close();
        if (out.error() != QFileDevice::NoError)
            stop(QStringLiteral("Cannot write %1: %2").arg(native(path), out.errorString()));
        // Names are returned relative to the target, with the books' root removed.
        written.append(rel);
    }
    progress.end();
    return written;
}
