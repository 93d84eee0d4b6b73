// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeping a window reachable: a place restored from the settings, or left on a screen
// that went away, is pulled onto the nearest screen.

#include <QList>
#include <QPoint>
#include <QRect>

// The top left corner for `window` (its frame) so that it lies on the screens' available
// `areas`: the area nearest to the window's centre (one holding the centre first, then
// by the distance from the centre to the area), the whole window inside it when it fits,
// otherwise its top left corner at the area's. Without areas the place stays.
QPoint pullOntoScreens(const QRect& window, const QList<QRect>& areas);
