// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session bus at the start, on the desktops where Qt's accessibility bridge connects
// to it. With no bus address set, libdbus looks for a bus by forking the program to run
// "dbus-launch": a copy of the whole process, made while the start's threads work.
// The start's workaround, beginSessionBusWorkaround(), does two things: where no bus can
// be found or started, it makes looking for one fail at once; and it opens the bridge's
// connection early, on the sound module's loading thread before the module loads.

#include <QString>
#include <QStringList>
#include <functional>

// True when no session bus can be found or started: no address is set, the runtime
// directory has no "bus" socket, and none of `launcherDirs` (which must not be empty)
// holds an executable "dbus-launch".
bool sessionBusUnreachable(const QString& address, const QString& runtimeDir, const QStringList& launcherDirs);

// Where no session bus can be found or started, sets the process's bus address to one
// that fails at once, for this program and what it starts alike. Call before any thread
// starts: it writes the environment. Does nothing on other platforms.
void skipUnreachableSessionBus();

// On the desktops whose accessibility bridge talks D-Bus, opens the session bus
// connection the bridge asks for at the first accessible event (the console's first
// caption); without a running bus that means starting and waiting for dbus-launch, where
// it can be started at all. Safe on any thread once the application object exists; on
// other platforms it does nothing.
void prepareSessionBus();

// The workaround: skipUnreachableSessionBus() now, and prepareSessionBus returned for the
// sound module's loading, which runs it before the module loads. Call before any thread
// starts.
std::function<void()> beginSessionBusWorkaround();
