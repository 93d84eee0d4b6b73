// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelface.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr int W = kPanelFaceWidth;
constexpr int Frame = 16;                  // light grey rim
constexpr int GridTop = 101;
constexpr int ColumnX[7] = {46, 143, 241, 338, 435, 532, 628};  // cell boundaries
constexpr int WindowX[6] = {50, 147, 244, 341, 439, 536};       // digit windows, 88 × 31
// The lines between the standard four rows and the digit windows' tops in them; the rows
// below continue at kPanelFaceRowPitch.
constexpr int RowY[kPanelFaceRows + 1] = {GridTop, 159, 218, 276, 334};
constexpr int WindowY[kPanelFaceRows] = {126, 184, 243, 302};

int rowLine(int i) {
    return i <= kPanelFaceRows ? RowY[i] : RowY[kPanelFaceRows] + kPanelFaceRowPitch * (i - kPanelFaceRows);
}

int windowTop(int row) {
    return row < kPanelFaceRows ? WindowY[row]
                                : WindowY[kPanelFaceRows - 1] + kPanelFaceRowPitch * (row - kPanelFaceRows + 1);
}

QFont gothic(double px, bool bold = false) {
    QFont f(QStringLiteral("IPAGothic"));
    f.setPixelSize(qRound(px));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace

void paintPanelFace(QPainter& p, int rows) {
    rows = qBound(kPanelFaceRows, rows, kPanelFaceMaxRows);
    const int H = panelFaceHeight(rows);
    const int gridBottom = rowLine(rows);
    p.save();
    p.fillRect(QRectF(0, 0, W, H), QColor(214, 214, 214));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Rim: a slightly darker edge and a highlight so the frame reads as moulded plastic.
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, W - 1, H - 1), 12, 12);
    p.setPen(QPen(QColor(236, 236, 236), 2));
    p.drawRoundedRect(QRectF(3, 3, W - 6, H - 6), 10, 10);

    // The black face.
    const QRectF face(Frame, Frame, W - 2 * Frame, H - 2 * Frame);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(Qt::black);
    p.drawRoundedRect(face, 8, 8);

    // Notice, top left: 小児半額 (underlined) and the rounding rule below it.
    const QRectF notice(22, 24, 112, 66);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(notice);
    QFont big = gothic(24, true);
    big.setUnderline(true);
    p.setFont(big);
    p.drawText(QRectF(notice.left(), notice.top() + 6, notice.width(), 30), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("小児半額"));
    p.setFont(gothic(7));
    p.drawText(QRectF(notice.left(), notice.top() + 42, notice.width(), 16), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("は数は10円単位に切上げます。"));

    // Stop-name window, where the dot-matrix line sits.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 128));
    p.drawRect(QRect(QPoint(140, 34), QPoint(528, 71)));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(139, 33), QPoint(529, 72)));

    // Grid of thin white lines: the narrow heading column and 6 × rows cells.
    p.setPen(QPen(Qt::white, 1));
    const int left = Frame + 4, right = ColumnX[6];
    for (int i = 0; i <= rows; ++i)
        p.drawLine(left, rowLine(i), right, rowLine(i));
    p.drawLine(left, GridTop, left, gridBottom);
    for (int x : ColumnX)
        p.drawLine(x, GridTop, x, gridBottom);

    // Heading column: 整理券 in small letters, then 運 and 賃 large, one above the other:
    // 運 just below the line a quarter of the rows down, 賃 just above the line as far up
    // from the bottom.
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(gothic(8.5, true));
    p.drawText(QRectF(left, GridTop + 3, ColumnX[0] - left, 14), Qt::AlignCenter, QStringLiteral("整理券"));
    p.setFont(gothic(24, true));
    const int quarter = (rows + 2) / 4;
    p.drawText(QRectF(left, rowLine(quarter) - 18, ColumnX[0] - left, 60), Qt::AlignCenter, QStringLiteral("運"));
    p.drawText(QRectF(left, rowLine(rows - quarter) - 38, ColumnX[0] - left, 60), Qt::AlignCenter,
               QStringLiteral("賃"));

    // Digit windows in the lower part of every cell.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(140, 140, 140));
    for (int row = 0; row < rows; ++row)
        for (int x : WindowX)
            p.drawRect(QRect(x, windowTop(row), 88, 31));
    p.restore();
}

QImage panelFaceImage(qreal scale, int rows) {
    QImage img(int(std::ceil(W * scale)), int(std::ceil(panelFaceHeight(rows) * scale)), QImage::Format_RGB32);
    img.fill(QColor(214, 214, 214));
    QPainter p(&img);
    p.scale(scale, scale);
    paintPanelFace(p, rows);
    p.end();
    return img;
}
