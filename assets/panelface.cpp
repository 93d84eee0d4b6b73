#include "panelface.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr int W = kPanelFaceWidth, H = kPanelFaceHeight;
constexpr int Frame = 16;                  // light grey rim
constexpr int GridTop = 101, GridBottom = 334;
constexpr int ColumnX[7] = {46, 143, 241, 338, 435, 532, 628};  // cell boundaries
constexpr int RowY[5] = {GridTop, 159, 218, 276, GridBottom};
constexpr int WindowX[6] = {50, 147, 244, 341, 439, 536};       // digit windows, 88 × 31
constexpr int WindowY[4] = {126, 184, 243, 302};

QFont gothic(double px, bool bold = false) {
    QFont f(QStringLiteral("IPAGothic"));
    f.setPixelSize(qRound(px));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace

void paintPanelFace(QPainter& p) {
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

    // Grid of thin white lines: the narrow heading column and 6 × 4 cells.
    p.setPen(QPen(Qt::white, 1));
    const int left = Frame + 4, right = ColumnX[6];
    for (int y : RowY)
        p.drawLine(left, y, right, y);
    p.drawLine(left, RowY[0], left, RowY[4]);
    for (int x : ColumnX)
        p.drawLine(x, RowY[0], x, RowY[4]);

    // Heading column: 整理券 in small letters, then 運 and 賃 large, one above the other.
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(gothic(8.5, true));
    p.drawText(QRectF(left, RowY[0] + 3, ColumnX[0] - left, 14), Qt::AlignCenter, QStringLiteral("整理券"));
    p.setFont(gothic(24, true));
    p.drawText(QRectF(left, RowY[0] + 40, ColumnX[0] - left, 60), Qt::AlignCenter, QStringLiteral("運"));
    p.drawText(QRectF(left, RowY[2] + 20, ColumnX[0] - left, 60), Qt::AlignCenter, QStringLiteral("賃"));

    // Digit windows in the lower part of every cell.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(140, 140, 140));
    for (int y : WindowY)
        for (int x : WindowX)
            p.drawRect(QRect(x, y, 88, 31));
    p.restore();
}

QImage panelFaceImage(qreal scale) {
    QImage img(int(std::ceil(W * scale)), int(std::ceil(H * scale)), QImage::Format_RGB32);
    img.fill(QColor(214, 214, 214));
    QPainter p(&img);
    p.scale(scale, scale);
    paintPanelFace(p);
    p.end();
    return img;
}
