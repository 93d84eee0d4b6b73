// SPDX-License-Identifier: GPL-3.0-or-later
#include "gtfsfeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <vector>
#include <zip.h>

namespace {

// Folders deeper than this below the feed's top are not searched for its files.
constexpr int MaxFeedDepth = 2;

QString sizeText(qint64 bytes) {
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(bytes / (1024 * 1024)) : QStringLiteral("%1 バイト").arg(bytes);
}

// One file of the feed's tree: its folder (relative, "/" separated, "" at the top) and name.
struct Entry {
    QString folder;
    QString name;
    qint64 index = -1;  // archive entry, or -1 for a file on disk
};

int depthOf(const QString& folder) { return folder.isEmpty() ? 0 : static_cast<int>(folder.count(QLatin1Char('/'))) + 1; }

// The folder whose files make the feed: the shallowest that holds stops.txt.
bool feedFolder(const std::vector<Entry>& entries, const QString& source, QString& folder, QString& error) {
    QStringList found;
    int best = MaxFeedDepth + 1;
    for (const Entry& e : entries) {
        if (e.name.compare(u"stops.txt", Qt::CaseInsensitive) != 0 ||
            e.folder.startsWith(u"__MACOSX", Qt::CaseInsensitive))
            continue;
        const int d = depthOf(e.folder);
        if (d < best) {
            best = d;
            found.clear();
        }
        if (d == best)
            found << e.folder;
    }
    if (found.isEmpty()) {
        error = QStringLiteral("%1: stops.txt がありません（GTFS のフィードではないか、%2 階層より深いフォルダーにあります）")
                    .arg(source)
                    .arg(MaxFeedDepth);
        return false;
    }
    // An archive may hold one name twice in one folder: which is the feed's cannot be told.
    for (const QString& f : found)
        if (found.count(f) > 1) {
            error = QStringLiteral("%1: stops.txt が同じフォルダー（%2/）に 2 つ以上あります。アーカイブの中で名前が重複しています")
                        .arg(source, f);
            return false;
        }
    if (found.size() > 1) {
        for (QString& f : found)
            f += QLatin1Char('/');
        error = QStringLiteral("%1: stops.txt が複数のフォルダーにあります（%2）。フィードを 1 つずつ指定してください")
                    .arg(source, found.join(QStringLiteral(", ")));
        return false;
    }
    folder = found.first();
    return true;
}

// The entries of the feed folder that are among the wanted names, by lower-case name.
bool pickEntries(const std::vector<Entry>& entries, const QString& folder, const QStringList& names,
                 const QString& source, std::map<QString, const Entry*>& picked, QString& error) {
    for (const Entry& e : entries) {
        if (e.folder != folder)
            continue;
        const QString lower = e.name.toLower();
        if (!names.contains(lower))
            continue;
        if (picked.count(lower)) {
            if (picked[lower]->name == e.name)
                error = QStringLiteral("%1: %2 が同じフォルダー（%3/）に 2 つ以上あります。アーカイブの中で名前が重複しています")
                            .arg(source, e.name, folder);
            else
                error = QStringLiteral("%1: %2 が名前の大文字・小文字違いで 2 つあります（%3 と %4）")
                            .arg(source, lower, picked[lower]->name, e.name);
            return false;
        }
        picked[lower] = &e;
    }
    return true;
}

QString tooLarge(const QString& source, const QString& name, qint64 max) {
    return QStringLiteral("%1: %2 が大きすぎます（%3 まで）").arg(source, name, sizeText(max));
}

struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

}  // namespace

FeedFiles readFeedArchive(const QByteArray& archive, const QString& source, const QStringList& names,
                          qint64 maxFileBytes) {
    FeedFiles out;
    out.source = source;
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* src = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &zerr);
    std::unique_ptr<zip_t, ArchiveCloser> zip;
    if (src) {
        zip.reset(zip_open_from_source(src, ZIP_RDONLY, &zerr));
        if (!zip)
            zip_source_free(src);
    }
    if (!zip) {
        out.error = QStringLiteral("%1: zip として読めません（%2）").arg(source, QString::fromUtf8(zip_error_strerror(&zerr)));
        zip_error_fini(&zerr);
        return out;
    }
    zip_error_fini(&zerr);

    std::vector<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        // Some Windows tools write "\" between folders.
        QString path = QString::fromUtf8(raw).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.endsWith(QLatin1Char('/')))
            continue;  // a folder
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        entries.push_back({slash < 0 ? QString() : path.left(slash), path.mid(slash + 1), i});
    }
    QString folder;
    if (!feedFolder(entries, source, folder, out.error))
        return out;
    std::map<QString, const Entry*> picked;
    if (!pickEntries(entries, folder, names, source, picked, out.error))
        return out;
    for (const auto& [lower, e] : picked) {
        const QString shown = folder.isEmpty() ? e->name : folder + QLatin1Char('/') + e->name;
        zip_file_t* f = zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(e->index), 0);
        if (!f) {
            out.error = QStringLiteral("%1: %2 を開けません（%3）")
                            .arg(source, shown, QString::fromUtf8(zip_strerror(zip.get())));
            return out;
        }
        // The declared size is not trusted: the read stops past the limit whatever it says.
        QByteArray data;
        char buf[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(f, buf, sizeof buf);
            if (n < 0) {
                out.error = QStringLiteral("%1: %2 が壊れています（%3）")
                                .arg(source, shown, QString::fromUtf8(zip_file_strerror(f)));
                zip_fclose(f);
                return out;
            }
            if (n == 0)
                break;
            if (data.size() + n > maxFileBytes) {
                zip_fclose(f);
                out.error = tooLarge(source, shown, maxFileBytes);
                return out;
            }
            data.append(buf, static_cast<qsizetype>(n));
        }
        zip_fclose(f);
        out.files[lower] = data;
    }
    return out;
}

FeedFiles readFeed(const QString& path, const QStringList& names, qint64 maxFileBytes) {
    const QFileInfo info(path);
    if (info.isFile() && path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        QFile f(path);
        FeedFiles out;
        out.source = path;
        if (!f.open(QIODevice::ReadOnly)) {
            out.error = QStringLiteral("%1: %2").arg(path, f.errorString());
            return out;
        }
        if (f.size() > maxFileBytes) {
            out.error = QStringLiteral("%1: 大きすぎます（%2 まで）").arg(path, sizeText(maxFileBytes));
            return out;
        }
        const QByteArray archive = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            out.error = QStringLiteral("%1: %2").arg(path, f.errorString());
            return out;
        }
        return readFeedArchive(archive, path, names, maxFileBytes);
    }

    FeedFiles out;
    out.source = path;
    if (!info.isDir()) {
        out.error = info.exists() ? QStringLiteral("%1: フォルダーでも .zip ファイルでもありません").arg(path)
                                  : QStringLiteral("%1: ありません").arg(path);
        return out;
    }
    std::vector<Entry> entries;
    std::vector<QString> folders{QString()};
    for (size_t k = 0; k < folders.size(); ++k) {
        const QString rel = folders[k];
        const QDir dir(rel.isEmpty() ? path : path + QLatin1Char('/') + rel);
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (fi.isDir()) {
                if (depthOf(rel) < MaxFeedDepth && !fi.isSymLink())
                    folders.push_back(rel.isEmpty() ? fi.fileName() : rel + QLatin1Char('/') + fi.fileName());
            } else {
                entries.push_back({rel, fi.fileName(), -1});
            }
        }
    }
    QString folder;
    if (!feedFolder(entries, path, folder, out.error))
        return out;
    std::map<QString, const Entry*> picked;
    if (!pickEntries(entries, folder, names, path, picked, out.error))
        return out;
    for (const auto& [lower, e] : picked) {
        const QString file = QDir(path).filePath(folder.isEmpty() ? e->name : folder + QLatin1Char('/') + e->name);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            out.error = QStringLiteral("%1: %2").arg(file, f.errorString());
            return out;
        }
        if (f.size() > maxFileBytes) {
            out.error = tooLarge(path, e->name, maxFileBytes);
            return out;
        }
        out.files[lower] = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            out.error = QStringLiteral("%1: %2").arg(file, f.errorString());
            return out;
        }
    }
    return out;
}
