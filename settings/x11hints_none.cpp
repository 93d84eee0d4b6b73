// SPDX-License-Identifier: GPL-3.0-or-later
// No X11: the window flags alone ask for the title bar, and Qt's events alone tell of the
// other windows.
#include "x11hints.h"

#include <QAbstractNativeEventFilter>

void askTitleBarOnly(QWidget*) {}

std::unique_ptr<QAbstractNativeEventFilter> watchOtherWindows(QWidget*, std::function<void()>) { return nullptr; }
