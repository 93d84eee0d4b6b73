// The fare panel's view: zoom by halves, full screen centred on black, the built-in face
// drawn sharp at every scale, the panel menu and its keys, and the zoom file kept beside
// the settings file.
#include <QtTest>

#include <QAction>
#include <QLabel>
#include <QScreen>

#include "app/composition.h"
#include "assets/assets.h"
#include "assets/panelface.h"
#include "controls/digit/digitcell.h"
#include "controls/stopname/chimeictl.h"
#include "tests/stub/stubhost.h"
#include "windows/form1.h"
#include "windows/frmctl.h"
#include "core/panelzoom.h"

namespace {

QImage shown(QWidget& w, const QRect& area) {
    return w.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// The notice at the panel's top left: face drawing only, no control over it.
constexpr QRect kNotice(20, 20, 118, 74);

QRect scaledRect(const QRect& r, qreal s) {
    return QRect(QPoint(qRound(r.left() * s), qRound(r.top() * s)),
                 QPoint(qRound((r.left() + r.width()) * s) - 1, qRound((r.top() + r.height()) * s) - 1));
}

}  // namespace

class TestPanelView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zoomSteps_data();
    void zoomSteps();
    void zoomScalesTheWindowAndEveryControl_data();
    void zoomScalesTheWindowAndEveryControl();
    void builtInFaceIsDrawnAtTheScale_data();
    void builtInFaceIsDrawnAtTheScale();
    void userPictureScalesAndIsCut();
    void fullScreenScale_data();
    void fullScreenScale();
    void fullScreenCentresOnBlackAndComesBack();
    void menuAndKeys();
    void zoomFile_data();
    void zoomFile();
    void zoomSurvivesARestart();
};

void TestPanelView::zoomSteps_data() {
    QTest::addColumn<qreal>("asked");
    QTest::addColumn<qreal>("kept");
    QTest::newRow("1") << 1.0 << 1.0;
    QTest::newRow("a half step") << 2.5 << 2.5;
    QTest::newRow("nearest half below") << 1.2 << 1.0;
    QTest::newRow("nearest half above") << 1.3 << 1.5;
    QTest::newRow("below 1") << 0.5 << 1.0;
    QTest::newRow("above 4") << 9.0 << 4.0;
    // A damaged zoom file must not give a window of no size or of infinite size.
    QTest::newRow("negative") << -3.0 << 1.0;
    QTest::newRow("not a number") << qQNaN() << 1.0;
    QTest::newRow("infinite") << qInf() << 1.0;
}

void TestPanelView::zoomSteps() {
    QFETCH(qreal, asked);
    QFETCH(qreal, kept);
    QCOMPARE(Form1::zoomStep(asked), kept);
}

void TestPanelView::zoomScalesTheWindowAndEveryControl_data() {
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("cell7");
    QTest::addColumn<QRect>("chimei");
    QTest::newRow("1.5") << 1.5 << QSize(966, 527) << QRect(75, 275, 132, 51) << QRect(209, 50, 585, 58);
    QTest::newRow("2") << 2.0 << QSize(1288, 702) << QRect(100, 366, 176, 68) << QRect(278, 66, 780, 78);
    QTest::newRow("4") << 4.0 << QSize(2576, 1404) << QRect(200, 732, 352, 136) << QRect(556, 132, 1560, 156);
}

void TestPanelView::zoomScalesTheWindowAndEveryControl() {
    QFETCH(qreal, zoom);
    QFETCH(QSize, window);
    QFETCH(QRect, cell7);
    QFETCH(QRect, chimei);
    StubHost host;
    Form1 f(host);
    f.move(30, 40);
    f.applyRoundShape();
    const QFont label = f.lblSeiriNum(7)->font();
    f.setZoom(zoom);
    QCOMPARE(f.size(), window);
    QCOMPARE(f.pos(), QPoint(30, 40));
    QCOMPARE(f.Degit(7)->geometry(), cell7);
    QCOMPARE(f.ChimeiCtl()->geometry(), chimei);
    QCOMPARE(f.lblSeiriNum(7)->font().pointSizeF(), label.pointSizeF() * zoom);
    // The corners stay cut, by the zoomed ellipse.
    QVERIFY(!f.mask().contains(QPoint(1, 1)));
    QVERIFY(f.mask().contains(QPoint(window.width() / 2, 1)));
    QVERIFY(f.mask().contains(QPoint(window.width() - 1, window.height() / 2)));
    // The fare cells draw themselves at their new size.
    QCOMPARE(f.Degit(7)->renderedImage().size(), cell7.size());

    // Back at 1× every control is exactly where the layout puts it: no rounding creeps in.
    f.setZoom(1.0);
    QCOMPARE(f.size(), QSize(644, 351));
    QCOMPARE(f.Degit(7)->geometry(), QRect(50, 183, 88, 34));
    QCOMPARE(f.lblSeiriNum(7)->geometry(), QRect(68, 163, 52, 22));
    QCOMPARE(f.ChimeiCtl()->geometry(), QRect(139, 33, 390, 39));
    QCOMPARE(f.lblSeiriNum(7)->font(), label);
    QCOMPARE(f.mask(), f.roundShape());
}

void TestPanelView::builtInFaceIsDrawnAtTheScale_data() {
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
    QTest::newRow("3") << 3.0;
}

void TestPanelView::builtInFaceIsDrawnAtTheScale() {
    QFETCH(qreal, zoom);
    StubHost host;
    Form1 f(host);
    f.setPicture(builtInPanelImage());
    f.setZoom(zoom);
    const QRect area = scaledRect(kNotice, zoom);
    // At 1× the panel shows the image as it is; at any other scale the face is drawn
    // again by its painting code, not the image enlarged (which would blur or block the
    // letters).
    const QImage expected = zoom == 1.0 ? builtInPanelImage().convertToFormat(QImage::Format_RGB32).copy(area)
                                        : panelFaceImage(zoom).copy(area);
    QCOMPARE(shown(f, area), expected);
}

void TestPanelView::userPictureScalesAndIsCut() {
    StubHost host;
    Form1 f(host);
    QImage user(320, 200, QImage::Format_RGB32);
    user.fill(qRgb(10, 200, 30));
    user.setPixel(0, 0, qRgb(250, 0, 0));
    f.setPicture(user);
    f.setZoom(2.0);
    const QImage img = shown(f, f.rect());
    // A user picture is never taken for the built-in face, and enlarges pixel by pixel.
    for (QPoint p : {QPoint(0, 0), QPoint(1, 1)})
        QCOMPARE(img.pixel(p), qRgb(250, 0, 0));
    QCOMPARE(img.pixel(2, 0), qRgb(10, 200, 30));
    // Its far edges (where no control lies over it) at twice their place...
    QCOMPARE(img.pixel(639, 10), qRgb(10, 200, 30));
    QCOMPARE(img.pixel(10, 399), qRgb(10, 200, 30));
    // ...and beyond them the window's grey, as at 1×.
    QCOMPARE(img.pixel(640, 10), qRgb(192, 192, 192));
    QCOMPARE(img.pixel(10, 400), qRgb(192, 192, 192));

    // A larger picture is cut at the panel's edge, also full screen, where it must not
    // spill onto the black around the panel.
    QImage big(1000, 600, QImage::Format_RGB32);
    big.fill(qRgb(10, 200, 30));
    f.setZoom(1.0);
    f.setPicture(big);
    f.show();
    f.setPanelFullScreen(true);
    const QSize screen = f.screen()->geometry().size();
    QTRY_COMPARE(f.size(), screen);
    const QRect panel = f.panelRect();
    const QImage full = shown(f, f.rect());
    QCOMPARE(full.pixel(panel.right(), panel.top()), qRgb(10, 200, 30));
    if (panel.right() + 1 < screen.width())
        QCOMPARE(full.pixel(panel.right() + 1, panel.top()), qRgb(0, 0, 0));
    f.setPanelFullScreen(false);
}

void TestPanelView::fullScreenScale_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("1280 × 1024: width decides") << QSize(1280, 1024) << 1.5;
    QTest::newRow("full HD") << QSize(1920, 1080) << 2.5;
    QTest::newRow("4K") << QSize(3840, 2160) << 5.5;
    QTest::newRow("exactly twice") << QSize(1288, 702) << 2.0;
    QTest::newRow("one pixel short of twice") << QSize(1287, 702) << 1.5;
    QTest::newRow("a wide, low screen: height decides") << QSize(2560, 600) << 1.5;
    QTest::newRow("smaller than the panel") << QSize(640, 480) << 0.5;
}

void TestPanelView::fullScreenScale() {
    QFETCH(QSize, screen);
    QFETCH(qreal, scale);
    QCOMPARE(Form1::fullScreenScale(screen), scale);
}

void TestPanelView::fullScreenCentresOnBlackAndComesBack() {
    StubHost host;
    Form1 f(host);
    f.setPicture(builtInPanelImage());
    f.move(30, 40);
    f.applyRoundShape();
    f.show();
    f.setZoom(2.0);
    f.setPanelFullScreen(true);
    const QSize screen = f.screen()->geometry().size();
    QTRY_COMPARE(f.size(), screen);
    QVERIFY(f.isPanelFullScreen());
    QVERIFY(f.mask().isEmpty());
    // The full screen factor, not the zoom, and the panel in the middle.
    const qreal s = Form1::fullScreenScale(screen);
    QCOMPARE(f.panelScale(), s);
    const QRect panel = f.panelRect();
    QCOMPARE(panel.size(), QSize(qRound(644 * s), qRound(351 * s)));
    QVERIFY(qAbs(panel.left() - (screen.width() - panel.right() - 1)) <= 1);
    QVERIFY(qAbs(panel.top() - (screen.height() - panel.bottom() - 1)) <= 1);
    QCOMPARE(f.Degit(7)->geometry().topLeft(), panel.topLeft() + QPoint(qRound(50 * s), qRound(183 * s)));
    const QImage img = shown(f, f.rect());
    if (panel.left() > 0)
        QCOMPARE(img.pixel(panel.left() - 1, screen.height() / 2), qRgb(0, 0, 0));
    if (panel.top() > 0)
        QCOMPARE(img.pixel(screen.width() / 2, panel.top() - 1), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(panel.left() + panel.width() / 2, panel.top() + qRound(5 * s)), qRgb(214, 214, 214));
    // The settings keep the window's place, not the screen's corner.
    QCOMPARE(f.GetFormInfo().left, 30 * 15);
    QCOMPARE(f.GetFormInfo().top, 40 * 15);

    f.setPanelFullScreen(false);
    QTRY_COMPARE(f.size(), QSize(1288, 702));
    QCOMPARE(f.pos(), QPoint(30, 40));
    QCOMPARE(f.panelScale(), 2.0);
    QCOMPARE(f.panelRect(), QRect(0, 0, 1288, 702));
    QCOMPARE(f.Degit(7)->geometry(), QRect(100, 366, 176, 68));
    QCOMPARE(f.mask(), f.roundShape());
}

void TestPanelView::menuAndKeys() {
    StubHost host;
    Form1 f(host);
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QStringList texts;
    for (QAction* a : f.menuActions())
        texts << a->text();
    QCOMPARE(texts, (QStringList{"全画面表示", "拡大", "縮小", "等倍"}));

    QTest::keyClick(&f, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(f.zoom(), 1.5);
    QTest::keyClick(&f, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(f.zoom(), 2.0);
    QTest::keyClick(&f, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(f.zoom(), 1.5);
    QTest::keyClick(&f, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(f.zoom(), 1.0);
    QVERIFY(!f.zoomOutAction()->isEnabled());
    QVERIFY(!f.zoomResetAction()->isEnabled());
    f.setZoom(4.0);
    QVERIFY(!f.zoomInAction()->isEnabled());
    f.setZoom(1.0);

    // Esc does nothing outside full screen (the console's own keys stay as they are).
    QVERIFY(!f.leaveFullScreenAction()->isEnabled());
    QTest::keyClick(&f, Qt::Key_F11);
    QVERIFY(f.isPanelFullScreen());
    QVERIFY(f.fullScreenAction()->isChecked());
    // Zooming is the window's: while full screen it waits.
    QVERIFY(!f.zoomInAction()->isEnabled());
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(!f.isPanelFullScreen());
    QTest::keyClick(&f, Qt::Key_F11);
    QVERIFY(f.isPanelFullScreen());
    QTest::keyClick(&f, Qt::Key_F11);
    QVERIFY(!f.isPanelFullScreen());
    QTRY_COMPARE(f.size(), QSize(644, 351));
}

void TestPanelView::zoomFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("a half step") << QByteArray("zoom=2.5\n") << 2.5;
    QTest::newRow("no line end, blanks") << QByteArray("  zoom=3") << 3.0;
    QTest::newRow("other lines first") << QByteArray("# panel\r\nzoom=1.5\r\n") << 1.5;
    QTest::newRow("empty") << QByteArray() << 1.0;
    QTest::newRow("no number") << QByteArray("zoom=big\n") << 1.0;
    QTest::newRow("binary") << QByteArray("\0\xff\xfe", 3) << 1.0;
}

void TestPanelView::zoomFile() {
    QFETCH(QByteArray, content);
    QFETCH(qreal, zoom);
    QTemporaryDir dir;
    const QString path = panelZoomPath(dir.filePath(QStringLiteral("zelmora.in4")));
    QCOMPARE(path, dir.filePath(QStringLiteral("zelmora.zoom")));
    QCOMPARE(readPanelZoom(path), 1.0);  // no file yet
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QCOMPARE(readPanelZoom(path), zoom);
    QVERIFY(writePanelZoom(path, 3.5));
    QCOMPARE(readPanelZoom(path), 3.5);
}

void TestPanelView::zoomSurvivesARestart() {
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("zelmora.in4"));
    {
        StubHost host;
        Simulation sim;
        ZelmoraApp app(sim, host.host(), settings);
        app.start();
        QCOMPARE(app.form1().zoom(), 1.0);
        app.form1().setZoom(2.5);
        app.form1().setPanelFullScreen(true);
        // The quit sequence (after the question) writes the zoom beside the settings.
        Q_EMIT app.ctl().quitting();
    }
    QCOMPARE(readPanelZoom(panelZoomPath(settings)), 2.5);
    StubHost host;
    Simulation sim;
    ZelmoraApp app(sim, host.host(), settings);
    app.start();
    QCOMPARE(app.form1().zoom(), 2.5);
    QVERIFY(!app.form1().isPanelFullScreen());
    QCOMPARE(app.form1().size(), QSize(1610, 878));
}

QTEST_MAIN(TestPanelView)
#include "test_panelview.moc"
