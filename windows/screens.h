// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screens the windows are kept on: their available areas, and word when they change.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>

// Whether the desktop places the windows itself and a window cannot be moved by the
// program (native Wayland): the start's corners and the places kept in the settings are
// then not applied, and nothing waits for a window manager to frame a window.
bool desktopPlacesWindows();
// Every screen's available area (without task bars and docks), in the windows' units.
QList<QRect> screenAreas();
// The available area of the screen at a point, or of the primary screen when none is there.
QRect screenAreaAt(const QPoint& point);
// Runs `then` once the event that told of it is over, whenever a screen goes away or a
// screen's geometry or available area changes (screens added later too), while `context`
// lives.
void whenScreensChange(QObject* context, std::function<void()> then);
