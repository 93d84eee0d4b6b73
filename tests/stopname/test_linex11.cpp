// SPDX-License-Identifier: GPL-3.0-or-later
// A scrolling stop name on a real X server (run under Xvfb and openbox): the presenter's
// thread moves it while the event loop sleeps, and what the screen shows is what the
// control paints at the edge the presenter reports; changes, covering windows, hiding and
// the mouse all behave as they do without it.
#include <QtTest>

#include <QProcess>
#include <QScreen>
#include <QWindow>

#include "controls/stopname/chimeictl.h"

namespace {

const QString kLong = QStringLiteral("青葉台駅前バスターミナル南口のりば経由市立総合病院行き");

// A window with the line at (20, 30) and a record of the mouse presses it gets.
class Panel : public QWidget {
public:
    explicit Panel(QSize lineSize) {
        setWindowFlag(Qt::FramelessWindowHint);
        resize(lineSize.width() + 40, lineSize.height() + 60);
        line = new ChimeiCtl_KX(this);
        line->setFixedSize(lineSize);
        line->move(20, 30);
    }
    ChimeiCtl_KX* line = nullptr;
    QList<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* e) override { presses.append(e->position().toPoint()); }
};

// What the X server shows where the line is.
QImage onScreen(ChimeiCtl_KX* line) {
    const QPoint at = line->mapToGlobal(QPoint());
    QScreen* screen = line->screen();
    return screen->grabWindow(0, at.x(), at.y(), line->width(), line->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage painted(ChimeiCtl_KX* line, int left) {
    QImage image = line->lineAt(left).convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

// The screen shows the line at the edge the presenter reported just before or just after
// the grab (a frame may come in between).
bool showsPresentedLine(ChimeiCtl_KX* line, int* leftSeen = nullptr) {
    const std::optional<int> before = line->presentedLeft();
    const QImage shot = onScreen(line);
    const std::optional<int> after = line->presentedLeft();
    if (!before || !after)
        return false;
    if (leftSeen)
        *leftSeen = *after;
    return shot == painted(line, *before) || shot == painted(line, *after);
}

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Shows the panel and a long name on it; true once the presenter moves the name.
bool scrollingOnScreen(Panel& panel) {
    panel.show();
    if (!QTest::qWaitForWindowExposed(&panel))
        return false;
    panel.line->SetChimei(kLong);
    return QTest::qWaitFor([&] { return panel.line->isPresented(); });
}

}  // namespace

class TestLineX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void movesOnItsOwn_data();
    void movesOnItsOwn();
    void changesTakeTheFramesBack();
    void uncoveredPartsComeBack();
    void hidingAndShowingAgain();
    void clicksReachThePanel();
};

void TestLineX11::init() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
}

void TestLineX11::movesOnItsOwn_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1x") << QSize(ChimeiCtl_KX::kWidth, ChimeiCtl_KX::kHeight);
    QTest::newRow("zoomed 2x") << QSize(2 * ChimeiCtl_KX::kWidth, 2 * ChimeiCtl_KX::kHeight);
}

void TestLineX11::movesOnItsOwn() {
    QFETCH(QSize, size);
    Panel panel(size);
    QVERIFY(scrollingOnScreen(panel));
    // The frames come from the presenter: the control's own timer sleeps.
    QVERIFY(!panel.line->frameTimerActive());
    int first = 0;
    int last = 0;
    QTRY_VERIFY(showsPresentedLine(panel.line, &first));
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(120);
        QVERIFY2(showsPresentedLine(panel.line, &last), qPrintable(QStringLiteral("frame %1").arg(i)));
    }
    // About one pixel every 40 ms at the default speed.
    QVERIFY2(last < first - 5, qPrintable(QStringLiteral("%1 -> %2").arg(first).arg(last)));
    QVERIFY(!panel.line->frameTimerActive());
}

void TestLineX11::changesTakeTheFramesBack() {
    Panel panel(QSize(ChimeiCtl_KX::kWidth, ChimeiCtl_KX::kHeight));
    QVERIFY(scrollingOnScreen(panel));

    // A short name stands still, painted by the control itself.
    panel.line->SetChimei(QStringLiteral("市役所前"));
    QVERIFY(!panel.line->isPresented());
    QTRY_COMPARE(onScreen(panel.line), painted(panel.line, panel.line->surfaceLeft()));

    // A long one again, then a new speed: the presenter takes the new motion on, and the
    // text goes on from where it was.
    panel.line->SetChimei(kLong);
    QTRY_VERIFY(panel.line->isPresented());
    QTest::qWait(200);
    const int before = *panel.line->presentedLeft();
    panel.line->setSpeed(40);
    QVERIFY(!panel.line->isPresented());
    QTRY_VERIFY(panel.line->isPresented());
    QTRY_VERIFY(showsPresentedLine(panel.line));
    const int after = *panel.line->presentedLeft();
    QVERIFY2(after <= before && after > before - 30, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));

    // A new colour erases the dots; the blank line moves on, drawn by the presenter again.
    panel.line->setBackColor(0x0000FF);
    QVERIFY(!panel.line->isPresented());
    QTRY_VERIFY(panel.line->isPresented());
    QTRY_VERIFY(showsPresentedLine(panel.line));
}

void TestLineX11::uncoveredPartsComeBack() {
    Panel panel(QSize(ChimeiCtl_KX::kWidth, ChimeiCtl_KX::kHeight));
    QVERIFY(scrollingOnScreen(panel));
    // Wait for the pause between two passes: no frames come then, so only the exposure
    // brings the uncovered part back.
    panel.line->setSpeed(2000);
    panel.line->setScrollStartWait(4000);
    QTRY_VERIFY(panel.line->isPresented());
    QTRY_VERIFY_WITH_TIMEOUT(panel.line->scrollPosition().paused, 3000);

    QWidget cover;
    cover.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cover.setAutoFillBackground(true);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    cover.setPalette(red);
    const QPoint at = panel.line->mapToGlobal(QPoint(100, 0));
    cover.setGeometry(at.x(), at.y() - 10, 100, 60);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QTRY_VERIFY(onScreen(panel.line) != painted(panel.line, *panel.line->presentedLeft()));
    cover.hide();
    QTRY_VERIFY_WITH_TIMEOUT(showsPresentedLine(panel.line), 1500);
    QVERIFY(panel.line->scrollPosition().paused);
}

void TestLineX11::hidingAndShowingAgain() {
    Panel panel(QSize(ChimeiCtl_KX::kWidth, ChimeiCtl_KX::kHeight));
    QVERIFY(scrollingOnScreen(panel));
    panel.hide();
    QVERIFY(!panel.line->isPresented());
    QVERIFY(panel.line->isScrolling());
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTRY_VERIFY(panel.line->isPresented());
    QTRY_VERIFY(showsPresentedLine(panel.line));

    // Moved inside its window, the line is shown at its new place.
    panel.line->move(10, 10);
    QTRY_VERIFY(panel.line->isPresented());
    QTRY_VERIFY(showsPresentedLine(panel.line));
}

void TestLineX11::clicksReachThePanel() {
    Panel panel(QSize(ChimeiCtl_KX::kWidth, ChimeiCtl_KX::kHeight));
    QVERIFY(scrollingOnScreen(panel));
    const QPoint at = panel.line->mapToGlobal(QPoint(50, 20));
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_COMPARE(panel.presses.size(), 1);
    QCOMPARE(panel.presses.first(), QPoint(70, 50));
}

QTEST_MAIN(TestLineX11)
#include "test_linex11.moc"
