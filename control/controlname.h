// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names of the program's local sockets, per user and settings folder, so that two
// users or two settings folders never share one and a second program, or zelmora-ctl
// beside the program, finds the first's.

#include <QString>

// The user and the settings folder, hashed: 24 hex digits.
QString instanceKey(const QString& settingsFolder);

// The control socket's name: on Unix a path in $XDG_RUNTIME_DIR where that is set and is
// a folder (a folder only the user may enter), otherwise a bare name, which Qt puts in the
// temporary folder (on Windows: the name of a named pipe).
QString controlServerName(const QString& settingsFolder);
