// SPDX-License-Identifier: GPL-3.0-or-later
// References for the whole-program benchmark: a minimal Qt Widgets window ("minimal"),
// and with --naive-scroll a naive scroller that moves a text by one pixel on a 1 ms timer
// and repaints the whole window every time.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {
class NaiveScroll : public QWidget {
public:
    NaiveScroll() {
        resize(390, 39);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_x = (m_x + 1) % 800;
            repaint();
        });
        m_timer.start(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::darkGray);
        p.setPen(Qt::yellow);
        p.drawText(390 - m_x, 28, QStringLiteral("青葉台駅前バスターミナル南口のりば経由市立総合病院行き"));
    }

private:
    QTimer m_timer;
    int m_x = 0;
};
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--naive-scroll"))) {
        NaiveScroll w;
        w.setWindowTitle(QStringLiteral("naive"));
        w.show();
        return app.exec();
    }
    QWidget w;
    w.setWindowTitle(QStringLiteral("minimal"));
    w.resize(644, 351);
    w.show();
    return app.exec();
}
