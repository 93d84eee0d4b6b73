// SPDX-License-Identifier: GPL-3.0-or-later
#include "digitgeometry.h"

namespace digitgeometry {

// Computes the digit layout: stretched rectangles for the scaled cell, and a size table with point
// conversion for the fixed one.
int scaledPictureHeight(int clientHeight) {
    if (clientHeight <= 0)
        return 0;
    const qint64 scaled = qint64(clientHeight) * kStretchPercent;
    qint64 q = scaled / 100;
    const qint64 r = scaled % 100;
    // For 30 px, q is 34 and r is 50; 34 is even and stays.
    if (r > 50 || (r == 50 && (q % 2) != 0))
        ++q;
    return int(q);
}

QRectF scaledPictureRect(QSize client) {
    return QRectF(0, 0, qMax(0, client.width() - 1), scaledPictureHeight(client.height()));
}

QRectF scaledPositionRect(QSize client, int keta, int index) {
    const QRectF picture = scaledPictureRect(client);
    if (keta <= 0)
        return {};
    // Widths stay fractional so the positions fill the picture: a client 88 px wide with Keta 4
    // gives 21.75 each.
    const double w = picture.width() / keta;
    return QRectF(index * w, 0, w, picture.height());
}

TextSizeClass textSizeClass(int degitSize) {
    switch (degitSize) {
    case 1:
        return {24, 17, 26};
    case 2:
        return {27, 19, 29};
    case 3:
        return {14, 11, 15};
    default:
        return {18, 13, 20};
    }
}

int pointsToPixels(int pointSize) {
    // Adding 36, half of 72, rounds to nearest: 14 points give 1380 / 72 = 19.
    return (pointSize * 96 + 36) / 72;
}

} // namespace digitgeometry
