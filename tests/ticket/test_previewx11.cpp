// SPDX-License-Identifier: GPL-3.0-or-later
// The console's preview on a real X server with a window manager (run under Xvfb and
// openbox), keys and clicks sent through the X server: with the company list open, Return
// and the arrows choose a company and start nothing else; the picture's menu copies it.
#include <QtTest>

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

#include "app/composition.h"
#include "tests/stub/stubhost.h"
#include "tools/route/routecsv.h"
#include "windows/frmctl.h"

namespace {
// A key through the X server to the focused window, as a keyboard sends it.
bool xKey(const char* key) { return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(key)}) == 0; }
}  // namespace

class TestPreviewX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void companyListKeysStartNothing();
    void copyFromTheMenuByKey();
};

void TestPreviewX11::companyListKeysStartNothing() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    QTemporaryDir dir;
    QFile csv(QStringLiteral(ZELMORA_SOURCE_DIR "/data/12.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const RouteBuild b = buildRouteFromCsv(csv.readAll());
    QFile fare(dir.filePath(QStringLiteral("12.hy3")));
    QVERIFY(fare.open(QIODevice::WriteOnly) && fare.write(b.file) == b.file.size());
    fare.close();

    StubHost host;
    Simulation sim;
    ZelmoraApp app(sim, host.host());
    app.start();
    sim.options.fareFolder = dir.path();
    sim.options.preview.previewOn = 1;
    sim.options.preview.pluginPath = QStringLiteral(ZELMORA_SOURCE_DIR "/data/plugins/full.4SP");
    QVERIFY(app.ticketPlugin().SetPlgin(sim.options.preview.pluginPath));
    frmCtl& c = app.ctl();
    c.previewToggle()->setChecked(true);
    for (int k : {10, 0, 0, 0, 1, 2, 11, 0, 0, 1})
        c.keypadKey(k)->click();
    c.resetButton(1)->click();
    host.advance(LampTestMs);
    c.stepButton(1)->click();
    QCOMPARE(sim.io.route.DataIndex, qint16(1));
    c.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&c));

    // Opened by a click, as the operator opens it.
    const QPoint at = c.companyList()->mapToGlobal(c.companyList()->rect().center());
    QVERIFY(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                                         QStringLiteral("click"), QStringLiteral("1")}) == 0);
    QAbstractItemView* view = c.companyList()->view();
    QTRY_VERIFY(view->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    QVERIFY(xKey("Down"));
    QVERIFY(xKey("Right"));
    QVERIFY(xKey("Return"));
    QTRY_VERIFY(!view->isVisible());
    QTRY_COMPARE(c.companyIndex(), 1);
    QCOMPARE(sim.io.route.DataIndex, qint16(1));  // "→" did not step
    QVERIFY(host.idle());                          // Return started no route setting

    // The same keys with the list closed are the console's again.
    QVERIFY(xKey("Right"));
    QTRY_COMPARE(sim.io.route.DataIndex, qint16(2));
    QVERIFY(xKey("Return"));
    QTRY_VERIFY(!host.idle());  // the route setting's lamp test
}

void TestPreviewX11::copyFromTheMenuByKey() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    StubHost host;
    Simulation sim;
    ZelmoraApp app(sim, host.host());
    app.start();
    sim.options.preview.previewOn = 1;
    sim.options.preview.pluginPath = QStringLiteral(ZELMORA_SOURCE_DIR "/data/plugins/full.4SP");
    QVERIFY(app.ticketPlugin().SetPlgin(sim.options.preview.pluginPath));
    frmCtl& c = app.ctl();
    c.previewToggle()->setChecked(true);
    c.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&c));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const QPoint at = c.previewPicture()->mapToGlobal(QPoint(20, 20));
    QVERIFY(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                                         QStringLiteral("click"), QStringLiteral("3")}) == 0);
    QTRY_VERIFY(c.previewMenu()->isVisible());
    // The item chosen by the keyboard; Return takes it and starts no route setting.
    QVERIFY(xKey("Down"));
    QVERIFY(xKey("Return"));
    QTRY_VERIFY(!c.previewMenu()->isVisible());
    QTRY_VERIFY(!QGuiApplication::clipboard()->image().isNull());
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), c.previewImage());
    QVERIFY(host.idle());
}

QTEST_MAIN(TestPreviewX11)
#include "test_previewx11.moc"
