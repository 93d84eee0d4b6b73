// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString linkedFileProblem(const QString& path, const QString& kind,
                          const std::function<bool(const QByteArray&)>& isOurs) {
    const QFileInfo info(path);
    // A path that is no link passes unchecked, even a missing one, so the caller's own open must
    // handle that.
    if (!info.isSymLink())
        return {};
    const QString target = info.symLinkTarget();
    const QString shown = QDir::toNativeSeparators(target);
    // Both paths go in through one arg call, since a chained call would also replace a "%2" that
    // is part of the first path.
    const QString head = QStringLiteral("%1 は %2 へのリンクです。").arg(QDir::toNativeSeparators(path), shown);
    // exists() follows the link, so false here means a dangling target.
    if (!info.exists())
        return head + QStringLiteral("リンク先がないため、%1として読み書きしません").arg(kind);
    // Tested before the open, so a folder or device is never read.
    if (!info.isFile())
        return head + QStringLiteral("リンク先が通常のファイルでないため、%1として読み書きしません").arg(kind);
    QFile f(target);
    if (!f.open(QIODevice::ReadOnly))
        return head + QStringLiteral("リンク先を読めないため（%1）、%2として書き換えません").arg(f.errorString(), kind);
    // None of our files is near a megabyte: the first one decides.
    if (!isOurs(f.read(1 << 20)))
        return head + QStringLiteral("リンク先は%1ではないため、読み込まず、書き換えもしません").arg(kind);
    return {};
}
