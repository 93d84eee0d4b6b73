// SPDX-License-Identifier: GPL-3.0-or-later
// The program beside a Wayland compositor, run by run-weston.sh under a headless weston
// with QT_QPA_PLATFORM unset, the platform chosen as the program chooses it:
// - "x11": an X server (Xvfb and openbox) beside it: X11 is taken, and the windows stand
//   where the start and the settings put them;
// - "wayland": Wayland alone: the program runs natively, says once that the places are the
//   desktop's, shows both windows without waiting for a frame, keeps its shape, zooms and
//   goes full screen, steps a route and keeps the stored places when it saves at quit.
// With ZELMORA_TEST_SHOTS set to a folder, each case leaves a screenshot there.
#include <QtTest>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include "app/composition.h"
#include "app/platformchoice.h"
#include "controls/digit/digitcell.h"
#include "core/farefile.h"
#include "core/settingsfile.h"
#include "text/sjis.h"
#include "tests/stub/stubhost.h"
#include "windows/screens.h"

namespace {

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }
bool besideWayland() { return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"); }

// A route of two stops: 170 and 190 in cell 1.
void writeRoute(const QString& folder) {
    FareRecordBytes first, second;
    first.name = sjis::encode(QStringLiteral("駅前")).bytes;
    first.values[0] = 170;
    second.name = sjis::encode(QStringLiteral("中町")).bytes;
    second.values[0] = 190;
    QFile file(QDir(folder).filePath(QStringLiteral("12.hy3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(encodeFareFile({first, second}));
}

// A settings file of a first start with the panel's and the console's top left corners at
// places in pixels.
void writeSettings(const QString& path, const QPoint& panel, const QPoint& console) {
    SettingsRecord r = firstStartRecord(QDate::currentDate());
    r.form = FormInfo{panel.x() * 15, panel.y() * 15};
    r.ctrl.left = console.x() * 15;
    r.ctrl.top = console.y() * 15;
    QVERIFY(writeSettingsFile(path, encodeSettings(r)).ok);
}

SettingsRecord readBack(const QString& path) {
    SettingsRecord r;
    const SettingsFileRead read = readSettingsFile(path);
    if (read.state == SettingsFileState::Read)
        decodeSettings(read.bytes, r);
    return r;
}

// The screen as it is now, into the folder ZELMORA_TEST_SHOTS names (nothing without it).
void shoot(const QString& name) {
    const QString folder = qEnvironmentVariable("ZELMORA_TEST_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QTest::qWait(500);  // the windows' paint after their last move
    if (onWayland()) {
        // weston-screenshooter writes wayland-screenshot-<time>.png into its folder.
        QTemporaryDir into;
        QProcess p;
        p.setWorkingDirectory(into.path());
        p.start(QStringLiteral("weston-screenshooter"), {});
        while (p.state() != QProcess::NotRunning)
            QTest::qWait(50);  // the compositor paints the windows meanwhile
        const QStringList shots = QDir(into.path()).entryList({QStringLiteral("*.png")});
        if (!shots.isEmpty()) {
            QFile::remove(QDir(folder).filePath(name));
            QFile::copy(QDir(into.path()).filePath(shots.first()), QDir(folder).filePath(name));
        }
    } else {
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), QDir(folder).filePath(name)});
    }
}

}  // namespace

class TestWayland : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void placesThroughXWayland();
    void nativeStartStepAndQuit();
    void nativeShapeZoomAndFullScreen();
    void programsNote();
};

void TestWayland::initTestCase() {
    if (!besideWayland())
        QSKIP("needs a Wayland compositor (run-weston.sh)");
    // The choice itself: X11 where an X server is there too, Wayland alone otherwise.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QVERIFY2(onWayland(), qPrintable(QGuiApplication::platformName()));
    else
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(desktopPlacesWindows(), onWayland());
}

void TestWayland::placesThroughXWayland() {
    if (onWayland())
        QSKIP("needs an X server beside the compositor");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelmora.in4"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        // No settings: the panel at the top left corner, the console at the bottom right.
        StubHost stub;
        Simulation sim;
        ZelmoraApp app(sim, stub.host(), path);
        app.start();
        QVERIFY(QTest::qWaitForWindowExposed(&app.form1()));
        QVERIFY(QTest::qWaitForWindowExposed(&app.ctl()));
        QTRY_COMPARE_WITH_TIMEOUT(app.form1().frameGeometry().topLeft(), QPoint(0, 0), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(app.ctl().frameGeometry().bottomRight(), screen.bottomRight(), 10000);
        shoot(QStringLiteral("x11-first-start.png"));
    }
    // Stored places come back.
    writeSettings(path, QPoint(45, 60), QPoint(700, 500));
    StubHost stub;
    Simulation sim;
    ZelmoraApp app(sim, stub.host(), path);
    app.start();
    QVERIFY(QTest::qWaitForWindowExposed(&app.form1()));
    QVERIFY(QTest::qWaitForWindowExposed(&app.ctl()));
    QTRY_COMPARE_WITH_TIMEOUT(app.form1().frameGeometry().topLeft(), QPoint(45, 60), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(app.ctl().frameGeometry().topLeft(), QPoint(700, 500), 10000);
    shoot(QStringLiteral("x11-restored.png"));
}

void TestWayland::nativeStartStepAndQuit() {
    if (!onWayland())
        QSKIP("needs Wayland alone");
    QTemporaryDir dir;
    writeRoute(dir.path());
    const QString path = dir.filePath(QStringLiteral("zelmora.in4"));
    // Places on a monitor that is not there (beyond the 1280 × 1024 output): on X11 they
    // would be pulled onto the screen; here they are not used, and kept.
    writeSettings(path, QPoint(2000, 1500), QPoint(3000, 1600));
    StubHost stub;
    Simulation sim;
    ZelmoraApp app(sim, stub.host(), path);
    Form1& f = app.form1();
    frmCtl& c = app.ctl();
    app.start();
    sim.options.fareFolder = dir.path();
    // Both windows show.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(QTest::qWaitForWindowExposed(&c));

    // A step shows its fares.
    for (int k : {10, 1, 2, 11, 1})
        c.keypadKey(k)->click();
    c.resetButton(1)->click();
    stub.advance(LampTestMs);
    QTRY_COMPARE(f.Degit(1)->litText(), QStringLiteral(" 170"));
    QVERIFY(c.stepButton(1)->isEnabled());
    c.stepButton(1)->click();
    stub.settle();
    QTRY_COMPARE(f.Degit(1)->litText(), QStringLiteral(" 190"));
    shoot(QStringLiteral("wayland-step.png"));

    // Quit saves the settings, with the stored places as they were.
    stub.answer = true;
    QVERIFY(c.close());
    const SettingsRecord saved = readBack(path);
    QCOMPARE(saved.form, (FormInfo{2000 * 15, 1500 * 15}));
    QCOMPARE(saved.ctrl.left, 3000 * 15);
    QCOMPARE(saved.ctrl.top, 1600 * 15);
}

void TestWayland::nativeShapeZoomAndFullScreen() {
    if (!onWayland())
        QSKIP("needs Wayland alone");
    StubHost stub;
    Simulation sim;
    ZelmoraApp app(sim, stub.host());
    Form1& f = app.form1();
    app.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QSize atOne = f.size();

    // The shape: the corners are left transparent, the face inside is drawn.
    {
        const QImage picture = f.grab().toImage();
        QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(picture.pixelColor(picture.width() - 1, picture.height() - 1).alpha(), 0);
        QCOMPARE(picture.pixelColor(8, picture.height() / 2).alpha(), 255);
    }
    // A press on the background moves nothing by hand: only the compositor can move it.
    QTest::mousePress(&f, Qt::LeftButton, {}, QPoint(4, f.height() / 2));
    QVERIFY(!f.movingByHand());
    QTest::mouseRelease(&f, Qt::LeftButton, {}, QPoint(4, f.height() / 2));

    // Zoom: the window takes the new size.
    f.setZoom(1.5);
    QTRY_COMPARE(f.windowHandle()->size(), atOne * 1.5);
    QCOMPARE(f.panelScale(), 1.5);

    // Full screen on the monitor the panel is on, and back.
    QScreen* screen = f.screen();
    QVERIFY(screen);
    f.fullScreenAction()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(f.windowHandle()->windowStates() & Qt::WindowFullScreen, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(f.size(), screen->geometry().size(), 5000);
    QCOMPARE(f.panelScale(), Form1::fullScreenScale(screen->geometry().size()));
    shoot(QStringLiteral("wayland-fullscreen.png"));
    f.leaveFullScreenAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(f.windowHandle()->size(), atOne * 1.5, 5000);
    QCOMPARE(f.panelScale(), 1.5);
}

void TestWayland::programsNote() {
    // The program itself, from a folder of its own (its settings and lock live there): on
    // Wayland alone it says once where the places are; beside X11 it says nothing of it
    // and its windows are on the X server.
    const QString note = QString::fromUtf8(windowPlacementNote()).trimmed();
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("zelmora"));
    QVERIFY(QFile::copy(QStringLiteral(ZELMORA_PROGRAM), program));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(program, {});
    QVERIFY(p.waitForStarted());
    QString err;
    const auto readErr = [&] {
        err += QString::fromUtf8(p.readAllStandardError());
        return err;
    };
    if (onWayland()) {
        QTRY_VERIFY_WITH_TIMEOUT(readErr().contains(note), 20000);
    } else {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
        const auto consoleOnX = [] {
            QProcess search;
            search.setStandardOutputFile(QProcess::nullDevice());
            search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                                     QStringLiteral("集中操作盤")});
            return search.waitForFinished(5000) && search.exitCode() == 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(consoleOnX(), 20000);
    }
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
    readErr();
    QCOMPARE(err.count(note), onWayland() ? 1 : 0);
}

// The application object as the program makes it: the platform chosen by the same rule.
int main(int argc, char* argv[]) {
    PlatformArguments platform(argc, argv);
    QApplication app(platform.argc(), platform.argv());
    TestWayland test;
    return QTest::qExec(&test, platform.argc(), platform.argv());
}

#include "test_wayland.moc"
