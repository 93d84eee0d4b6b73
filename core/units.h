// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window places and sizes are given in units of 1/1440 inch: 15 units to a pixel at 96 dpi.
// Every window and dialog converts through these, so the scale lives in one place.
#include <QRect>
#include <QSize>

// Units to pixels, rounded to the nearest pixel.
constexpr int px(int units) { return units >= 0 ? (units + 7) / 15 : -((-units + 7) / 15); }
inline QRect unitRect(int x, int y, int w, int h) { return QRect(px(x), px(y), px(w), px(h)); }
inline QSize unitSize(int w, int h) { return QSize(px(w), px(h)); }
// Pixels back to units, as the settings record stores window places.
inline qint32 toUnits(int pixels) { return static_cast<qint32>(pixels) * 15; }
