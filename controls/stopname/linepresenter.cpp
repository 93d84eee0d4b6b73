// SPDX-License-Identifier: GPL-3.0-or-later
#include "linepresenter.h"

#include <QByteArray>
#include <QtGlobal>

namespace chimei {

#ifdef ZELMORA_LINE_XCB
std::unique_ptr<LinePresenter> createXcbLinePresenter();  // linepresenter_xcb.cpp
#endif

void composeLineColumns(uchar* bits, qsizetype stride, const QRect& columns, const QImage& picture,
                        int left, int top, QRgb back) {
    back |= 0xFF000000u;
    const int width = picture.width();
    for (int y = columns.top(); y <= columns.bottom(); ++y) {
        const int sy = y - top;
        const auto* from = sy >= 0 && sy < picture.height()
            ? reinterpret_cast<const QRgb*>(picture.constScanLine(sy)) : nullptr;
        auto* to = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = columns.left(); x <= columns.right(); ++x) {
            const int sx = x - left;
            to[x] = from && sx >= 0 && sx < width ? from[sx] : back;
        }
    }
}

std::unique_ptr<LinePresenter> createLinePresenter() {
    // The frames stay in the event loop with this set to anything but "" or "0" (to
    // compare, or where the window system misbehaves with a second connection), as the
    // program's other speed switches are read (app/speedswitches.h).
    const QByteArray inEventLoop = qgetenv("ZELMORA_LINE_IN_EVENT_LOOP");
    if (!inEventLoop.isEmpty() && inEventLoop != "0")
        return nullptr;
#ifdef ZELMORA_LINE_XCB
    return createXcbLinePresenter();
#else
    return nullptr;
#endif
}

}  // namespace chimei
