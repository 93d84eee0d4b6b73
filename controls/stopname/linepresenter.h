// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moving a scrolling stop name on screen from a thread of its own. A frame of the line
// is a small change (a shift and a column or two), but through the event loop every frame
// also wakes the whole GUI machinery; where the window system lets another connection
// draw into a part of the window, a presenter does the frames instead and the event loop
// sleeps while the text moves. Where there is none, the control moves the line itself.

#include <QImage>
#include <QRect>
#include <functional>
#include <memory>

#include "controls/stopname/chimeiclock.h"
#include "core/chimeilayout.h"

namespace chimei {

// Fills the given columns of a line image (32 bits a pixel, `stride` bytes a row, row 0
// at `bits`): pixel (x, y) of the line is pixel (x - left, y - top) of `picture` (RGB32),
// or `back` where the picture does not reach.
void composeLineColumns(uchar* bits, qsizetype stride, const QRect& columns, const QImage& picture,
                        int left, int top, QRgb back);

// What a presenter shows: the line's picture at device scale and how it moves.
struct PresentedLine {
    QImage picture;        // RGB32, device pixels: Picture1, or its drawing at `scale`
    QRgb back = 0;         // the frame's colour beside the picture
    QSize size;            // the line, device pixels
    int top = -1;          // the picture's top on the line, device pixels
    qreal scale = 1;       // device pixels per pixel of the line
    ScrollMotion motion;   // the scroll, from `startMs` of `clock`
    qint64 startMs = 0;
    const SteadyClock* clock = nullptr;  // read from the presenter's thread
    int frameMs = 16;      // never a frame sooner than this after the last
};

// The device-pixel left edge of the picture when the surface's left edge is at `left`.
inline int presentedOffset(const PresentedLine& line, int left) {
    return line.scale == 1 ? left : qRound(left * line.scale);
}

class LinePresenter {
public:
    virtual ~LinePresenter() = default;
    // Shows `line` at `place` (device pixels) of the native window `window` and moves it
    // from now on, until hide(). False when it cannot; nothing is shown then.
    virtual bool show(quintptr window, const QRect& place, const PresentedLine& line) = 0;
    // Takes the line off the screen, so that the window's own drawing shows there again.
    // Returns once the window system has done it.
    virtual void hide() = 0;
    // The surface's left edge (pixels of the line) last put on the screen.
    virtual int shownLeft() const = 0;
    // Called from the presenter's thread when the line can no longer be shown (its
    // window went away): the owner takes the frames back.
    virtual void setOnLost(std::function<void()> onLost) = 0;
};

// A presenter for the running platform, or nullptr where there is none or
// ZELMORA_LINE_IN_EVENT_LOOP=1 keeps the frames in the event loop.
std::unique_ptr<LinePresenter> createLinePresenter();

}  // namespace chimei
