// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window manager hints that only X11 has: where the program runs on another platform
// (or was built without xcb) these do nothing.

class QWidget;

// Asks the window manager for a title bar and a border only on `window` (its native
// window must exist): no menu, minimise, maximise or close button, and of its functions
// only moving. Qt's own hints restrict the buttons but leave the functions open.
void askTitleBarOnly(QWidget* window);

#include <functional>
#include <memory>

class QAbstractNativeEventFilter;

// Calls `touched` at each mouse press on, or focus given to, a window of the program
// other than `except`, as the X server reports it: Qt does not pass these on for windows a
// modal dialog blocks. Watches while the returned filter lives; null elsewhere.
std::unique_ptr<QAbstractNativeEventFilter> watchOtherWindows(QWidget* except, std::function<void()> touched);
