// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawing of a digit cell into an image: a dim "8" in every position in the unlit colour,
// the lit text over it in the lit colour, on the background colour.

#include <QColor>
#include <QImage>
#include <QString>

// A colour as the system holds it, 0x00BBGGRR (red in the low byte).
QColor colorFromBgr(quint32 bgr);

struct DigitColors {
    quint32 back = 0;
    quint32 base = 0; // unlit segments
    quint32 lit = 0;  // lit digits
};

// The scaled cell of the fare panel: `positions` holds one character per position (a space
// is unlit); the positions span the client width less one pixel and the character cell is
// stretched to 115 % of the client height, bold face of `degitStyle`. A character without
// its own advance (the point) is drawn at the right end of its position. `image` is reused
// when its size and ratio already fit.
void renderScaledCell(QImage& image, QSize client, qreal dpr, const QString& positions, int degitStyle,
                      const DigitColors& colors);

struct TextCellFont {
    int degitStyle = 0;
    int degitSize = 0; // size class: font size and width of one position
    int spacing = 0;   // extra pixels after every character
    bool bold = true;
};

// The fixed-size cell: `keta` dim 8s from the left edge, and `litText` printed over them,
// right-aligned by its measured width; both with their character cell's top at y -1.
void renderTextCell(QImage& image, QSize client, qreal dpr, int keta, const QString& litText,
                    const TextCellFont& font, const DigitColors& colors);
