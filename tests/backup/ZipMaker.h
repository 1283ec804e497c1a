#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Builds ZIP archives for the tests with libzip, including the hostile kinds
// a restore must refuse.
struct ZipItem {
    QByteArray name;
    QByteArray content;
    bool symlink = false;
};

// Writes the items as Deflate entries; names are stored as given.
void makeZip(const QString& path, const QList<ZipItem>& items);
// Adds the items to an existing archive (Deflate entries, names as given).
void addToZip(const QString& path, const QList<ZipItem>& items);
// Replaces `from` by `to` (same length) everywhere in the file: entry names in
// the local headers and the central directory.
void patchBytes(const QString& path, const QByteArray& from, const QByteArray& to);
// Makes the entry named `name` declare `size` uncompressed bytes in both headers.
void patchDeclaredSize(const QString& path, const QByteArray& name, quint32 size);
