// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turning characters into dots: a cell is printed unsmoothed on a small white sampling
// surface (Picture3), its 14 × 14 pixels are read back, and every pixel that is exactly
// black becomes a 2 × 2 dot on a 3-pixel pitch. Needs QtGui, no widgets.

#include <QFont>
#include <QImage>
#include <QString>
#include <array>

#include "core/chimeilayout.h"

namespace chimei {

inline constexpr int kGridDots = 14;   // columns and rows of a cell's dot grid
inline constexpr int kDotPitch = 3;
inline constexpr int kDotSize = 2;
inline constexpr int kGridSpan = (kGridDots - 1) * kDotPitch + kDotSize;  // 41 pixels

// Colours travel as 0x00BBGGRR (red in the low byte).
QRgb rgbFromBgr(quint32 bgr);
quint32 bgrFromRgb(QRgb rgb);

// The lit dots of one cell, column i and row j from the top-left.
class DotGrid {
public:
    bool lit(int col, int row) const;
    void set(int col, int row, bool on = true);
    int count() const;
    bool isEmpty() const { return count() == 0; }
    bool operator==(const DotGrid&) const = default;

    // Fourteen lines of '#' (lit) and '.', for messages and notes.
    QString toText() const;

    // The pixels of the image's top-left 14 × 14 that are exactly black (0x000000);
    // a grey pixel, as smoothing would leave, is no dot. Pixels outside are ignored.
    static DotGrid fromImage(const QImage& image);

private:
    std::array<quint16, kGridDots> m_rows{};  // bit i of row j = dot (i, j)
};

// The sampling surface Picture3: 14 × 14, white, black unsmoothed ink. Its font starts as
// "ＭＳ ゴシック" 9.75 pt regular; sizes are points at 96 dots per inch (9.75 and 10 pt
// give 13 px, 8 pt gives 11 px).
class SampleSurface {
public:
    SampleSurface();

    void clear();
    void setFamily(const QString& family);
    QString family() const { return m_family; }
    void setPointSize(qreal points);
    qreal pointSize() const { return m_points; }
    void setBold(bool bold);
    bool bold() const { return m_bold; }

    // Prints the text in black with the top-left corner of its line at (x, y).
    void print(const QString& text, int x, int y);

    DotGrid sample() const { return DotGrid::fromImage(m_image); }
    const QImage& image() const { return m_image; }
    // The font as printed: pixel size, unsmoothed. Bold is not a font weight here but
    // a second strike one pixel to the right (see print).
    QFont font() const;

private:
    QImage m_image;
    QString m_family;
    qreal m_points = 9.75;
    bool m_bold = false;
};

// Draws the grid's dots with the grid's top-left corner at (x, y); dots outside the
// surface are clipped.
void drawDots(QImage& surface, int x, int y, const DotGrid& dots, QRgb color);

// drawDots on a surface `scale` times as large (device pixels at a device pixel ratio,
// times a zoom): every dot a square block of about 2 × scale whole pixels at its scaled
// place, rounded, with at least one pixel between neighbours, so that all dots keep one
// size and sharp edges at any scale.
void drawDotsScaled(QImage& surface, int x, int y, const DotGrid& dots, QRgb color, qreal scale);

// The sampling part of DrawDot40: clears Picture3, and for a non-empty cell applies the
// character replacements, chooses the face from fontMode, the weight from fontBold,
// prints at (0, 1) and returns the dots. Picture3 keeps the glyph, face and weight.
// The second form takes the cell's code (cellCode) from the layout instead of encoding.
DotGrid sampleCell(SampleSurface& picture3, const QString& cell, int fontMode, bool fontBold);
DotGrid sampleCell(SampleSurface& picture3, const QString& cell, int code, int fontMode, bool fontBold);

// The sampling part of DrawTsugiwa: 次 at 10 pt from row 1; は at 8 pt from row 4 when
// tsugiwaMode is 1, else like 次. Picture3 is left at 10 pt, regular.
struct TsugiwaDots {
    DotGrid tsugi;  // 次
    DotGrid wa;     // は
};
TsugiwaDots sampleTsugiwa(SampleSurface& picture3, int tsugiwaMode, int tsugiwaFontMode,
                          bool tsugiwaBold);

}  // namespace chimei
