// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the digits of a cell go. Every number of the cell layout lives here.

#include <QRectF>
#include <QSize>

namespace digitgeometry {

// The seven-segment faces fill their whole font height; the cells expect a character cell
// whose digits leave a little room above and a larger part below (the scaled cell cuts its
// lowest part off). The glyph of "8" is placed in this band of the character cell.
inline constexpr double kGlyphTop = 0.06;
inline constexpr double kGlyphBottom = 0.81;

// The scaled cell stretches its character cell to 115 % of the control's height.
inline constexpr int kStretchPercent = 115;

// Height of the scaled picture for a client height: 115 %, a half rounded to the even
// neighbour (integer arithmetic, so 10 px gives exactly 11.5 -> 12).
int scaledPictureHeight(int clientHeight);

// The rectangle the scaled picture fills: the client width less one pixel, and the
// stretched height from the top.
QRectF scaledPictureRect(QSize client);

// Position `index` of `keta` in the scaled picture, as a full character cell.
QRectF scaledPositionRect(QSize client, int keta, int index);

// The fixed-size cell: font size, width of one position and height per size class
// (1, 2, 3; any other class uses the row of class 0).
struct TextSizeClass {
    int pointSize;
    int digitWidth;
    int height;
};
TextSizeClass textSizeClass(int degitSize);

// Character cell height in pixels of a point size on the 96 dpi reference.
int pointsToPixels(int pointSize);

} // namespace digitgeometry
