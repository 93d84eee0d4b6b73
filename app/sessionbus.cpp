// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessionbus.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#ifdef ZELMORA_HAVE_QTDBUS
#include <QDBusConnection>
#endif

namespace {

// The platforms whose accessibility bridge is AT-SPI over the session bus.
bool bridgeUsesSessionBus() {
    // The name is empty until the application object exists, and the answer would then be false.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

}  // namespace

bool sessionBusUnreachable(const QString& address, const QString& runtimeDir, const QStringList& launcherDirs) {
    if (!address.isEmpty())
        return false;
    // Only the presence of the socket is checked; nothing connects to it here.
    if (!runtimeDir.isEmpty() && QFileInfo::exists(QDir(runtimeDir).filePath(QStringLiteral("bus"))))
        return false;
    return QStandardPaths::findExecutable(QStringLiteral("dbus-launch"), launcherDirs).isEmpty();
}

void skipUnreachableSessionBus() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // libdbus runs the launcher from its own folder first, then from the search path.
    QStringList dirs = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Added after the search path, these also keep the list from being empty when PATH is unset,
    // as findExecutable() would then search on its own.
    dirs << QStringLiteral("/usr/bin") << QStringLiteral("/bin");
    if (sessionBusUnreachable(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("XDG_RUNTIME_DIR"),
                              dirs))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
#endif
}

void prepareSessionBus() {
#ifdef ZELMORA_HAVE_QTDBUS
    // The returned connection can be dropped, because Qt keeps the shared one open for later
    // callers.
    if (bridgeUsesSessionBus())
        QDBusConnection::sessionBus();
#endif
}

std::function<void()> beginSessionBusWorkaround() {
    // Runs at once, since the address must be in the environment before the returned function
    // opens the connection.
    skipUnreachableSessionBus();
    return prepareSessionBus;
}
