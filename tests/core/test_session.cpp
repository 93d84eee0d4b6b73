// SPDX-License-Identifier: GPL-3.0-or-later
// The program's procedures on the recording host and windows, without a widget: the
// start in its order, the look, the settings file in and out, the console's state, the
// options and version boxes, and the quit sequence.
#include <QtTest>

#include "core/panelzoom.h"
#include "core/session.h"
#include "core/settingsfile.h"
#include "tests/stub/stubhost.h"
#include "tests/stub/stubports.h"

namespace {

// One session over the recording host and windows, all logging into the host's log; the
// options "dialog" restores by copying, asking for the backlight again on the way.
struct Rig {
    // The options stub is pointed at the simulation's own options, so a restore lands where the
    // session reads them. The callback and the log pointer refer to this very object, so a Rig has
    // to stay where it was built and must not be copied.
    explicit Rig(QString settings = QString()) : session(sim, host.host(), windows(), std::move(settings)) {
        ports.options.values = &sim.options;
        ports.options.reapplyBacklight = [this] { session.reapplyBacklight(); };
    }
    // Runs in the constructor's initialiser list, before session exists, so it may use only
    // members declared above session.
    Session::Ports windows() { return {ports.panel, ports.console, ports.options}; }
    // The log from the first line that starts with `from` on.
    QStringList logFrom(const QString& from) const {
        // Gives everything from the first match to the end of the log, or an empty list without a
        // match. A comparison with mid() then fails cleanly, but a test that indexes the result
        // has to check its size first.
        for (int i = 0; i < host.log.size(); ++i)
            if (host.log[i].startsWith(from))
                return host.log.mid(i);
        return {};
    }

    // The order of these members matters. The ports take the address of the host's log, and the
    // session is built from the host, the ports and the simulation, so it comes last and is
    // destroyed first.
    StubHost host;
    StubPorts ports{&host.log};
    Simulation sim;
    Session session;
};

}  // namespace

// Most tests follow one pattern: build a Rig, call the session, then compare the recorded log and
// the stubs' state. Where the steps before the interesting one also log, the log is cleared in
// between.
class TestSession : public QObject {
    Q_OBJECT
private:
    // Shared by all tests of the class, so each one that writes here uses a file name of its own.
    // The tests that need links or folders in place of files make a separate folder.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void firstStart();
    void boxDuringTheStartPreparesSpeechFirst();
    void sessionWithoutAStartLoadsTheConsoleAtOnce();
    void settingsSurviveAQuitAndAStart();
    void unusableSettingsFileChangesNothing_data();
    void unusableSettingsFileChangesNothing();
    void ctrlData_data();
    void ctrlData();
    void backlightFollowsTheButtons();
    void optionsBox_data();
    void optionsBox();
    void versionBox_data();
    void versionBox();
    void quitSequence();
    void quitNamesEveryFileItCouldNotSave();
    void linkedSettingsFile_data();
    void linkedSettingsFile();
    void linkedZoomFile();
    void ticketLayoutInTheSettingsFile_data();
    void ticketLayoutInTheSettingsFile();
    void ticketLayoutAppliedWithTheLook_data();
    void ticketLayoutAppliedWithTheLook();
};

void TestSession::firstStart() {
    Rig rig;
    rig.session.start();
    // The whole log is compared, so a call that is added, dropped or moved during the start fails
    // here. Several later tests look for single lines of this list.
    const QStringList expected{
        "panel prepare", "console prepare",
        // 1. every fare cell at 0
        "zero",
        // 2. the built-in look, then the options; the console's load at its first use
        "options load", "picture built-in", "labels 1", "label texts 0 0", "console load", "label color 80ff80",
        "digit colors 808080 969696 72d2f8",
        "line look 808080 00ffff face -1 tsugiwa -1 00ffff face -1",
        "picture holder 0", "label color 80ff80",
        // 3-8. shown, placed, rounded, painted
        "console show", "panel move 0,0", "console bottom right", "panel round", "panel repaint",
        // 9. no settings file: nothing read; the panel shown; the speech engine last
        "panel show", "create engine", "tape group 1", "tape caption 音合使用可",
    };
    QCOMPARE(rig.host.log, expected);
    QCOMPARE(rig.session.stage(), Session::Stage::Started);
    QCOMPARE(rig.session.consoleLoad(), Session::ConsoleLoad::Ready);
    // Cell 24 is the last cell of the standard panel, so this shows that the zeroing reached the
    // end.
    QCOMPARE(rig.ports.panel.values.value(24), Value(0));
    QCOMPARE(rig.sim.options.look.labelsOn, qint16(1));
}

void TestSession::boxDuringTheStartPreparesSpeechFirst() {
    // A damaged settings file is reported during the start: the box lets the windows paint,
    // so the console's announcement group is ready before it opens.
    const QString path = m_dir.filePath(QStringLiteral("cut.in4"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Only the first 100 bytes of a whole record, so decoding has to fail and the start has to
    // report it.
    f.write(encodeSettings(SettingsRecord{}).left(100));
    f.close();
    Rig rig(path);
    rig.session.start();
    const QStringList tail = rig.logFrom(QStringLiteral("create engine"));
    // Guards the access to tail[3] below and prints the whole log when the engine was never
    // created.
    QVERIFY2(tail.size() > 3, qPrintable(rig.host.log.join(u'\n')));
    QCOMPARE(tail.mid(0, 3), (QStringList{"create engine", "tape group 1", "tape caption 音合使用可"}));
    QVERIFY(tail[3].startsWith(QStringLiteral("report エラー Code:")));
    // Once only, and the start goes on after the box.
    QCOMPARE(rig.host.log.count(QStringLiteral("create engine")), 1);
    // In a start without a box the engine comes after this line. Here it was already made ready
    // before the box opened, so showing the panel is the last step.
    QCOMPARE(rig.host.log.last(), QStringLiteral("panel show"));
}

void TestSession::sessionWithoutAStartLoadsTheConsoleAtOnce() {
    Rig rig;
    // No start() came before, so nothing holds back the speech engine: it follows the console's
    // load directly instead of waiting for the end of a start.
    rig.session.SetProp();
    const QStringList tail = rig.logFrom(QStringLiteral("console load"));
    QCOMPARE(tail.mid(0, 4), (QStringList{"console load", "create engine", "tape group 1", "tape caption 音合使用可"}));
    rig.host.log.clear();
    // The second call applies the look again but must not repeat the one-time loading, so none of
    // these three lines may appear.
    rig.session.SetProp();
    QCOMPARE(rig.host.log.filter(QRegularExpression(QStringLiteral("^(console load|create engine|options load)"))),
             QStringList{});
}

void TestSession::settingsSurviveAQuitAndAStart() {
    const QString path = m_dir.filePath(QStringLiteral("zelmora.in4"));
    QFile::remove(path);
    {
        // The inner block destroys the first session before the second is built, so whatever comes
        // back can only have come through the files on disk.
        Rig rig(path);
        rig.session.start();
        rig.sim.options.look.digitLit = 0x0000FF;
        rig.sim.options.fareFolder = QStringLiteral("D:\\運賃");
        rig.sim.CustColors[16] = 0x123456;
        rig.ports.panel.digits[24] = DegitCellInfo{1, 3, 2};
        rig.ports.panel.form = FormInfo{675, 900};
        // The zoom is kept in a file of its own, whose path panelZoomPath derives from the
        // settings path. It is read back directly after the block.
        rig.ports.panel.zoomFactor = 2.5;
        rig.ports.console.at = QPoint(300, 200);
        rig.session.setScroll(250, 900);
        rig.session.setLateNight(true);
        rig.session.setInputMode(1);
        rig.session.setPreviewOpen(true);
        rig.session.quit();
        // A save that fails is reported by quit(), so an empty list means both files were written.
        QCOMPARE(rig.host.log.filter(QStringLiteral("report")), QStringList{});
    }
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(readPanelZoom(panelZoomPath(path)), 2.5);

    Rig rig(path);
    rig.session.start();
    QCOMPARE(rig.host.log.filter(QStringLiteral("report")), QStringList{});
    QCOMPARE(rig.sim.options.look.digitLit, qint32(0x0000FF));
    QCOMPARE(rig.sim.options.fareFolder, QStringLiteral("D:\\運賃"));
    QCOMPARE(rig.sim.CustColors[16], qint32(0x123456));
    QCOMPARE(rig.ports.panel.digits[24], (DegitCellInfo{1, 3, 2}));
    // The digit settings come back but not a fare: the cell holds a single blank, where a start
    // without a settings file leaves 0.
    QCOMPARE(rig.ports.panel.values.value(24), Value(QStringLiteral(" ")));
    QCOMPARE(rig.ports.panel.form, (FormInfo{675, 900}));
    QCOMPARE(rig.ports.panel.zoomFactor, 2.5);
    QCOMPARE(rig.ports.console.at, QPoint(300, 200));
    // Speed 250, wait 900 and input mode 1 are the values set in the first run. The simulation and
    // the console window are both compared with this state, since one could be updated without the
    // other.
    const ConsoleState want{0, true, 250, 900, 1, true, -1};
    QCOMPARE(rig.sim.console, want);
    QCOMPARE(rig.ports.console.shown, want);
    // The restored values are applied in order: the options through the dialog (which asks
    // for the backlight again), the console, the panel's place, then the look.
    const QStringList load = rig.logFrom(QStringLiteral("options restore"));
    // The second and third lines come from inside the restore, through the reapplyBacklight
    // callback that the Rig sets. The console is placed before it gets its state, and the
    // stop-name line is told the scroll values last.
    QCOMPARE(load.mid(0, 6), (QStringList{"options restore", "picture holder 0", "label color 80ff80",
                                          "console place 300,200",
                                          "console state speed 250 wait 900 input 1 preview 1 night 1",
                                          "scroll 250 900"}));
    // A first start ends this line with 72d2f8. The restored 0x0000FF in its place shows that the
    // look was applied after the options were read.
    QVERIFY(load.contains(QStringLiteral("digit colors 808080 969696 0000ff")));
}

void TestSession::unusableSettingsFileChangesNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("report");    // how the report begins
    const QByteArray whole = encodeSettings(SettingsRecord{});
    // Three ways to be unreadable: a record that breaks off, no bytes at all, and text that was
    // never a record. Each has to end in one report and no change.
    QTest::newRow("cut short") << whole.left(200) << "report エラー Code:";
    QTest::newRow("empty") << QByteArray("") << "report エラー Code:";
    QTest::newRow("text in its place") << QByteArray("[settings]\nzoom=2\n") << "report エラー Code:";
}

void TestSession::unusableSettingsFileChangesNothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, report);
    // The row's name becomes part of the file name with its blanks replaced, so "cut short" uses
    // bad-cut_short.in4 and the rows do not share a file.
    const QString path = m_dir.filePath(QStringLiteral("bad-%1.in4").arg(QTest::currentDataTag()).replace(u' ', u'_'));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Rig rig(path);
    rig.session.start();
    const QStringList reports = rig.host.log.filter(QStringLiteral("report"));
    // One box only, however much of the record is unusable.
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].startsWith(report), qPrintable(reports[0]));
    // None of the lines that applying a stored record would log may appear, so no part of the file
    // was taken over before the error was noticed.
    QCOMPARE(rig.host.log.filter(QRegularExpression(QStringLiteral("^(options restore|console state|panel place)"))),
             QStringList{});
    QCOMPARE(rig.sim.console, ConsoleState{});
    // The start leaves the unusable file on disk at its old length instead of replacing it with
    // defaults.
    QCOMPARE(QFileInfo(path).size(), qint64(bytes.size()));
}

void TestSession::quitNamesEveryFileItCouldNotSave() {
    // Where neither file can be written (here each name is a folder), the quit names both
    // in one box; the zoom was lost without a word.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelmora.in4"));
    QVERIFY(QDir().mkpath(path));
    // A folder under each name makes both saves fail on any platform, without changing
    // permissions.
    QVERIFY(QDir().mkpath(panelZoomPath(path)));
    Rig rig(path);
    rig.session.start();
    // Clears what the start logged, so that only the boxes of the quit are counted.
    rig.host.log.clear();
    rig.session.quit();
    const QStringList reports = rig.host.log.filter(QStringLiteral("report"));
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains(QDir::toNativeSeparators(path) + QStringLiteral(" を保存できませんでした")), qPrintable(reports[0]));
    QVERIFY2(reports[0].contains(QStringLiteral("パネルの拡大率を保存できませんでした：") + QDir::toNativeSeparators(panelZoomPath(path))),
             qPrintable(reports[0]));

    // Only the zoom failing: it alone is named.
    QVERIFY(QDir(path).removeRecursively());
    Rig again(path);
    again.session.start();
    again.host.log.clear();
    again.session.quit();
    const QStringList zoomOnly = again.host.log.filter(QStringLiteral("report"));
    QCOMPARE(zoomOnly.size(), 1);
    QVERIFY2(zoomOnly[0].startsWith(QStringLiteral("report パネルの拡大率を保存できませんでした")), qPrintable(zoomOnly[0]));
    // The failing zoom must not keep the settings from being written.
    QVERIFY(QFileInfo(path).isFile());
}

void TestSession::linkedSettingsFile_data() {
    QTest::addColumn<QString>("target");   // what the link names: "settings", "text", "none", "folder"
    QTest::addColumn<bool>("followed");    // read at the start and written at the quit
    QTest::newRow("a settings file (a dotfile manager's link)") << "settings" << true;
    // Read silently as settings and replaced by them at the quit: run as root, any file
    // the link named was overwritten.
    QTest::newRow("a system file of text") << "text" << false;
    QTest::newRow("nothing") << "none" << false;
    QTest::newRow("a folder") << "folder" << false;
}

void TestSession::linkedSettingsFile() {
    QFETCH(QString, target);
    QFETCH(bool, followed);
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real"));
    QByteArray before;
    SettingsRecord stored;
    // A folder name that differs from the default, so the test can tell whether the record behind
    // the link was really read.
    stored.options.fareFolder = QStringLiteral("D:\\運賃");
    stored.options.look.labelsOn = 1;
    if (target == QLatin1String("settings"))
        before = encodeSettings(stored);
    else if (target == QLatin1String("text"))
        for (int i = 0; i < 20; ++i)
            before += "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";
    // The folder case creates a folder and the "none" case creates nothing, which leaves the link
    // dangling. The other two write the prepared bytes.
    if (target == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(real));
    } else if (target != QLatin1String("none")) {
        QFile f(real);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    const QString link = dir.filePath(QStringLiteral("zelmora.in4"));
    QVERIFY(QFile::link(real, link));

    Rig rig(link);
    rig.session.start();
    const QStringList reports = rig.host.log.filter(QStringLiteral("report"));
    if (followed) {
        QCOMPARE(reports, QStringList{});
        QCOMPARE(rig.sim.options.fareFolder, QStringLiteral("D:\\運賃"));
    } else {
        QCOMPARE(reports.size(), 1);
        // The box names the file behind the link, not the link, so the user can see what was
        // refused.
        QVERIFY2(reports[0].contains(QDir::toNativeSeparators(real)), qPrintable(reports[0]));
        QCOMPARE(rig.sim.options.fareFolder, QString());
    }
    // A new value, so that the quit has something to write that differs from what is stored.
    rig.sim.options.fareFolder = QStringLiteral("E:\\");
    rig.host.log.clear();
    rig.session.quit();
    // In the refused cases the quit leaves the target alone without a second box; the start has
    // already reported it.
    QCOMPARE(rig.host.log.filter(QStringLiteral("report")), QStringList{});
    // Saving goes through the link. Writing a new file over the link's own name would break the
    // user's arrangement.
    QVERIFY(QFileInfo(link).isSymLink());
    if (followed) {
        SettingsRecord back;
        QFile f(real);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(decodeSettings(f.readAll(), back).ok);
        QCOMPARE(back.options.fareFolder, QStringLiteral("E:\\"));
    } else if (target == QLatin1String("text")) {
        QFile f(real);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    } else {
        // A folder stays a folder, and the missing target of a dangling link is not created by the
        // quit.
        QCOMPARE(QFileInfo::exists(real), target == QLatin1String("folder"));
        QVERIFY(!QFileInfo(real).isFile());
    }
}

void TestSession::linkedZoomFile() {
    // A link to a zoom file is followed; one to another file is neither read nor replaced.
    QTemporaryDir dir;
    const QString zoom = dir.filePath(QStringLiteral("real.zoom")), other = dir.filePath(QStringLiteral("passwd"));
    QVERIFY(writePanelZoom(zoom, 2.0));
    const QByteArray text = "zoom:x:0:0:zoom=3\n";
    {
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text holds "zoom=3" behind 5000 other bytes, so a reader that merely searched for
        // the key would take 3 from a file that is no zoom file.
        f.write(QByteArray(5000, 'x') + text);
    }
    const QString toZoom = dir.filePath(QStringLiteral("a.zoom")), toOther = dir.filePath(QStringLiteral("b.zoom"));
    QVERIFY(QFile::link(zoom, toZoom));
    QVERIFY(QFile::link(other, toOther));
    QCOMPARE(readPanelZoom(toZoom), 2.0);
    QVERIFY(writePanelZoom(toZoom, 1.5));
    // Reading the target itself shows that the write went through the link.
    QCOMPARE(readPanelZoom(zoom), 1.5);
    // A file that is not accepted reads as 1.0, the plain size.
    QCOMPARE(readPanelZoom(toOther), 1.0);
    QString why;
    // The write has to fail and name the target. The comparison at the end then shows its bytes
    // unchanged.
    QVERIFY(!writePanelZoom(toOther, 1.5, &why));
    QVERIFY2(why.contains(QDir::toNativeSeparators(other)), qPrintable(why));
    QFile f(other);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(5000, 'x') + text);
}

void TestSession::ctrlData_data() {
    QTest::addColumn<CtrlDataInfo>("stored");
    QTest::addColumn<ConsoleState>("state");
    QTest::addColumn<QStringList>("scroll");  // what the stop-name line is given
    QTest::addColumn<QPoint>("place");

    CtrlDataInfo plain;
    plain.InputMode = 1;
    plain.scrollSpeed = 300;
    plain.scrollWait = 1200;
    plain.lateNight = 1;
    plain.preview = 1;
    // Stored positions count 15 units to a pixel: 1500 / 15 = 100 and 3000 / 15 = 200, the point
    // expected in the row.
    plain.left = 1500;
    plain.top = 3000;
    QTest::newRow("every field") << plain << ConsoleState{0, true, 300, 1200, 1, true, -1}
                                 << QStringList{"scroll 300 1200"} << QPoint(100, 200);
    // Values beyond the sliders' ends come back at the ends.
    CtrlDataInfo far = plain;
    // The speed is held to at most 2000 and the wait to at least 0, so 99999 becomes 2000 and -5
    // becomes 0, in the state as well as in the line's scroll call.
    far.scrollSpeed = 99999;
    far.scrollWait = -5;
    QTest::newRow("beyond the sliders") << far << ConsoleState{0, true, 2000, 0, 1, true, -1}
                                        << QStringList{"scroll 2000 0"} << QPoint(100, 200);
    // The line takes the sliders' values when they change, as moving a slider gives them.
    CtrlDataInfo unchanged;
    QTest::newRow("sliders where they stand") << unchanged << ConsoleState{} << QStringList{} << QPoint(0, 0);
    // An input mode of neither frame is kept as it was stored.
    CtrlDataInfo odd;
    odd.InputMode = 7;
    QTest::newRow("input mode of no frame") << odd << ConsoleState{0, false, 1, 0, 7, false, -1} << QStringList{}
                                            << QPoint(0, 0);
}

void TestSession::ctrlData() {
    QFETCH(CtrlDataInfo, stored);
    QFETCH(ConsoleState, state);
    QFETCH(QStringList, scroll);
    QFETCH(QPoint, place);
    Rig rig;
    rig.session.SetCtrlDataInfo(stored);
    QCOMPARE(rig.sim.console, state);
    QCOMPARE(rig.ports.console.shown, state);
    QCOMPARE(rig.host.log.filter(QStringLiteral("scroll")), scroll);
    QCOMPARE(rig.ports.console.at, place);
    // What is read back equals what was stored except for the fields that were held to their
    // range. The position has to survive the way to pixels and back, for example 1500 to 100 to
    // 1500.
    CtrlDataInfo back = stored;
    back.InputMode = state.inputMode;
    back.scrollSpeed = state.scrollSpeed;
    back.scrollWait = state.scrollWait;
    QCOMPARE(rig.session.GetCtrlDataInfo(), back);
}

void TestSession::backlightFollowsTheButtons() {
    Rig rig;
    // One colour for each backlight mode, all different, so the logged colour tells which mode was
    // used: mode 2 takes the third, 000003.
    rig.sim.options.look.labelColor = {0x000001, 0x000002, 0x000003};
    rig.session.Option4_Click(2);
    QCOMPARE(rig.sim.console.backlight, 2);
    QCOMPARE(rig.host.log, (QStringList{"picture holder 2", "label color 000003"}));
    // The options' restore applies the mode the buttons last chose.
    rig.host.log.clear();
    rig.session.reapplyBacklight();
    QCOMPARE(rig.host.log.filter(QStringLiteral("label color")), QStringList{"label color 000003"});
    rig.host.log.clear();
    rig.session.SetProp();
    // SetProp sets the label colour twice, once with the look and once with the backlight's
    // picture, as in the first start's log. Both have to use the chosen mode rather than fall back
    // to mode 0.
    QCOMPARE(rig.host.log.filter(QStringLiteral("label color")), (QStringList{"label color 000003", "label color 000003"}));
}

void TestSession::optionsBox_data() {
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QStringList>("after");
    // The stop name is blanked first and then set again, so two lines are expected. After a
    // cleared display only the blanking remains.
    QTest::newRow("the stop name again") << false << QStringList{"chimei ", "chimei 駅前"};
    QTest::newRow("a cleared display stays blank") << true << QStringList{"chimei "};
}

void TestSession::optionsBox() {
    QFETCH(bool, cleared);
    QFETCH(QStringList, after);
    Rig rig;
    // Gives the first stop a name, which the display shows again once the box closes.
    rig.sim.io.table.setCell(1, 1, QStringLiteral("駅前"));
    if (cleared)
        rig.session.route().DisplayClear(true);
    rig.host.log.clear();
    rig.session.showOptions();
    // Both windows are disabled before the box opens and enabled again after it closes, so neither
    // takes input while the options are being changed. The stop name follows only then.
    QCOMPARE(rig.host.log, QStringList({"panel enabled 0", "console enabled 0", "options open", "panel enabled 1",
                                        "console enabled 1"}) + after);
}

void TestSession::versionBox_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::newRow("2026") << QDateTime(QDate(2026, 12, 20), QTime(10, 0));
    // The first moment of a year, where a year taken from anywhere but the host's clock would
    // show.
    QTest::newRow("new year's day 2030") << QDateTime(QDate(2030, 1, 1), QTime(0, 0));
}

void TestSession::versionBox() {
    QFETCH(QDateTime, now);
    Rig rig;
    rig.host.setNow(now);
    rig.session.showVersion();
    QCOMPARE(rig.host.log.size(), 3);
    QCOMPARE(rig.host.log[0], QStringLiteral("panel enabled 0"));
    QVERIFY(rig.host.log[1].startsWith(QStringLiteral("dlg110 1 機種：")));
    QCOMPARE(rig.host.log[2], QStringLiteral("panel enabled 1"));
    // The box shows the version text of this program and the clock's year, licence line last.
    const QString shown = rig.host.versionText;
    // The model is taken from the log rather than written here, and the expected text is then
    // built from it and the clock's year.
    const QString model = rig.host.log[1].mid(QStringLiteral("dlg110 1 機種：").size());
    QCOMPARE(shown, Session::versionText(model, now.date().year()));
    const QStringList lines = shown.split(QStringLiteral("\r\n"));
    // Six lines of text, each ended by a line break, so the split gives a seventh, empty entry.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.at(1), QStringLiteral("バージョン：4.0.0  ServiceRelease 1"));
    QVERIFY(lines.at(4).endsWith(QStringLiteral("2006-") + QString::number(now.date().year())));
    QCOMPARE(lines.at(5), QStringLiteral("ライセンス：GNU General Public License version 3 以降 (GPL-3.0-or-later)"));
    QCOMPARE(lines.at(6), QString());
}

void TestSession::quitSequence() {
    const QString path = m_dir.filePath(QStringLiteral("quit.in4"));
    // Both files are removed first, so finding them at the end proves that this quit wrote them.
    QFile::remove(path);
    QFile::remove(panelZoomPath(path));
    Rig rig(path);
    rig.session.start();
    rig.host.log.clear();
    rig.session.quitStarted();
    rig.session.quit();
    // The complete log of the quit: the stop name blanked, the windows closed, the host released,
    // and no report in between.
    QCOMPARE(rig.host.log, (QStringList{"chimei ", "close all", "released"}));
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(readPanelZoom(panelZoomPath(path)), 1.0);
    // Needed beside the check of the value, because a zoom file that is refused also reads as 1.0.
    QVERIFY(QFileInfo::exists(panelZoomPath(path)));
}

void TestSession::ticketLayoutInTheSettingsFile_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("block");  // whether the file carries the extension block
    // The standard panel writes the file as ever, whatever its cells' digit settings.
    QTest::newRow("standard") << int(TicketLayout::Standard) << false;
    QTest::newRow("pages") << int(TicketLayout::Pages) << true;
    QTest::newRow("48 cells") << int(TicketLayout::Cells48) << true;
}

void TestSession::ticketLayoutInTheSettingsFile() {
    QFETCH(int, layout);
    QFETCH(bool, block);
    const QString path = m_dir.filePath(QStringLiteral("layout-%1.in4").arg(layout));
    QFile::remove(path);
    // The standard layout keeps the default page time; the others another one.
    const TicketOptions tickets{ticketLayoutFromNumber(layout), qint16(block ? 7 : PageSecondsDefault)};
    {
        Rig rig(path);
        rig.session.start();
        rig.sim.options.tickets = tickets;
        // Applies the new layout to the panel before the digit settings are changed, so the quit
        // saves them under that layout.
        rig.session.SetProp();
        rig.ports.panel.digits[1] = DegitCellInfo{1, 3, 2};
        if (block)
            rig.ports.panel.digits[40] = DegitCellInfo{2, 1, 1};
        // Writes the settings. The file is then decoded directly, to see whether the extension
        // block is there without relying on a second start.
        rig.session.quit();
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    SettingsRecord read;
    const SettingsReadResult r = decodeSettings(f.readAll(), read);
    QVERIFY(r.ok);
    QCOMPARE(r.extension == SettingsExtension::Read, block);

    Rig rig(path);
    rig.session.start();
    QCOMPARE(rig.sim.options.tickets, block ? tickets : TicketOptions{});
    QCOMPARE(rig.ports.panel.cellCount(), cellCountOf(ticketLayoutFromNumber(layout)));
    QCOMPARE(rig.ports.panel.digits[1], (DegitCellInfo{1, 3, 2}));
    // Cell 40 lies beyond the standard panel's 24 cells. Its setting comes back where the
    // extension block was written and stays at the default where it was not.
    QCOMPARE(rig.ports.panel.digits[40], (block ? DegitCellInfo{2, 1, 1} : DegitCellInfo{}));
}

void TestSession::ticketLayoutAppliedWithTheLook_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QStringList>("look");  // SetProp's lines up to the labels' texts
    QTest::newRow("standard: as ever") << int(TicketLayout::Standard) << QStringList{"labels 0", "label texts 0 0"};
    QTest::newRow("pages: the 24 cells") << int(TicketLayout::Pages) << QStringList{"labels 0", "label texts 0 0"};
    // The cells must exist before their labels are set, so the change to 48 comes first. The other
    // two rows log no such line, as the panel already has the right number.
    QTest::newRow("48 cells before their labels")
        << int(TicketLayout::Cells48) << QStringList{"cells 48", "labels 0", "label texts 0 0"};
}

void TestSession::ticketLayoutAppliedWithTheLook() {
    QFETCH(int, layout);
    QFETCH(QStringList, look);
    Rig rig;
    // Gets the one-time loading out of the way, so that the log of the next call begins with the
    // look itself.
    rig.session.SetProp();
    rig.host.log.clear();
    rig.sim.options.tickets.layout = ticketLayoutFromNumber(layout);
    rig.session.SetProp();
    QCOMPARE(rig.host.log.mid(0, look.size()), look);
    QCOMPARE(rig.ports.panel.cellCount(), cellCountOf(ticketLayoutFromNumber(layout)));
    // Back to the standard panel.
    rig.sim.options.tickets.layout = TicketLayout::Standard;
    rig.session.SetProp();
    // The change works in both directions: a panel grown to 48 cells shrinks to 24 again.
    QCOMPARE(rig.ports.panel.cellCount(), 24);
}

// QTEST_MAIN creates the application and runs the private slots as tests. The moc output is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestSession)
#include "test_session.moc"
