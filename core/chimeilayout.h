// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stop-name line without any drawing: how a name is cut into cells and placed on
// the dot surface, which face each cell takes, and where a scrolling surface stands
// after a number of 1 ms steps. The control (controls/stopname) only draws this.
//
// Chimei = place name (the stop name); Tsugiwa = "next is", the 次は prefix.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace chimei {

inline constexpr int kFrameWidth = 390;   // the visible line (Picture2), pixels
inline constexpr int kFrameHeight = 40;   // Picture2 and Picture1 height; the control shows 39
inline constexpr int kFullPitch = 39;     // pitch of cells that run at full width
inline constexpr int kPrefixCells = 2;    // 次 and は
inline constexpr int kScrollPositions = 22;  // n / 2 >= 11 scrolls

// The most cells a name is laid out in; the cells after them are left out. A stop name
// has a few dozen bytes; only a damaged fare file comes near the 65,535 its 16-bit length
// allows, and all of those would need a dot surface 1.3 million pixels wide. 256 cells
// are over 25 line widths, and the surface stays under 10,100 pixels.
inline constexpr int kMaxCells = 256;

// One cell position: its x on the dot surface, its text (empty past the end) and the
// text's code as cellCode gives it, carried so that drawing need not encode again.
struct CellPlace {
    int x = 0;
    QString text;
    int code = -1;
    bool operator==(const CellPlace&) const = default;
};

// Placement of one text on the dot surface (Picture1).
struct Layout {
    int bytes = 0;         // b: CP932 bytes of the cells laid out
    int cells = 0;         // c: cells that carry text
    bool cut = false;      // the text had more than kMaxCells cells
    bool prefix = false;   // 次は drawn in front
    int startX = 0;        // s: x of the first cell
    int pitch = 0;         // p: distance between cells
    int positions = 0;     // n = 2c (+ 4 with the prefix): positions visited, the later empty
    int surfaceWidth = kFrameWidth;
    int surfaceLeft = 0;   // where the surface is placed before any scrolling
    bool scrolls = false;  // n / 2 >= 11
    QList<CellPlace> places;  // positions 1..n in order

    // The places that carry text: the first c.
    QList<CellPlace> filledPlaces() const;
};

// Lays out a text; prefix is on when TsugiwaMode is not 0.
// The text is cut into cells from left to right in its CP932 form (look-alikes mapped, a
// character CP932 lacks shown as '?'): a full-width (double-byte) character fills a cell;
// a half-width (single-byte) one shares its cell with the next character when that is
// half-width too, and has the cell to itself before a full-width one or at the end. No
// cell splits a character. Start, pitch, surface width and scrolling follow the number of
// cells c, so a text of full-width characters, or of an even number of half-width ones,
// has c = b / 2 cells as two bytes a cell.
Layout layoutChimei(const QString& text, bool prefix);

// The two Japanese faces of the line.
enum class Face { Gothic, Mincho };

// A cell's CP932 code: lead * 256 + trail for a double-byte first character, the byte
// value for a single-byte one ('?' for a character CP932 lacks), -1 for the empty cell.
int cellCode(const QString& cell);

// Face of a name cell under FontMode 0..4 (any other value acts as 0), from the cell's
// text or from its code.
Face faceForCell(int fontMode, const QString& cell);
Face faceForCode(int fontMode, int code);

// Faces of 次 and は under TsugiwaFontMode 0..3; other values take Gothic for both.
Face faceForTsugi(int tsugiwaFontMode);
Face faceForWa(int tsugiwaFontMode);

// The character a cell is drawn as: 丨→ー, ｜→－, ↓→→, ↑→←, everything else itself.
QString replacedCell(const QString& cell);

// The same for a cell and its code: the text drawn and that text's code.
struct CellGlyph {
    QString text;
    int code = -1;
    bool operator==(const CellGlyph&) const = default;
};
CellGlyph replacedGlyph(const QString& cell, int code);

// Scrolling. A pass starts with the surface's left edge at the frame width W. Every 1 ms
// step moves it left by d = trunc(Speed / 200) + Speed / 200 pixels; d is held exactly in
// 1/200 pixel units (D = 200 * trunc(Speed / 200) + Speed). The edge shown is the floor of
// the exact position. At the first step where the edge is at or left of minus the
// surface width, the surface goes back to W (out of sight) and stays there for
// ScrollStartWait ms; then the next pass starts.
inline constexpr int kSubPixels = 200;

// The step size in 1/200 pixel; a speed below 1 moves as 1 (it would otherwise stand
// still or drift right out of sight for ever).
qint64 stepSubPixels(int speed);

// A scroll from a known point: the position at step 0 and, when pauseLeft > 0, a pause
// still to run before the next pass. A fresh scroll is {startX = W * 200, pauseLeft = 0}.
struct ScrollMotion {
    int frameWidth = kFrameWidth;
    int surfaceWidth = kFrameWidth;
    int speed = 5;
    int wait = 1500;           // ScrollStartWait; below 0 counts as 0
    qint64 startX = qint64(kFrameWidth) * kSubPixels;  // 1/200 pixel
    qint64 pauseLeft = 0;      // ms

    static ScrollMotion fresh(int surfaceWidth, int speed, int wait, int frameWidth = kFrameWidth);
};

struct ScrollPos {
    qint64 x = 0;          // exact left edge, 1/200 pixel
    int left = 0;          // left edge on whole pixels
    bool paused = false;   // between passes (surface parked at W)
    qint64 pauseLeft = 0;  // ms of pause still to run
    qint64 pass = 0;       // passes completed since the motion's start
    bool operator==(const ScrollPos&) const = default;
};

// Position after the given number of elapsed 1 ms steps (steps < 0 counts as 0).
ScrollPos scrollAfter(const ScrollMotion& m, qint64 steps);

// Steps from a pass position x (1/200 pixel) until the surface has left the frame.
qint64 stepsToLeave(qint64 x, int surfaceWidth, int speed);

// Steps after `steps` until the shown edge next changes (a pixel move, the end of a
// pass, or the first step after a pause); at least 1.
qint64 stepsUntilChange(const ScrollMotion& m, qint64 steps);

// The same motion continued from step `steps` with a new speed and wait: the position is
// kept, so a slider change never makes the text jump. A pause already running keeps its
// remaining time, but never longer than the new wait.
ScrollMotion continuedMotion(const ScrollMotion& m, qint64 steps, int newSpeed, int newWait);

}  // namespace chimei
