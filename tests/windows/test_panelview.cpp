// SPDX-License-Identifier: GPL-3.0-or-later
// The fare panel's view: zoom by halves, full screen centred on black, the built-in face
// drawn sharp at every scale, the panel menu and its keys, the zoom file kept beside the
// settings file, and the panels of 24, 30, 36 and 48 cells with the page mark.
#include <QtTest>

#include <QAction>
#include <QLabel>
#include <QScreen>

#include "app/composition.h"
#include "assets/assets.h"
#include "assets/panelface.h"
#include "controls/digit/digitcell.h"
#include "controls/digit/digitrender.h"
#include "controls/stopname/chimeictl.h"
#include "core/seiriken.h"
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

// What the panel's calls may change of a cell and its label.
QStringList cellState(Form1& f, int k) {
    const M_DegitEm* d = f.Degit(k);
    const QLabel* l = f.lblSeiriNum(k);
    return {QStringLiteral("value ") + d->Value().toText(),
            QStringLiteral("lit '%1'").arg(d->litText()),
            QStringLiteral("digits %1 %2 %3").arg(d->Shift()).arg(d->ZeroMode()).arg(d->FillZero()),
            QStringLiteral("colours %1 %2 %3")
                .arg(d->BackColor(), 0, 16)
                .arg(d->BaseForeColor(), 0, 16)
                .arg(d->DegitForeColor(), 0, 16),
            QStringLiteral("cell hidden %1").arg(d->isHidden()),
            QStringLiteral("label '%1' %2 hidden %3")
                .arg(l->text(), l->palette().color(QPalette::WindowText).name())
                .arg(l->isHidden())};
}

int pixelsOf(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == colour;
    return n;
}

}  // namespace

class TestPanelView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zoomSteps_data();
    void zoomSteps();
    void largestZoomFitting_data();
    void largestZoomFitting();
    void zoomStopsAtTheScreen_data();
    void zoomStopsAtTheScreen();
    void restoredPlaceComesOnScreen_data();
    void restoredPlaceComesOnScreen();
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
    void cellCountLaysOutThePanel_data();
    void cellCountLaysOutThePanel();
    void backToTwentyFourIsTheStandardPanel_data();
    void backToTwentyFourIsTheStandardPanel();
    void comingCellsTakeCellOnesLook_data();
    void comingCellsTakeCellOnesLook();
    void hiddenCellsAreWrittenNowhere_data();
    void hiddenCellsAreWrittenNowhere();
    void digitSettingsReachEveryCell();
    void doubleClickReachesEveryCellOfA48Panel();
    void fullScreenFollowsTheCellCount_data();
    void fullScreenFollowsTheCellCount();
    void tallFaceHasItsGridAroundTheCells_data();
    void tallFaceHasItsGridAroundTheCells();
    void pageMark_data();
    void pageMark();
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

void TestPanelView::cellCountLaysOutThePanel_data() {
    QTest::addColumn<int>("cells");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("lastCell");
    QTest::addColumn<QRect>("lastLabel");
    QTest::addColumn<qreal>("fullHd");
    // Rows below the fourth 59 px apart; the window grows by as much.
    QTest::newRow("24") << 24 << QSize(644, 351) << QRect(536, 300, 88, 34) << QRect(554, 280, 52, 22) << 2.5;
    QTest::newRow("30") << 30 << QSize(644, 410) << QRect(536, 359, 88, 34) << QRect(554, 339, 52, 22) << 2.5;
    QTest::newRow("36") << 36 << QSize(644, 469) << QRect(536, 418, 88, 34) << QRect(554, 398, 52, 22) << 2.0;
    QTest::newRow("48") << 48 << QSize(644, 587) << QRect(536, 536, 88, 34) << QRect(554, 516, 52, 22) << 1.5;
}

void TestPanelView::cellCountLaysOutThePanel() {
    QFETCH(int, cells);
    QFETCH(QSize, window);
    QFETCH(QRect, lastCell);
    QFETCH(QRect, lastLabel);
    QFETCH(qreal, fullHd);
    StubHost host;
    Form1 f(host);
    f.move(30, 40);
    f.applyRoundShape();
    QCOMPARE(f.cellCount(), 24);
    f.port().setCellCount(cells);
    QCOMPARE(f.cellCount(), cells);
    QCOMPARE(f.port().cellCount(), cells);
    QCOMPARE(f.size(), window);
    QCOMPARE(f.pos(), QPoint(30, 40));
    QCOMPARE(f.Degit(cells)->geometry(), lastCell);
    QCOMPARE(f.lblSeiriNum(cells)->geometry(), lastLabel);
    QCOMPARE(f.ChimeiCtl()->geometry(), QRect(139, 33, 390, 39));
    for (int k = 1; k <= MaxPanelCells; ++k) {
        QCOMPARE(f.Degit(k)->isHidden(), k > cells);
        QCOMPARE(f.lblSeiriNum(k)->isHidden(), k > cells);
    }
    // The round shape takes the whole new window but its corners.
    QCOMPARE(f.mask(), f.roundShape());
    QCOMPARE(f.roundShape().boundingRect(), QRect(QPoint(0, 0), window));
    QVERIFY(!f.mask().contains(QPoint(1, window.height() - 2)));
    QVERIFY(f.mask().contains(QPoint(window.width() / 2, window.height() - 1)));

    // At 2× every edge doubles.
    f.setZoom(2.0);
    const QSize twice = window * 2;
    QCOMPARE(f.size(), twice);
    QCOMPARE(f.panelRect(), QRect(QPoint(0, 0), twice));
    QCOMPARE(f.Degit(cells)->geometry(), QRect(lastCell.topLeft() * 2, lastCell.size() * 2));
    QCOMPARE(f.lblSeiriNum(cells)->geometry(), QRect(lastLabel.topLeft() * 2, lastLabel.size() * 2));
    QCOMPARE(f.Degit(cells)->renderedImage().size(), lastCell.size() * 2);
    QCOMPARE(f.roundShape().boundingRect(), QRect(QPoint(0, 0), twice));
    QCOMPARE(f.mask(), f.roundShape());

    QCOMPARE(Form1::fullScreenScale(QSize(1920, 1080), cells), fullHd);
}

void TestPanelView::backToTwentyFourIsTheStandardPanel_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("from 30") << 30 << 1.0;
    QTest::newRow("from 36") << 36 << 1.0;
    QTest::newRow("from 48") << 48 << 1.0;
    QTest::newRow("from 48 at 2×") << 48 << 2.0;
    QTest::newRow("from 30 at 1.5×") << 30 << 1.5;
}

void TestPanelView::backToTwentyFourIsTheStandardPanel() {
    QFETCH(int, from);
    QFETCH(qreal, zoom);
    StubHost host;
    Form1 today(host);
    today.applyRoundShape();
    today.setZoom(zoom);
    Form1 f(host);
    f.applyRoundShape();
    f.setZoom(zoom);
    f.setCellCount(from);
    f.setCellCount(24);
    QCOMPARE(f.cellCount(), 24);
    QCOMPARE(f.size(), today.size());
    QCOMPARE(f.mask(), today.mask());
    for (int k = 0; k <= MaxPanelCells; ++k) {
        QCOMPARE(f.Degit(k)->geometry(), today.Degit(k)->geometry());
        QCOMPARE(f.Degit(k)->isHidden(), today.Degit(k)->isHidden());
        QCOMPARE(f.lblSeiriNum(k)->geometry(), today.lblSeiriNum(k)->geometry());
        QCOMPARE(f.lblSeiriNum(k)->isHidden(), today.lblSeiriNum(k)->isHidden());
        QCOMPARE(f.lblSeiriNum(k)->font(), today.lblSeiriNum(k)->font());
    }
    QCOMPARE(f.ChimeiCtl()->geometry(), today.ChimeiCtl()->geometry());
    QCOMPARE(f.pageMark()->geometry(), today.pageMark()->geometry());
    f.setZoom(1.0);
    QCOMPARE(f.size(), QSize(644, 351));
    QCOMPARE(f.Degit(24)->geometry(), QRect(536, 300, 88, 34));
    QCOMPARE(f.lblSeiriNum(24)->geometry(), QRect(554, 280, 52, 22));
}

void TestPanelView::comingCellsTakeCellOnesLook_data() {
    QTest::addColumn<bool>("labelsOn");
    QTest::newRow("labels shown") << true;
    QTest::newRow("labels hidden") << false;
}

void TestPanelView::comingCellsTakeCellOnesLook() {
    QFETCH(bool, labelsOn);
    StubHost host;
    Form1 f(host);
    PanelPort& port = f.port();
    port.SeirikenNumSet(0, 1, 1);
    port.setLabelsVisible(labelsOn);
    port.setLabelColor(0x4080FF);
    port.setDigitColors({0x102030, 0x405060, 0x0080FF});
    port.setCellDigits(1, {1, 2, 3});
    port.setCellCount(48);
    for (int k = 25; k <= 48; ++k) {
        const M_DegitEm* d = f.Degit(k);
        QVERIFY(!d->isHidden());
        QCOMPARE(port.cellDigits(k), (DegitCellInfo{1, 2, 3}));
        QCOMPARE(d->BackColor(), 0x102030u);
        QCOMPARE(d->BaseForeColor(), 0x405060u);
        QCOMPARE(d->DegitForeColor(), 0x0080FFu);
        QCOMPARE(d->Value(), Value(0));
        const QLabel* l = f.lblSeiriNum(k);
        QCOMPARE(l->isHidden(), !labelsOn);
        QCOMPARE(l->palette().color(QPalette::WindowText), QColor(255, 128, 64));
        // The last label texts' style goes on past 24.
        QCOMPARE(l->text(), seirikenNumberText(k, true));
        QCOMPARE(l->font(), f.lblSeiriNum(24)->font());
    }
    // A cell that was there keeps what it had.
    QCOMPARE(port.cellDigits(2), (DegitCellInfo{}));
}

void TestPanelView::hiddenCellsAreWrittenNowhere_data() {
    QTest::addColumn<QString>("call");
    for (const char* call : {"setCellValue", "resetCells", "setCellsZero", "setDigitColors", "SeirikenNumSet",
                             "setLabelsVisible", "setLabelColor", "double-click"})
        QTest::newRow(call) << QString::fromLatin1(call);
}

void TestPanelView::hiddenCellsAreWrittenNowhere() {
    QFETCH(QString, call);
    StubHost host;
    Form1 f(host);
    PanelPort& port = f.port();
    port.SeirikenNumSet(0, 0, 1);
    port.setCellCount(30);
    for (int k = 1; k <= 30; ++k)
        port.setCellValue(k, Value(5));
    port.setCellCount(24);
    const QStringList hidden = cellState(f, 30), shown = cellState(f, 24);
    if (call == QLatin1String("setCellValue")) {
        port.setCellValue(24, Value(7));
        port.setCellValue(30, Value(7));
    } else if (call == QLatin1String("resetCells")) {
        port.resetCells(true);
    } else if (call == QLatin1String("setCellsZero")) {
        port.setCellsZero();
    } else if (call == QLatin1String("setDigitColors")) {
        port.setDigitColors({0x0000FF, 0x00FF00, 0xFF0000});
    } else if (call == QLatin1String("SeirikenNumSet")) {
        port.SeirikenNumSet(1, 0, 1);
    } else if (call == QLatin1String("setLabelsVisible")) {
        port.setLabelsVisible(false);
    } else if (call == QLatin1String("setLabelColor")) {
        port.setLabelColor(0x0000FF);
    } else {
        host.dlgZero = 1;
        host.dlgShift = 1;
        host.dlgFill = 2;
        f.cellDoubleClicked(1);
    }
    // The call reaches the last cell shown, and the hidden cell stays as it was.
    QVERIFY(cellState(f, 24) != shown);
    QCOMPARE(cellState(f, 30), hidden);
}

void TestPanelView::digitSettingsReachEveryCell() {
    StubHost host;
    Form1 f(host);
    PanelPort& port = f.port();
    port.setCellDigits(1, {1, 1, 0});
    // A hidden cell keeps settings of its own (the settings file's) and comes with them;
    // one the port did not set has the defaults (a standard panel's settings file keeps
    // nothing for it) and takes cell 1's when it comes.
    port.setCellDigits(40, {2, 3, 4});
    QCOMPARE(port.cellDigits(40), (DegitCellInfo{2, 3, 4}));
    QCOMPARE(port.cellDigits(41), DegitCellInfo{});
    QCOMPARE(port.cellDigits(48), DegitCellInfo{});
    // Numbers outside 1..48 are no cell.
    port.setCellDigits(49, {2, 3, 4});
    QCOMPARE(port.cellDigits(49), DegitCellInfo{});
    QCOMPARE(port.cellDigits(0), DegitCellInfo{});
    port.setCellCount(48);
    QCOMPARE(port.cellDigits(40), (DegitCellInfo{2, 3, 4}));
    QCOMPARE(f.Degit(40)->Shift(), qint16(2));
    QCOMPARE(f.Degit(40)->ZeroMode(), qint16(3));
    QCOMPARE(f.Degit(40)->FillZero(), qint16(4));
    QCOMPARE(port.cellDigits(41), (DegitCellInfo{1, 1, 0}));

    // The double-click's settings are for every cell: the hidden ones take them when they
    // come, whatever they had.
    port.setCellCount(24);
    port.setCellDigits(40, {2, 3, 4});
    host.dlgZero = 2;
    host.dlgShift = 0;
    host.dlgFill = 1;
    f.cellDoubleClicked(3);
    QCOMPARE(port.cellDigits(40), DegitCellInfo{});
    port.setCellCount(48);
    QCOMPARE(port.cellDigits(40), (DegitCellInfo{0, 2, 1}));
    QCOMPARE(f.Degit(40)->ZeroMode(), qint16(2));
    // Cells that go keep what they had for the settings file and for their return.
    port.setCellCount(24);
    QCOMPARE(port.cellDigits(40), (DegitCellInfo{0, 2, 1}));
}

void TestPanelView::doubleClickReachesEveryCellOfA48Panel() {
    StubHost host;
    Form1 f(host);
    f.setCellCount(48);
    for (int k = 1; k <= 48; ++k)
        f.port().setCellValue(k, Value(k));
    host.dlgZero = 1;
    host.dlgShift = 1;
    host.dlgFill = 3;
    // A double-click on a cell that came with the taller panel.
    QTest::mouseDClick(f.Degit(48), Qt::LeftButton);
    QCOMPARE(host.log, QStringList{"dlg100 keta 4"});
    for (int k = 1; k <= 48; ++k) {
        QCOMPARE(f.port().cellDigits(k), (DegitCellInfo{1, 1, 3}));
        QCOMPARE(f.Degit(k)->Value(), Value(k));
    }
    // Three digits with leading zeros, moved one place to the left.
    QCOMPARE(f.Degit(7)->litText(), QStringLiteral("007 "));
    QCOMPARE(f.Degit(48)->litText(), QStringLiteral("048 "));
}

void TestPanelView::fullScreenFollowsTheCellCount_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("during");
    QTest::addColumn<QSize>("window");
    QTest::newRow("48, then full screen") << 48 << 48 << QSize(644, 587);
    QTest::newRow("36 while full screen") << 24 << 36 << QSize(644, 469);
    QTest::newRow("back to 24 while full screen") << 48 << 24 << QSize(644, 351);
}

void TestPanelView::fullScreenFollowsTheCellCount() {
    QFETCH(int, before);
    QFETCH(int, during);
    QFETCH(QSize, window);
    StubHost host;
    Form1 f(host);
    f.setPicture(builtInPanelImage());
    f.move(30, 40);
    f.applyRoundShape();
    f.setCellCount(before);
    f.show();
    f.setPanelFullScreen(true);
    QTRY_COMPARE(f.size(), f.screen()->geometry().size());
    // As a window manager on a full HD screen would size it: the factor then differs for
    // every count.
    const QSize screen(1920, 1080);
    f.resize(screen);
    QTRY_COMPARE(f.size(), screen);
    QCOMPARE(f.panelScale(), Form1::fullScreenScale(screen, before));
    f.setCellCount(during);
    QCOMPARE(f.size(), screen);
    QVERIFY(f.mask().isEmpty());
    const qreal s = Form1::fullScreenScale(screen, during);
    QCOMPARE(f.panelScale(), s);
    const QRect panel = f.panelRect();
    QCOMPARE(panel.size(), QSize(qRound(644 * s), qRound(window.height() * s)));
    QVERIFY(qAbs(panel.top() - (screen.height() - panel.bottom() - 1)) <= 1);
    QVERIFY(qAbs(panel.left() - (screen.width() - panel.right() - 1)) <= 1);
    // The last cell 51 px above the panel's bottom at 1×, at the factor.
    const int lastTop = window.height() - 51;
    QCOMPARE(f.Degit(during)->geometry().topLeft(), panel.topLeft() + QPoint(qRound(536 * s), qRound(lastTop * s)));

    f.setPanelFullScreen(false);
    QTRY_COMPARE(f.size(), window);
    QCOMPARE(f.pos(), QPoint(30, 40));
    QCOMPARE(f.mask(), f.roundShape());
    QCOMPARE(f.Degit(during)->geometry(), QRect(536, lastTop, 88, 34));
}

void TestPanelView::tallFaceHasItsGridAroundTheCells_data() {
    QTest::addColumn<int>("cells");
    QTest::newRow("30") << 30;
    QTest::newRow("36") << 36;
    QTest::newRow("48") << 48;
}

void TestPanelView::tallFaceHasItsGridAroundTheCells() {
    QFETCH(int, cells);
    const int rows = cells / 6;
    StubHost host;
    Form1 f(host);
    f.setPicture(builtInPanelImage());
    f.setCellCount(cells);
    const QImage img = shown(f, f.rect());
    // The last cell sits in the lowest row of the grid: white lines above and below it,
    // left and right of it, black between line and cell.
    const QRect last = f.Degit(cells)->geometry();
    const QRgb white = qRgb(255, 255, 255);
    QCOMPARE(img.pixel(last.center().x(), last.bottom() + 1), white);
    QCOMPARE(img.pixel(last.center().x(), last.top() - 25), white);
    QCOMPARE(img.pixel(last.left() - 4, last.center().y()), white);
    QCOMPARE(img.pixel(last.right() + 5, last.center().y()), white);
    QCOMPARE(img.pixel(last.left() - 2, last.center().y()), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(last.center().x(), last.top() - 23), qRgb(0, 0, 0));
    // Below the grid the rim, as on the standard face.
    QCOMPARE(img.pixel(last.center().x(), f.height() - 8), qRgb(214, 214, 214));

    // Where no control lies (the heading column and the rim below the standard face's
    // height), the window shows the taller face's drawing, at 1× and drawn afresh at 2×.
    const QRect heading(0, 351, 46, f.height() - 351);
    QCOMPARE(img.copy(heading), panelFaceImage(1.0, rows).copy(heading));
    f.setZoom(2.0);
    const QRect heading2 = scaledRect(heading, 2.0);
    QCOMPARE(shown(f, heading2), panelFaceImage(2.0, rows).copy(heading2));
}

void TestPanelView::pageMark_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("1/2") << QStringLiteral("1/2") << 1.0;
    QTest::newRow("10/12 at 2×") << QStringLiteral("10/12") << 2.0;
    QTest::newRow("none") << QString() << 1.0;
    QTest::newRow("none at 2×") << QString() << 2.0;
}

void TestPanelView::pageMark() {
    QFETCH(QString, text);
    QFETCH(qreal, zoom);
    StubHost host;
    Form1 f(host);
    f.setPicture(builtInPanelImage());
    QVERIFY(f.pageMark()->isHidden());
    f.port().setLabelColor(0x4080FF);
    f.port().setPageMark(QStringLiteral("2/3"));
    QVERIFY(!f.pageMark()->isHidden());
    f.port().setPageMark(text);
    f.setZoom(zoom);
    QCOMPARE(f.pageMark()->isHidden(), text.isEmpty());
    QCOMPARE(f.pageMark()->text(), text);
    // Right of the stop-name line, level with it, on the black face, at the zoom.
    const QRect at = f.pageMark()->geometry();
    QCOMPARE(at, scaledRect(QRect(536, 38, 84, 30), zoom));
    QCOMPARE(f.pageMark()->font().pointSizeF(), 15 * zoom);
    QVERIFY(at.left() > f.ChimeiCtl()->geometry().right());
    QVERIFY(scaledRect(QRect(16, 16, 612, 85), zoom).contains(at));
    for (int k = 1; k <= 24; ++k) {
        QVERIFY(!at.intersects(f.Degit(k)->geometry()));
        QVERIFY(!at.intersects(f.lblSeiriNum(k)->geometry()));
    }
    // In the labels' colour on the face; nothing but the face when empty.
    const QImage img = shown(f, at);
    const QImage face = zoom == 1.0 ? builtInPanelImage().convertToFormat(QImage::Format_RGB32) : panelFaceImage(zoom);
    if (text.isEmpty())
        QCOMPARE(img, face.copy(at));
    else
        QVERIFY(pixelsOf(img, qRgb(255, 128, 64)) > 0);
}

void TestPanelView::largestZoomFitting_data() {
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("rows");
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("4K, 24 cells") << QSize(3840, 2110) << 4 << 4.0;
    QTest::newRow("full HD, 24 cells") << QSize(1920, 1040) << 4 << 2.5;  // 1610 × 878
    QTest::newRow("full HD, 48 cells") << QSize(1920, 1040) << 8 << 1.5;  // 966 × 881
    QTest::newRow("exactly 2×") << QSize(1288, 702) << 4 << 2.0;
    QTest::newRow("one pixel short of 2×") << QSize(1288, 701) << 4 << 1.5;
    QTest::newRow("1280 × 1024 at scale 1.5") << QSize(853, 683) << 4 << 1.0;
    QTest::newRow("smaller than the panel") << QSize(400, 300) << 4 << 1.0;
}

void TestPanelView::largestZoomFitting() {
    QFETCH(QSize, area);
    QFETCH(int, rows);
    QFETCH(qreal, zoom);
    QCOMPARE(Form1::largestZoomFitting(area, rows), zoom);
}

void TestPanelView::zoomStopsAtTheScreen_data() {
    // The offscreen screens of offscreen-screens.json: "large" 2880 × 1800 and "small"
    // 800 × 600 right of it.
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("cells");
    QTest::addColumn<qreal>("asked");
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<bool>("zoomInEnabled");
    QTest::newRow("large, 24 cells, 4×") << "large" << 24 << 4.0 << 4.0 << false;
    QTest::newRow("large, 48 cells, 4×") << "large" << 48 << 4.0 << 3.0 << false;
    QTest::newRow("large, 48 cells, 2.5×") << "large" << 48 << 2.5 << 2.5 << true;
    QTest::newRow("small, 24 cells, 2×") << "small" << 24 << 2.0 << 1.0 << false;
    QTest::newRow("small, 48 cells, 1×") << "small" << 48 << 1.0 << 1.0 << false;
}

void TestPanelView::zoomStopsAtTheScreen() {
    QFETCH(QString, screen);
    QFETCH(int, cells);
    QFETCH(qreal, asked);
    QFETCH(qreal, zoom);
    QFETCH(bool, zoomInEnabled);
    const QScreen* on = nullptr;
    for (const QScreen* s : QGuiApplication::screens())
        if (s->name() == screen)
            on = s;
    if (!on)
        QSKIP("run with QT_QPA_PLATFORM=offscreen:configfile=tests/windows/offscreen-screens.json");
    const QRect area = on->availableGeometry();
    StubHost host;
    Form1 f(host);
    f.port().setCellCount(cells);
    f.move(area.topLeft());
    f.setZoom(asked);
    QCOMPARE(f.zoom(), zoom);
    QCOMPARE(f.size(), QSize(qRound(kPanelFaceWidth * zoom), qRound(panelFaceHeight(cells / CellsPerRow) * zoom)));
    QVERIFY(area.contains(f.frameGeometry()));
    QCOMPARE(f.zoomInAction()->isEnabled(), zoomInEnabled);
    // "拡大" past the stop leaves the window as it is.
    if (!zoomInEnabled) {
        f.zoomIn();
        QCOMPARE(f.zoom(), zoom);
    }
}

void TestPanelView::restoredPlaceComesOnScreen_data() {
    // The screens of offscreen-screens.json; the panel is 644 × 351. Places in pixels.
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("on the large screen") << QPoint(30, 40) << QPoint(30, 40);
    QTest::newRow("on the small screen") << QPoint(2900, 100) << QPoint(2900, 100);
    QTest::newRow("off the small screen's right") << QPoint(5000, 100) << QPoint(3036, 100);
    QTest::newRow("below the small screen, nearer the large") << QPoint(3000, 1016) << QPoint(2236, 1016);
    QTest::newRow("below the large screen") << QPoint(100, 1700) << QPoint(100, 1449);
    QTest::newRow("above and left of both") << QPoint(-900, -900) << QPoint(0, 0);
}

void TestPanelView::restoredPlaceComesOnScreen() {
    QFETCH(QPoint, stored);
    QFETCH(QPoint, placed);
    if (QGuiApplication::screens().size() != 2)
        QSKIP("run with QT_QPA_PLATFORM=offscreen:configfile=tests/windows/offscreen-screens.json");
    StubHost host;
    Form1 f(host);
    f.SetFormInfo({stored.x() * 15, stored.y() * 15});
    QCOMPARE(f.pos(), placed);
    // The start's showing keeps it there.
    f.showAt(stored);
    QCOMPARE(f.pos(), placed);
    QVERIFY(QGuiApplication::screenAt(f.frameGeometry().center()));
    // Left there by a screen that went: what a screen's change does.
    f.move(stored);
    f.keepOnScreen();
    QCOMPARE(f.pos(), placed);
}

QTEST_MAIN(TestPanelView)
#include "test_panelview.moc"
