// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of the property list "上記プラグインのプロパティ：" for a plugin description.

#include <QStringList>

#include "plugin.h"

// Six lines, or ten when CanBarcode is 1; numbers in plain decimal, a minus sign when
// negative, "～" the full-width tilde.
QStringList plgPropertyLines(const PlgInfo& info);
