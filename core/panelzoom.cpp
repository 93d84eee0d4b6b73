// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelzoom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

#include "linkedfile.h"

namespace {
constexpr char kKey[] = "zoom=";

// A few bytes hold the line; a larger file is not one of ours.
constexpr qint64 kMaxBytes = 4096;

// Looks for the key and not for a number, so a link to a file holding "zoom=abc" is still accepted
// and can be rewritten. The size test works because linkedFileProblem passes in up to 1 MiB, well
// above kMaxBytes.
bool readsAsZoom(const QByteArray& bytes) {
    if (bytes.size() > kMaxBytes || bytes.contains('\0'))
        return false;
    for (const QByteArray& line : bytes.split('\n'))
        if (line.trimmed().startsWith(kKey))
            return true;
    return false;
}

QString linkProblem(const QString& path) {
    return linkedFileProblem(path, QStringLiteral("拡大率のファイル"), readsAsZoom);
}
}  // namespace

QString panelZoomPath(const QString& settingsPath) {
    const QFileInfo settings(settingsPath);
    // completeBaseName keeps inner dots: "a.b.ini" becomes "a.b.zoom".
    return settings.dir().filePath(settings.completeBaseName() + QStringLiteral(".zoom"));
}

qreal readPanelZoom(const QString& path) {
    if (!linkProblem(path).isEmpty())
        return 1.0;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1.0;
    while (!f.atEnd() && f.pos() < kMaxBytes) {
        const QByteArray line = f.readLine(256).trimmed();
        if (!line.startsWith(kKey))
            continue;
        bool ok = false;
        // sizeof kKey counts the closing NUL, so 6 - 1 = 5 characters are skipped and "zoom=1.5"
        // leaves "1.5".
        const double z = line.mid(int(sizeof kKey) - 1).toDouble(&ok);
        return ok && std::isfinite(z) ? z : 1.0;
    }
    return 1.0;
}

bool writePanelZoom(const QString& path, qreal zoom, QString* why) {
    if (const QString link = linkProblem(path); !link.isEmpty()) {
        if (why)
            *why = link;
        return false;
    }
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        f.write(kKey + QByteArray::number(zoom) + '\n');
        // The result of write needs no test of its own: commit fails after a failed write and
        // leaves the old file in place.
        if (f.commit())
            return true;
    }
    if (why)
        *why = f.errorString();
    return false;
}
