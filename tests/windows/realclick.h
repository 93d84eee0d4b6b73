// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A click of the real mouse through the X server (xdotool), for the tests that run on a
// real X server with a window manager.

#include <QProcess>
#include <QWidget>

// A left click at the centre of the widget; false when xdotool could not run it.
inline bool realClick(const QWidget* w) {
    const QPoint at = w->mapToGlobal(w->rect().center());
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                          QString::number(at.y()), QStringLiteral("click"),
                                                          QStringLiteral("1")}) == 0;
}
