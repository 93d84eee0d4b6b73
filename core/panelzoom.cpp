// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelzoom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace {
constexpr char kKey[] = "zoom=";
}

QString panelZoomPath(const QString& settingsPath) {
    const QFileInfo settings(settingsPath);
    return settings.dir().filePath(settings.completeBaseName() + QStringLiteral(".zoom"));
}

qreal readPanelZoom(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1.0;
    // A few bytes hold the line; a larger file is not one of ours.
    while (!f.atEnd() && f.pos() < 4096) {
        const QByteArray line = f.readLine(256).trimmed();
        if (!line.startsWith(kKey))
            continue;
        bool ok = false;
        const double z = line.mid(int(sizeof kKey) - 1).toDouble(&ok);
        return ok && std::isfinite(z) ? z : 1.0;
    }
    return 1.0;
}

bool writePanelZoom(const QString& path, qreal zoom) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    f.write(kKey + QByteArray::number(zoom) + '\n');
    return f.commit();
}
