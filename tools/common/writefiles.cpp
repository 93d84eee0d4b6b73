// SPDX-License-Identifier: GPL-3.0-or-later
#include "writefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

// Writes tool output so that a set of files changes together or not at all. writeAllOrNothing
// first prepares every file as an uncommitted QSaveFile, filled by writeAll, and remembers what
// each target held. Only then does it commit them in order, and a failed commit undoes those
// before it.
QString writeAll(QFileDevice& f, const QByteArray& data) {
    // Each pass goes on where the last one stopped; empty data needs no pass and succeeds.
    for (qint64 done = 0; done < data.size();) {
        const qint64 n = f.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            const QString cause = f.error() != QFileDevice::NoError ? f.errorString() : QString();
            return QStringLiteral("%1 バイト中 %2 バイトを書いたところで書き込みに失敗しました%3")
                .arg(data.size())
                .arg(done)
                .arg(cause.isEmpty() ? QString() : QStringLiteral(": ") + cause);
        }
        done += n;
    }
    return {};
}

QString writeAllOrNothing(const std::vector<std::pair<QString, QByteArray>>& files) {
    struct Old {
        bool existed = false;
        QByteArray content;
    };
    // old, saves and files share one index, which the undo step below depends on.
    std::vector<Old> old(files.size());
    std::vector<std::unique_ptr<QSaveFile>> saves;
    for (size_t k = 0; k < files.size(); ++k) {
        const QString& path = files[k].first;
        // The save renames a new file over the target: over a device or a FIFO that would
        // replace it rather than write to it. A symlink is followed to what it names.
        const QFileInfo target(path);
        if (target.exists() && !target.isFile())
            return QStringLiteral("%1: 通常のファイルではありません。ファイルに書き出してください").arg(path);
        if (target.exists()) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return QStringLiteral("%1: %2").arg(path, f.errorString());
            // Read before any commit, while the target still has its former content.
            old[k] = {true, f.readAll()};
        }
        // Unbuffered, so that nothing is left for commit() to flush (a failed flush there
        // goes unnoticed).
        auto save = std::make_unique<QSaveFile>(path);
        if (!save->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return QStringLiteral("%1: %2").arg(path, save->errorString());
        const QString failure = writeAll(*save, files[k].second);
        // Returning here or above changes no target: a QSaveFile destroyed without commit()
        // discards its temporary file.
        if (!failure.isEmpty())
            return QStringLiteral("%1: %2").arg(path, failure);
        saves.push_back(std::move(save));
    }
    for (size_t k = 0; k < saves.size(); ++k) {
        if (saves[k]->commit())
            continue;
        // The cause is taken down first, and any trouble while undoing is added on lines of its
        // own.
        QString problem = QStringLiteral("%1: %2").arg(files[k].first, saves[k]->errorString());
        // When the third file fails (k = 2), files 0 and 1 have been replaced and are undone;
        // later ones were never committed.
        for (size_t j = 0; j < k; ++j) {
            const QString& path = files[j].first;
            if (!old[j].existed) {
                QFile::remove(path);
                continue;
            }
            QSaveFile back(path);
            // A failure here is noted and the loop goes on, so the remaining files still get their
            // content back.
            if (!back.open(QIODevice::WriteOnly) || back.write(old[j].content) != old[j].content.size() ||
                !back.commit())
                problem += QStringLiteral("\n%1: 元のファイルを戻せませんでした: %2").arg(path, back.errorString());
        }
        return problem;
    }
    return {};
}
