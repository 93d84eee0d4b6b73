// SPDX-License-Identifier: GPL-3.0-or-later
#include "gtfsfeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>
#include <zip.h>

namespace {

// Folders deeper than this below the feed's top are not searched for its files.
constexpr int MaxFeedDepth = 2;

// Whole megabytes by integer division, so the figure rounds down: 1.5 MB prints as 1 MB, and
// anything under 1048576 bytes is given in bytes.
QString sizeText(qint64 bytes) {
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(bytes / (1024 * 1024)) : QStringLiteral("%1 バイト").arg(bytes);
}

// One file of the feed's tree: its folder (relative, "/" separated, "" at the top) and name.
struct Entry {
    QString folder;
    QString name;
    qint64 index = -1;  // archive entry, or -1 for a file on disk
};

// Counts the levels of a relative folder: "" gives 0, "feed" gives 1, "feed/data" gives 2.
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
        // A shallower folder throws out what was found before it, and one of equal depth joins it,
        // so the order of the entries does not matter. With feed/stops.txt first and stops.txt
        // second, best drops from 1 to 0 and found ends as the top folder alone.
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
    // Repeats of one folder have returned above, so these are different folders at the same depth.
    // The top cannot be among them, being the one folder of depth 0, so no name here is empty.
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
        // An exact comparison, case included: the folder is spelled as feedFolder took it from one
        // of these entries. Files in its subfolders do not count.
        if (e.folder != folder)
            continue;
        const QString lower = e.name.toLower();
        if (!names.contains(lower))
            continue;
        // Names are keyed in lower case, so Stops.txt and stops.txt collide here. Identical
        // spelling means a repeated entry, different spelling a clash of case; each gets its own
        // message, and neither file is chosen over the other.
        if (picked.count(lower)) {
            if (picked[lower]->name == e.name)
                error = QStringLiteral("%1: %2 が同じフォルダー（%3/）に 2 つ以上あります。アーカイブの中で名前が重複しています")
                            .arg(source, e.name, folder);
            else
                error = QStringLiteral("%1: %2 が名前の大文字・小文字違いで 2 つあります（%3 と %4）")
                            .arg(source, lower, picked[lower]->name, e.name);
            return false;
        }
        // Points into entries, so that vector must stay alive and must not grow while picked is in
        // use.
        picked[lower] = &e;
    }
    return true;
}

// All three texts go in by one arg() call, so a "%1" inside a file name is not taken for a
// placeholder.
QString tooLarge(const QString& source, const QString& name, qint64 max) {
    return QStringLiteral("%1: %2 が大きすぎます（%3 まで）").arg(source, name, sizeText(max));
}

QString totalTooLarge(const QString& source, qint64 max) {
    return QStringLiteral("%1: 読み込むファイルが合計で大きすぎます（フィード全体で %2 まで）").arg(source, sizeText(max));
}

// Closes the archive without writing anything back. A unique_ptr does not call its deleter for
// null, so a failed open needs no test here.
struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Bytes from memory.
class MemorySource : public ByteSource {
public:
    // QByteArray shares its data, so this copies no file contents yet keeps them alive for as long
    // as the source is.
    explicit MemorySource(const QByteArray& bytes) : m_bytes(bytes) {}
    qint64 read(char* to, qint64 max) override {
        // Gives 0 once everything is read, which is the end mark ByteSource asks for: 10 bytes
        // read by fours come as 4, 4, 2, 0. A negative max would break the memcpy; LimitedSource
        // passes on positive ones.
        const qint64 n = std::min<qint64>(max, m_bytes.size() - m_at);
        std::memcpy(to, m_bytes.constData() + m_at, static_cast<size_t>(n));
        m_at += n;
        return n;
    }
    QString error() const override { return {}; }
    std::optional<qint64> left() const override { return m_bytes.size() - m_at; }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

}  // namespace

// Where the files that are not held in memory come from.
class FeedStore {
public:
    virtual ~FeedStore() = default;
    // Names are the lower-case keys. Ask this before size(), shown() or open(): both stores look
    // the name up with at(), which throws for a name they lack.
    virtual bool has(const QString& name) const = 0;
    // The size the file has or says it has; nullopt when unknown.
    virtual std::optional<qint64> size(const QString& name) const = 0;
    virtual QString shown(const QString& name) const = 0;  // for messages
    // On failure gives nullptr and sets error; on success error is left as it was.
    virtual std::unique_ptr<ByteSource> open(const QString& name, QString& error) = 0;
};

namespace {

class FolderStore : public FeedStore {
public:
    std::map<QString, QString> paths;  // by lower-case name

    bool has(const QString& name) const override { return paths.count(name) > 0; }
    // Asked of the disk at each call, so the answer at opening may differ from the one checkSizes
    // saw.
    std::optional<qint64> size(const QString& name) const override { return QFileInfo(paths.at(name)).size(); }
    QString shown(const QString& name) const override { return QFileInfo(paths.at(name)).fileName(); }
    std::unique_ptr<ByteSource> open(const QString& name, QString& error) override {
        class FileSource : public ByteSource {
        public:
            explicit FileSource(const QString& path) : m_file(path) {}
            bool open() { return m_file.open(QIODevice::ReadOnly); }
            // QFile::read has the same convention as ByteSource: 0 at the end, -1 on an error.
            qint64 read(char* to, qint64 max) override { return m_file.read(to, max); }
            QString error() const override { return QStringLiteral("%1: %2").arg(m_file.fileName(), m_file.errorString()); }

        private:
            QFile m_file;
        };
        auto f = std::make_unique<FileSource>(paths.at(name));
        if (!f->open()) {
            error = f->error();
            return nullptr;
        }
        return f;
    }
};

// The store must be owned by a shared_ptr before open() is called, since each entry source takes a
// share of it through shared_from_this().
class ArchiveStore : public FeedStore, public std::enable_shared_from_this<ArchiveStore> {
public:
    QString source;
    // libzip reads straight from these bytes without owning them, so they must outlast zip.
    // Members are destroyed in reverse order: keep this one declared before zip, and do not change
    // it while the archive is open.
    QByteArray image;  // the archive when it is held in memory
    std::unique_ptr<zip_t, ArchiveCloser> zip;
    struct Item {
        zip_uint64_t index = 0;
        QString shown;
        // What the archive claims, not what unpacking gives; empty when it states no size.
        std::optional<qint64> declared;
    };
    std::map<QString, Item> items;  // by lower-case name

    bool has(const QString& name) const override { return items.count(name) > 0; }
    std::optional<qint64> size(const QString& name) const override { return items.at(name).declared; }
    QString shown(const QString& name) const override { return items.at(name).shown; }
    std::unique_ptr<ByteSource> open(const QString& name, QString& error) override {
        class EntrySource : public ByteSource {
        public:
            // Takes over f and closes it in the destructor.
            EntrySource(std::shared_ptr<ArchiveStore> store, zip_file_t* f, const QString& shown)
                : m_store(std::move(store)), m_file(f), m_shown(shown) {}
            // Runs before m_store gives up its share, so the entry is closed while its archive is
            // still open.
            ~EntrySource() override { zip_fclose(m_file); }
            qint64 read(char* to, qint64 max) override {
                const zip_int64_t n = zip_fread(m_file, to, static_cast<zip_uint64_t>(max));
                if (n < 0)
                    m_error = QStringLiteral("%1: %2 が壊れています（%3）")
                                  .arg(m_store->source, m_shown, QString::fromUtf8(zip_file_strerror(m_file)));
                return n;
            }
            QString error() const override { return m_error; }

        private:
            std::shared_ptr<ArchiveStore> m_store;  // the archive stays open while the entry is read
            zip_file_t* m_file;
            QString m_shown;
            QString m_error;
        };
        const Item& item = items.at(name);
        // Opened by index, because the name kept for messages may differ from the stored one:
        // backslashes have been turned into slashes and the encoding may have been guessed.
        zip_file_t* f = zip_fopen_index(zip.get(), item.index, 0);
        if (!f) {
            error = QStringLiteral("%1: %2 を開けません（%3）").arg(source, item.shown, QString::fromUtf8(zip_strerror(zip.get())));
            return nullptr;
        }
        return std::make_unique<EntrySource>(shared_from_this(), f, item.shown);
    }
};

// Counts what a file gives against the limits and cuts it off past them, whatever its
// size said.
class LimitedSource : public ByteSource {
public:
    // The tally is held by reference and must outlive this source; the limits are copied.
    LimitedSource(std::unique_ptr<ByteSource> inner, const QString& name, const QString& source, const QString& shown,
                  const FeedLimits& limits, FeedTally& tally)
        : m_inner(std::move(inner)), m_name(name), m_source(source), m_shown(shown), m_limits(limits), m_tally(tally) {}
    // An error is final: once one is set, each later call gives -1 without touching the inner
    // source.
    qint64 read(char* to, qint64 max) override {
        if (!m_error.isEmpty())
            return -1;
        // One byte past the limit is enough to know the file is over it.
        max = std::min<qint64>(max, m_limits.fileBytes + 1 - m_read);
        // With a limit of 100 and 96 bytes read, a request for 64 is cut to 5. If all 5 come, the
        // count is 101 and the file is refused; a file of exactly 100 gives 4, then 0, and ends
        // normally.
        const qint64 n = max > 0 ? m_inner->read(to, max) : 0;
        if (n < 0) {
            m_error = m_inner->error();
            return -1;
        }
        m_read += n;
        qint64& counted = m_tally.bytes[m_name];
        // The tally keeps the furthest point reached in each file, so a second reading adds
        // nothing until it passes the first. With 300 counted and 200 read this time, it stays
        // 300.
        counted = std::max(counted, m_read);
        if (m_read > m_limits.fileBytes)
            m_error = tooLarge(m_source, m_shown, m_limits.fileBytes);
        else if (m_tally.total() > m_limits.totalBytes)
            m_error = totalTooLarge(m_source, m_limits.totalBytes);
        // Bytes that cross a limit are already in the buffer, but the caller is told -1 and so
        // must not use them.
        return m_error.isEmpty() ? n : -1;
    }
    QString error() const override { return m_error; }
    std::optional<qint64> left() const override {
        const std::optional<qint64> inner = m_inner->left();
        if (!inner)
            return std::nullopt;
        // Includes the one extra byte that read() may ask for. After a cut-off m_read is fileBytes
        // + 1, which leaves 0.
        return std::min<qint64>(*inner, std::max<qint64>(m_limits.fileBytes + 1 - m_read, 0));
    }

private:
    std::unique_ptr<ByteSource> m_inner;
    QString m_name, m_source, m_shown;
    FeedLimits m_limits;
    FeedTally& m_tally;
    qint64 m_read = 0;
    QString m_error;
};

// The sizes the store's files have or declare, against the limits, before anything is read.
QString checkSizes(const FeedStore& store, const QString& source, const QStringList& names, const FeedLimits& limits) {
    qint64 total = 0;
    for (const QString& n : names) {
        if (!store.has(n))
            continue;
        // An unknown size is passed over here; LimitedSource still counts the bytes when the file
        // is read.
        const std::optional<qint64> size = store.size(n);
        if (!size)
            continue;
        // Tested before the size is added, so a huge declared size returns here instead of
        // overflowing the sum.
        if (*size > limits.fileBytes)
            return tooLarge(source, store.shown(n), limits.fileBytes);
        total += *size;
    }
    // An empty text means within the limits. Under the default limits three files of 400 MB each
    // pass the test for one file, but their 1200 MB together are refused.
    return total > limits.totalBytes ? totalTooLarge(source, limits.totalBytes) : QString();
}

// The archive's entries, the feed's among them.
FeedFiles openArchive(std::shared_ptr<ArchiveStore> store, const QString& source, const QStringList& names,
                      const FeedLimits& limits) {
    FeedFiles out;
    out.source = source;
    out.limits = limits;
    std::vector<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(store->zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // libzip hands the name back as UTF-8, guessing its encoding where the archive does not
        // state it. An entry whose name cannot be had is skipped.
        const char* raw = zip_get_name(store->zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        // Some Windows tools write "\" between folders.
        QString path = QString::fromUtf8(raw).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Tested after the backslashes are replaced, so a folder written as "feed\" is recognised
        // too.
        if (path.endsWith(QLatin1Char('/')))
            continue;  // a folder
        // For "feed/stops.txt" the slash is at 4, giving "feed" and "stops.txt". With no slash it
        // is -1, and mid(0) takes the whole path as the name.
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
        ArchiveStore::Item item;
        item.index = static_cast<zip_uint64_t>(e->index);
        item.shown = folder.isEmpty() ? e->name : folder + QLatin1Char('/') + e->name;
        zip_stat_t st;
        zip_stat_init(&st);
        // The size field means something only when its valid bit is set. A value beyond qint64 is
        // clamped to the largest one, since a plain cast would turn it negative and let it pass
        // the limit tests.
        if (zip_stat_index(store->zip.get(), item.index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            item.declared = st.size > zip_uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                     : qint64(st.size);
        store->items[lower] = item;
    }
    // Must come before the store is moved away. The store is handed over even when a limit is
    // exceeded, so callers have to look at ok() and not at whether store is set.
    out.error = checkSizes(*store, source, names, limits);
    out.store = std::move(store);
    return out;
}

}  // namespace

qint64 FeedTally::total() const {
    qint64 sum = 0;
    for (const auto& [name, n] : bytes)
        sum += n;
    return sum;
}

// True for a file that open() may still refuse for its size.
bool FeedFiles::has(const QString& name) const {
    return files.count(name) > 0 || (store && store->has(name));
}

std::unique_ptr<ByteSource> FeedFiles::open(const QString& name, FeedTally& tally, QString& error) const {
    std::unique_ptr<ByteSource> inner;
    QString shown = name;
    std::optional<qint64> size;
    // A file held in memory takes precedence over one of the same name in the store.
    const auto held = files.find(name);
    if (held != files.end()) {
        inner = std::make_unique<MemorySource>(held->second);
        size = held->second.size();
    } else if (store && store->has(name)) {
        shown = store->shown(name);
        size = store->size(name);
    } else {
        error = QStringLiteral("%1: %2 がありません").arg(source, name);
        return nullptr;
    }
    // Refused at once when its size says it is over a limit.
    if (size && *size > limits.fileBytes) {
        error = tooLarge(source, shown, limits.fileBytes);
        return nullptr;
    }
    if (size) {
        const auto counted = tally.bytes.find(name);
        // What this file has already counted is taken out before its size is added, so reading it
        // again is not charged twice. With a limit of 1000, 300 counted for this file and 600 for
        // another, reopening it gives 900 - 300 + 300 = 900 and passes; without the subtraction
        // 1200 would be refused.
        if (tally.total() - (counted == tally.bytes.end() ? 0 : counted->second) + *size > limits.totalBytes) {
            error = totalTooLarge(source, limits.totalBytes);
            return nullptr;
        }
    }
    if (!inner) {
        // Reached only after the size tests, so a refused file is not opened at all.
        inner = store->open(name, error);
        if (!inner)
            return nullptr;
    }
    // The tally is keyed by the lower-case name, while messages use the name as the feed spells
    // it.
    return std::make_unique<LimitedSource>(std::move(inner), name, source, shown, limits, tally);
}

FeedFiles readFeedArchive(const QByteArray& archive, const QString& source, const QStringList& names,
                          const FeedLimits& limits) {
    auto store = std::make_shared<ArchiveStore>();
    store->source = source;
    store->image = archive;
    zip_error_t zerr;
    zip_error_init(&zerr);
    // Must point at store->image, not at the caller's array, as the entries are unpacked from it
    // later. The 0 tells libzip not to free the buffer.
    zip_source_t* src = zip_source_buffer_create(store->image.constData(), static_cast<zip_uint64_t>(store->image.size()), 0, &zerr);
    if (src) {
        // On success the archive takes over src; on failure it still belongs to the caller, hence
        // the free below.
        store->zip.reset(zip_open_from_source(src, ZIP_RDONLY, &zerr));
        if (!store->zip)
            zip_source_free(src);
    }
    // Covers both failures, of the buffer source and of the opening, as each leaves its reason in
    // zerr.
    if (!store->zip) {
        FeedFiles out;
        out.source = source;
        out.error = QStringLiteral("%1: zip として読めません（%2）").arg(source, QString::fromUtf8(zip_error_strerror(&zerr)));
        zip_error_fini(&zerr);
        return out;
    }
    zip_error_fini(&zerr);
    return openArchive(std::move(store), source, names, limits);
}

FeedFiles readFeed(const QString& path, const QStringList& names, const FeedLimits& limits) {
    const QFileInfo info(path);
    FeedFiles out;
    out.source = path;
    out.limits = limits;
    // A folder whose name ends in .zip is no file and goes on to be read as a folder.
    if (info.isFile() && path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        QFile f(path);
        // Opening with QFile first gives the system's own reason when the file cannot be read.
        if (!f.open(QIODevice::ReadOnly)) {
            out.error = QStringLiteral("%1: %2").arg(path, f.errorString());
            return out;
        }
        // The archive's packed size is held to the limit for one file; the unpacked sizes are
        // checked in openArchive.
        if (f.size() > limits.fileBytes) {
            out.error = QStringLiteral("%1: 大きすぎます（%2 まで）").arg(path, sizeText(limits.fileBytes));
            return out;
        }
        f.close();
        // The archive is read from the file as its entries are, never whole into memory.
        auto store = std::make_shared<ArchiveStore>();
        store->source = path;
        int code = 0;
        // This form of opening reports a bare code, which has to be wrapped in a zip_error_t to
        // get its text.
        store->zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
        if (!store->zip) {
            zip_error_t zerr;
            zip_error_init_with_code(&zerr, code);
            out.error = QStringLiteral("%1: zip として読めません（%2）").arg(path, QString::fromUtf8(zip_error_strerror(&zerr)));
            zip_error_fini(&zerr);
            return out;
        }
        return openArchive(std::move(store), path, names, limits);
    }

    if (!info.isDir()) {
        out.error = info.exists() ? QStringLiteral("%1: フォルダーでも .zip ファイルでもありません").arg(path)
                                  : QStringLiteral("%1: ありません").arg(path);
        return out;
    }
    std::vector<Entry> entries;
    std::vector<QString> folders{QString()};
    // The list grows while it is walked, level by level, so it is indexed: push_back may
    // invalidate iterators.
    for (size_t k = 0; k < folders.size(); ++k) {
        // A copy, not a reference, since the push_back below may move the strings.
        const QString rel = folders[k];
        const QDir dir(rel.isEmpty() ? path : path + QLatin1Char('/') + rel);
        // Sorted by name, so the order of folders in a message does not depend on the file system.
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (fi.isDir()) {
                // From a folder at depth 1 its subfolders at depth 2 are still added; from depth 2
                // nothing is. Linked folders are passed over: a link to a sibling feed would list
                // its stops.txt a second time and make the choice ambiguous.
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
    auto store = std::make_shared<FolderStore>();
    // The full path is built from the spelling found on disk, since the lower-case key may not
    // open on a case-sensitive file system.
    for (const auto& [lower, e] : picked)
        store->paths[lower] = QDir(path).filePath(folder.isEmpty() ? e->name : folder + QLatin1Char('/') + e->name);
    out.error = checkSizes(*store, path, names, limits);
    out.store = std::move(store);
    return out;
}
