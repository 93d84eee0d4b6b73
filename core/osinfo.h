// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The operating system's name as the host library reports it ("Windows Vista" on that
// system turns announcements and speech off; elsewhere the real product name).
QString GetOsInfo();

// The executable's base name (file name without folder and extension), "zelmora" before
// the application object exists.
QString programBaseName();
