// SPDX-License-Identifier: GPL-3.0-or-later
#include "controlname.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {
// USER is asked first, USERNAME only when it is unset or empty; with neither set the name is empty
// and the key rests on the path alone.
QString userName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");  // Windows
    return user;
}
}  // namespace

QString instanceKey(const QString& settingsFolder) {
    QDir dir(settingsFolder);
    // Links are resolved, so two paths to one folder give one key; the result is empty for a
    // folder that does not exist.
    QString path = dir.canonicalPath();
    if (path.isEmpty())
        path = QDir::cleanPath(dir.absolutePath());
#ifdef Q_OS_WIN
    path = path.toLower();  // one folder, however its name is written
#endif
    const QByteArray key = (userName() + QLatin1Char('\n') + path).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

QString controlServerName(const QString& settingsFolder) {
    // Always 40 characters, 16 of prefix and 24 of key, however long the folder's path is.
    const QString name = QStringLiteral("zelmora-control-") + instanceKey(settingsFolder);
#ifndef Q_OS_WIN
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
#endif
    return name;
}
