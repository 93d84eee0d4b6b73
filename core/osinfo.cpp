// SPDX-License-Identifier: GPL-3.0-or-later
#include "osinfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

QString GetOsInfo() {
    return QSysInfo::prettyProductName();
}

QString programBaseName() {
    const QString path = QCoreApplication::applicationFilePath();
    // completeBaseName cuts just the last suffix: "fare.v2.exe" gives "fare.v2". An empty path
    // means no application object yet.
    return path.isEmpty() ? QStringLiteral("zelmora") : QFileInfo(path).completeBaseName();
}
