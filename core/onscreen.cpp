// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of keeping a window on the screens.
#include "onscreen.h"

#include <algorithm>
#include <limits>

namespace {
// The squared distance from a point to a rectangle (0 inside it).
qint64 distance2(const QPoint& p, const QRect& r) {
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

// One axis: inside [lo, lo + room) when `size` fits, else at lo.
int pull(int at, int size, int lo, int room) {
    if (size > room)
        return lo;
    return std::clamp(at, lo, lo + room - size);
}
}  // namespace

QPoint pullOntoScreens(const QRect& window, const QList<QRect>& areas) {
    const QRect* nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    const QPoint centre = window.center();
    for (const QRect& a : areas) {
        if (a.isEmpty())
            continue;
        const qint64 d = distance2(centre, a);
        if (d < best) {
            best = d;
            nearest = &a;
        }
    }
    if (!nearest)
        return window.topLeft();
    const bool fits = window.width() <= nearest->width() && window.height() <= nearest->height();
    if (!fits)
        return nearest->topLeft();
    return {pull(window.x(), window.width(), nearest->x(), nearest->width()),
            pull(window.y(), window.height(), nearest->y(), nearest->height())};
}
