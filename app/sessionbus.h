#pragma once
// The session bus at the start, on the desktops where Qt's accessibility bridge connects
// to it. With no bus address set, libdbus looks for a bus by forking the program to run
// "dbus-launch": a copy of the whole process, made while the start's threads work.

#include <QString>
#include <QStringList>

// True when no session bus can be found or started: no address is set, the runtime
// directory has no "bus" socket, and none of `launcherDirs` (which must not be empty)
// holds an executable "dbus-launch".
bool sessionBusUnreachable(const QString& address, const QString& runtimeDir, const QStringList& launcherDirs);

// Where no session bus can be found or started, sets the process's bus address to one
// that fails at once, for this program and what it starts alike. Call before any thread
// starts: it writes the environment. Does nothing on other platforms.
void skipUnreachableSessionBus();
