// SPDX-License-Identifier: GPL-3.0-or-later
// The fare panel and the control panel as real windows (offscreen): the start sequence,
// route setting from the keypad with the lamp test, the digit settings for all cells,
// dragging, sliders, input frames, the options dialog and the quit question, on the
// recording host.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocalSocket>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "controls/digit/digitcell.h"
#include "controls/stopname/chimeictl.h"
#include "core/farefile.h"
#include "text/sjis.h"
#include "app/composition.h"
#include "core/settingsfile.h"
#include "settings/frmoption.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include "tests/stub/stubhost.h"
#include "windows/form1.h"
#include "windows/frmctl.h"

namespace {
// Opens the options with "設定...", runs fn on the open dialog, then presses "OK".
void inOptions(frmCtl& c, std::function<void(frmOption&)> fn) {
    // Clicking the settings button below blocks in the dialog's own event loop, so the work is
    // queued first and runs inside that loop. The lambda holds its own copy of fn.
    QTimer::singleShot(0, [fn] {
        auto* dialog = qobject_cast<frmOption*>(QApplication::activeModalWidget());
        // The cast gives null both when no modal dialog is open and when the open one is of
        // another type. fn is then not run, so a test that must know fn ran has to record
        // something in it and check that afterwards.
        if (!dialog)
            return;
        fn(*dialog);
        // "OK" must be pressed here: the click that opened the dialog returns to the test once the
        // dialog has closed. What fn reads is therefore the state before "OK", and what the test
        // reads after inOptions is the state after it.
        dialog->findChild<QPushButton*>(QStringLiteral("Command4"))->click();
    });
    c.settingsButton()->click();
}

template <class T>
T* optionControl(frmOption& d, const char* name) {
    // findChild matches the whole object name, so the brackets in a name such as "Command8(2)" are
    // part of it and not an index. A wrong name or a wrong T gives null, which the callers here
    // dereference without a check.
    return d.findChild<T*>(QString::fromUtf8(name));
}

// Shows the page holding w, as its page button does.
void showPageOf(frmOption& d, QWidget* w) {
    // The pages are named "page(0)" to "page(5)" and each has a button with the same number. The
    // page found by ancestry decides which button is clicked, so a control can move to another
    // page without a change in the tests.
    for (int i = 0; i < 6; ++i)
        if (d.findChild<QWidget*>(QStringLiteral("page(%1)").arg(i))->isAncestorOf(w))
            d.findChild<QPushButton*>(QStringLiteral("pageButton(%1)").arg(i))->click();
}

// Presses a check box or option button with a real mouse click rather than click(). The page comes
// first, because the click should land on a widget that is showing.
void clickMark(frmOption& d, const char* name) {
    auto* b = optionControl<QAbstractButton>(d, name);
    showPageOf(d, b);
    // x = 7 at half height falls on the mark at the left end of the control, not on its caption.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(7, b->height() / 2));
}

// RGB32 carries no transparency, so a pixel read back compares equal to the plain QColor it was
// filled with.
QImage solidImage(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}
}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows of the slot it is named after. A test normally begins with makeApp(), which
// builds a new host, simulation and program, and cleanup() takes them down again. What outlives a
// test is m_dir with the files in it.
class TestWindows : public QObject {
    Q_OBJECT
private:
    // Lives for the whole run. It holds the route file from initTestCase and the settings files of
    // some tests, so a test that needs a settings file to be absent removes it first.
    QTemporaryDir m_dir;
    // The program is built on references to the simulation and the host. Members are destroyed in
    // reverse order, so declaring m_app last makes it go first.
    std::unique_ptr<StubHost> m_host;
    std::unique_ptr<Simulation> m_sim;
    std::unique_ptr<ZelmoraApp> m_app;

    void makeApp(const QString& settings = QString()) {
        // A second call within one test stands for a restart. The old program must be gone before
        // the host and simulation it refers to are replaced.
        m_app.reset();
        m_host = std::make_unique<StubHost>();
        m_sim = std::make_unique<Simulation>();
        m_app = std::make_unique<ZelmoraApp>(*m_sim, m_host->host(), settings);
        m_app->start();
        // With a settings file the test looks at what the start made of it.
        if (settings.isEmpty()) {
            // Set after the start, so the start itself sees the first-start options. From here on
            // a route number is looked up among the files in m_dir.
            m_sim->options.fareFolder = m_dir.path();
            // Several tests compare the complete log, so entries made by the start have to go.
            // With a settings file they stay, because those tests look for reports made during the
            // start.
            m_host->log.clear();
        }
    }
    // Indexes 0 to 9 are the digits. 10 sends the digits that follow to the route display and 11
    // sends them to the section display, so {10, 1, 2, 11, 1} enters route 12, section 1.
    void keys(std::initializer_list<int> ks) {
        for (int k : ks)
            m_app->ctl().keypadKey(k)->click();
    }

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void startSequence();
    void controlSocketFollowsTheOption();
    void routeResetFromKeypad();
    void savePanelImage_data();
    void savePanelImage();
    void digitSettingsForAllCells_data();
    void digitSettingsForAllCells();
    void dragOnlyFromBackground_data();
    void dragOnlyFromBackground();
    void slidersSendBothValues();
    void inputFramesSwap();
    // Before the quit: a confirmed quit ends the event loops for the rest of the run.
    void optionsDialogOpensAndCloses();
    void optionsKeepAClearedDisplayBlank();
    void ticketPluginChosenOnTheOptionsPage();
    void storedPluginShownOnTheOptionsPage();
    void digitColourAppliesAtOk();
    void labelsHideOnlyAtOk();
    void prefixModeShowsAtTheNextStep();
    void fareFolderTakesEffectAtTheNextRouteSetting();
    void userPanelForOneMode();
    void unreadableRestoredPanelIsReportedTwice();
    void panelPictureDrawing_data();
    void panelPictureDrawing();
    void quitQuestion_data();
    void quitQuestion();
    void closingThePanelAsksTheConsole();
    void versionText_data();
    void versionText();
    void ctrlDataRoundTrip();
    void keyboard();
    void heldKeyIsOnePress_data();
    void heldKeyIsOnePress();
    void inputDuringTheLampTest_data();
    void inputDuringTheLampTest();
    void twoProgramsShareNothing();
    void deselectedListAddsNothing();
    void widenedPreviewStaysOnScreen();
    void settingsSurviveARestart();
    void firstStartWritesNothing();
    void speechPreparedOnceTheWindowsAreShown_data();
    void speechPreparedOnceTheWindowsAreShown();
    void damagedSettingsAreToldAndChangeNothing_data();
    void damagedSettingsAreToldAndChangeNothing();
};

// Writes the route that most tests use: three stops, where stop n has n fares. The loop gives stop
// 1 the fare 170, stop 2 the fares 180 and 170, and stop 3 the fares 190, 180 and 170. The
// expected cell texts in the tests follow from these numbers.
void TestWindows::initTestCase() {
    std::vector<FareRecordBytes> recs;
    for (int n = 1; n <= 3; ++n) {
        FareRecordBytes r;
        // Stop names are stored in the fare file as Shift-JIS bytes, not as Unicode.
        r.name = sjis::encode(QStringLiteral("停留所%1").arg(n)).bytes;
        r.ticket = static_cast<qint16>(n);
        for (int i = 0; i < n; ++i)
            r.values[i] = static_cast<qint16>(170 + 10 * (n - 1 - i));
        recs.push_back(r);
    }
    // The file name is the route number without leading zeros; the keypad entry 00012 finds this
    // file too.
    QFile f(m_dir.filePath(QStringLiteral("12.hy3")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(encodeFareFile(recs));
}

// Qt Test calls this after every test and every data row, also after a failed one. The program
// goes first because it still refers to the simulation and the host.
void TestWindows::cleanup() {
    m_app.reset();
    m_sim.reset();
    m_host.reset();
}

// Fixes the state right after a start without a settings file: the panel at the top left with its
// 24 cells blank, and the console at the bottom right with nothing to step or clear, since no
// route is set.
void TestWindows::startSequence() {
    makeApp();
    Form1& f = m_app->form1();
    QCOMPARE(f.pos(), QPoint(0, 0));
    QCOMPARE(f.size(), QSize(644, 351));
    QVERIFY(f.isVisible());
    QVERIFY(!f.mask().isEmpty());
    // The corners are cut: the very corner pixel is outside, the centre inside.
    QVERIFY(!f.mask().contains(QPoint(0, 0)));
    QVERIFY(f.mask().contains(QPoint(322, 175)));
    for (int i = 1; i <= 24; ++i) {
        QCOMPARE(f.Degit(i)->Value(), Value(0));
        QCOMPARE(f.Degit(i)->litText(), QStringLiteral("    "));  // 0 is blank by the default zero rule
    }
    QCOMPARE(f.lblSeiriNum(1)->text(), QStringLiteral("１"));
    QCOMPARE(f.lblSeiriNum(24)->text(), QStringLiteral("２４"));
    QVERIFY(f.lblSeiriNum(1)->isVisibleTo(&f));
    // The cells and labels in use are numbered from 1 to 24. Index 0 exists as well but stays
    // hidden, so loops over the cells start at 1.
    QVERIFY(f.lblSeiriNum(0)->isHidden() && f.Degit(0)->isHidden());
    QVERIFY(f.TimeDegit(0)->isHidden() && !f.clockTimer().isActive());
    QCOMPARE(f.Degit(7)->geometry(), QRect(50, 183, 88, 34));
    QCOMPARE(f.Degit(11)->geometry(), QRect(439, 183, 88, 34));
    QCOMPARE(f.ChimeiCtl()->geometry(), QRect(139, 33, 390, 39));
    QVERIFY(!f.picture().isNull());
    QCOMPARE(f.picture().size(), QSize(644, 351));
    QVERIFY(f.windowTitle().startsWith(QStringLiteral("Zelmora - 型番:")));

    frmCtl& c = m_app->ctl();
    QVERIFY(c.isVisible());
    QCOMPARE(c.windowTitle(), QStringLiteral("集中操作盤"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The frame is compared, not the client area, so the window's border has to fit on the screen
    // as well. Both sides use QRect::right(), which is left + width - 1, so the two edges match
    // exactly.
    QCOMPARE(c.frameGeometry().right(), screen.right());
    QCOMPARE(c.frameGeometry().bottom(), screen.bottom());
    QVERIFY(!c.stepButton(0)->isEnabled() && !c.stepButton(1)->isEnabled() && !c.clearButton()->isEnabled());
    QVERIFY(c.keypadInFront());
    QCOMPARE(c.keyShapes()[5].boundingRect(), QRect(2, 2, 26, 23));
}

void TestWindows::savePanelImage_data() {
    QTest::addColumn<QString>("picked");  // relative to a fresh folder; empty: cancelled
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("report");
    QTest::newRow("saved") << "panel.png" << true << "";
    QTest::newRow("over an old picture") << "old.png" << true << "";
    QTest::newRow("cancelled") << "" << false << "";
    // A folder that is not there: a message, and no file.
    QTest::newRow("unwritable") << "none/panel.png" << false << "report 画像を保存できません: ";
}

// Saves the panel of a set route through the menu action, with the host answering the file dialog.
// Each row starts with a fresh folder that already holds old.png.
void TestWindows::savePanelImage() {
    QFETCH(QString, picked);
    QFETCH(bool, written);
    QFETCH(QString, report);
    makeApp();
    keys({10, 1, 2, 11, 1});
    m_app->ctl().resetButton(1)->click();
    // The lamp test has to be over, or the picture would show 8888 in the cells and not the fare.
    m_host->advance(LampTestMs);
    QTemporaryDir dir;
    QFile old(dir.filePath(QStringLiteral("old.png")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The host returns this as the user's choice; a null string stands for a cancelled dialog.
    m_host->pickedFile = picked.isEmpty() ? QString() : dir.filePath(picked);
    m_host->log.clear();
    QVERIFY(m_app->form1().saveImageAction()->isEnabled());
    m_app->form1().saveImageAction()->trigger();
    // value(0) gives an empty string for an empty log, so a dialog that did not open fails this
    // check and does not index out of range.
    QVERIFY2(m_host->log.value(0).startsWith(QStringLiteral("save picture 画像を保存 [zelmora-")), qPrintable(m_host->log.join('|')));
    // The file dialog must belong to the panel, whose action opened it, and not to the console.
    QCOMPARE(m_host->lastOwner, &m_app->form1());
    const QStringList reports = m_host->log.filter(QStringLiteral("report"));
    QCOMPARE(reports.size(), report.isEmpty() ? 0 : 1);
    if (!report.isEmpty())
        QVERIFY2(reports.first().startsWith(report), qPrintable(reports.first()));
    if (written) {
        // The panel as it shows: the first stop's fare in cell 1.
        const QImage saved(m_host->pickedFile, "png");
        QCOMPARE(saved.size(), m_app->form1().size());
        // QImage comparison is sensitive to the pixel format, and a picture read from a PNG may
        // come back in another one than the grab. Both are brought to RGB32 first.
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
                 m_app->form1().grab().toImage().convertToFormat(QImage::Format_RGB32));
    } else if (!picked.isEmpty()) {
        QVERIFY(!QFile::exists(m_host->pickedFile));
    }
    // Counts what is left in the folder: old.png alone, or old.png and panel.png. Hidden files are
    // included so that a leftover temporary file would be noticed, also when old.png was replaced.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), picked == QLatin1String("panel.png") ? 2 : 1);
}

// Follows the control socket through the option switched on, switched off, and overruled by the
// command line. The second argument of setControl is the command line's wish: with false the
// option decides, with true the socket opens although the option is off.
void TestWindows::controlSocketFollowsTheOption() {
    makeApp();
    // The socket gets a full path in a folder of its own, so neither a running program nor another
    // test run can hold the same name.
    QTemporaryDir runtime;
    const QString name = QDir(runtime.path()).filePath(QStringLiteral("control"));
    // Off at a first start: nothing listens.
    m_app->setControl(name, false, true);
    QVERIFY(!m_app->control().isListening());
    QVERIFY(!QFileInfo::exists(name));
    // "外部からの操作を許可する" counts when the dialog closes.
    inOptions(m_app->ctl(), [](frmOption& d) { optionControl<QCheckBox>(d, "chkControl")->setChecked(true); });
    QCOMPARE(m_sim->options.control.enabled, qint16(1));
    QVERIFY(m_app->control().isListening());
    QLocalSocket client;
    client.connectToServer(name);
    QVERIFY(client.waitForConnected(2000));
    client.write(R"({"hello": 1})" "\n");
    // qWaitFor keeps the event loop turning, which the server needs because it runs in this same
    // program. Waiting for a whole line avoids reading half a reply.
    QVERIFY(QTest::qWaitFor([&] { return client.canReadLine(); }, 5000));
    QVERIFY(client.readLine().contains(R"("protocol":1)"));
    // Off again: the clients are let go.
    inOptions(m_app->ctl(), [](frmOption& d) { optionControl<QCheckBox>(d, "chkControl")->setChecked(false); });
    QVERIFY(!m_app->control().isListening());
    // The server drops the connection, but the client learns of it through its own events, so the
    // state has to be waited for.
    QVERIFY(QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 5000));
    // --control opens it whatever the option says.
    m_app->setControl(name, true, true);
    QVERIFY(m_app->control().isListening());
}

// One pass through the main work of the console: entry, lamp test, step, clear and the late-night
// fare. The steps build on each other, so the expected fares depend on the stop reached before.
void TestWindows::routeResetFromKeypad() {
    makeApp();
    frmCtl& c = m_app->ctl();
    Form1& f = m_app->form1();
    keys({10, 0, 0, 0, 1, 2, 11, 0, 0, 1});
    QCOMPARE(c.routeDisplay()->text(), QStringLiteral("00012"));
    QCOMPARE(c.sectionDisplay()->text(), QStringLiteral("001"));
    // The keypad has its own reset button, index 1. Index 0 takes the entry from the digit lists,
    // as in inputFramesSwap.
    c.resetButton(1)->click();
    QStringList duringLamp;
    for (int i = 1; i <= 24; ++i)
        duringLamp << f.Degit(i)->litText();
    QCOMPARE(duringLamp, QStringList(24, QStringLiteral("8888")));
    QVERIFY(m_host->log.contains(QStringLiteral("wait 3000")));
    // While the lamp test runs, the console's entry and stepping are unusable.
    QVERIFY(!c.inputFrame(1)->isEnabled() && !c.stepButton(1)->isEnabled() && !c.announcementGroup()->isEnabled());
    // The lamp test ends when the host's time is moved on, so the test does not sit through three
    // real seconds.
    m_host->advance(LampTestMs);
    QVERIFY(c.stepButton(1)->isEnabled() && c.clearButton()->isEnabled() && c.inputFrame(1)->isEnabled());
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 170"));
    QCOMPARE(f.Degit(2)->litText(), QStringLiteral("    "));

    c.stepButton(1)->click();
    // Stepping forward goes from stop 1 to stop 2, whose record holds 180 and 170. Cell 2, blank
    // before, now has a fare.
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 180"));
    QCOMPARE(f.Degit(2)->litText(), QStringLiteral(" 170"));

    // The clear button is a toggle: the first click holds the panel blank and locks the entry, the
    // second brings back the same stop with its fares.
    c.clearButton()->click();  // pressed
    QVERIFY(!c.stepButton(1)->isEnabled() && !c.inputFrame(1)->isEnabled() && !c.sliderFrame()->isEnabled());
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral("    "));
    c.clearButton()->click();  // released
    QVERIFY(c.stepButton(1)->isEnabled() && c.inputFrame(1)->isEnabled());
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 180"));

    // Late-night fare: effective at the next update.
    c.lateNightBox()->setChecked(true);
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 180"));
    // Back to stop 1, whose 170 is doubled to 340. Had the step not been taken, stop 2 would give
    // 360, so the value proves the step as well as the doubling.
    c.stepButton(0)->click();
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 340"));
}

void TestWindows::digitSettingsForAllCells_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("cell7");
    QTest::addColumn<QString>("cell20");
    // Zero rule 1 shows 0; cells keep their numbers.
    QTest::newRow("confirmed") << 1 << QStringLiteral("   0") << QStringLiteral("  45");
    QTest::newRow("cancelled") << 0 << QStringLiteral("    ") << QStringLiteral("  45");
}

// Double-clicking one cell opens the digit dialog, and its result goes to all cells. Cell 7 is the
// one clicked, while 1, 20 and 24 show that the others follow.
void TestWindows::digitSettingsForAllCells() {
    QFETCH(int, result);
    QFETCH(QString, cell7);
    QFETCH(QString, cell20);
    makeApp();
    Form1& f = m_app->form1();
    // A number other than 0 tells the display rule from the value: the zero rule changes how the
    // other cells look, but cell 20 must still hold and show 45.
    f.Degit(20)->setValue(Value(45));
    m_host->dlgResult = result;
    m_host->dlgZero = 1;
    m_host->dlgShift = 0;
    m_host->dlgFill = 0;
    f.cellDoubleClicked(7);
    // The complete log is compared, so exactly one dialog may have opened and nothing may have
    // been reported.
    QCOMPARE(m_host->log, QStringList{"dlg100 keta 4"});
    QCOMPARE(f.Degit(7)->litText(), cell7);
    QCOMPARE(f.Degit(1)->litText(), cell7);
    QCOMPARE(f.Degit(20)->litText(), cell20);
    QCOMPARE(f.Degit(20)->Value(), Value(45));
    QCOMPARE(int(f.Degit(24)->ZeroMode()), result == 1 ? 1 : 0);
    // The console has to be usable again once the dialog is gone, whichever way it was left.
    QVERIFY(m_app->ctl().isEnabled());
}

void TestWindows::dragOnlyFromBackground_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left on the background") << QPoint(600, 20) << int(Qt::LeftButton) << true;
    QTest::newRow("right on the background") << QPoint(600, 20) << int(Qt::RightButton) << false;
    QTest::newRow("left on a label") << QPoint(90, 110) << int(Qt::LeftButton) << false;
    QTest::newRow("left on a cell") << QPoint(90, 140) << int(Qt::LeftButton) << false;
    QTest::newRow("left on the stop-name line") << QPoint(300, 50) << int(Qt::LeftButton) << false;
}

// Plays a press, a move and a release at one point of the panel. The start position is (0, 0), so
// any other position afterwards means the window was dragged.
void TestWindows::dragOnlyFromBackground() {
    QFETCH(QPoint, at);
    QFETCH(int, button);
    QFETCH(bool, moves);
    makeApp();
    Form1& f = m_app->form1();
    // childAt gives null where no child lies, and the panel itself then gets the events. Elsewhere
    // the label, cell or line under the point gets them, as with a real mouse.
    QWidget* target = f.childAt(at) ? f.childAt(at) : &f;
    const QPoint local = target->mapFrom(&f, at);
    const auto b = Qt::MouseButton(button);
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), b, b, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The events are built by hand because a drag needs the move to carry the button held down. A
    // move names no button of its own, so b goes into the buttons argument.
    QMouseEvent move(QEvent::MouseMove, local + QPoint(30, 40), target->mapToGlobal(local + QPoint(30, 40)), Qt::NoButton, b,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPoint(30, 40), target->mapToGlobal(local + QPoint(30, 40)), b,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    QCOMPARE(f.pos() != QPoint(0, 0), moves);
}

// After the start the console and the stop-name line disagree: the line has speed 5 and wait 1500,
// while the wait slider stands at 0. The first real slider change sends both values, so the line's
// 1500 gives way to 0 although just the speed was moved.
void TestWindows::slidersSendBothValues() {
    makeApp();
    frmCtl& c = m_app->ctl();
    ChimeiCtl_KX* line = m_app->form1().ChimeiCtl();
    // Until a slider really changes, the line keeps its own starting values.
    QCOMPARE(line->Speed(), 5);
    QCOMPARE(line->ScrollStartWait(), 1500);
    c.setScrollSpeed(2000);
    QCOMPARE(c.scrollSpeedText(), QStringLiteral("2000"));
    QCOMPARE(line->Speed(), 2000);
    QCOMPARE(line->ScrollStartWait(), 0);  // sent again although its slider did not move
    c.setScrollWait(700);
    QCOMPARE(c.scrollWaitText(), QStringLiteral("700"));
    QCOMPARE(line->ScrollStartWait(), 700);
}

// A double-click on a free spot of an input frame changes between the keypad (mode 0) and the
// digit lists (mode 1). The mode also decides where a route setting takes its digits from.
void TestWindows::inputFramesSwap() {
    makeApp();
    frmCtl& c = m_app->ctl();
    QCOMPARE(c.InputMode(), 0);
    QVERIFY(c.keypadInFront());
    QTest::mouseDClick(c.inputFrame(1), Qt::LeftButton, {}, QPoint(5, 160));
    QCOMPARE(c.InputMode(), 1);
    QVERIFY(!c.keypadInFront());
    // The digit lists now take the route: only the last two lists chosen.
    c.routeList(3)->setCurrentRow(1);
    c.routeList(4)->setCurrentRow(2);
    c.sectionList(2)->setCurrentRow(1);
    c.resetButton(0)->click();
    m_host->advance(LampTestMs);
    QCOMPARE(m_sim->io.route.KeitouText, QStringLiteral("12"));
    QTest::mouseDClick(c.inputFrame(0), Qt::LeftButton, {}, QPoint(5, 160));
    QCOMPARE(c.InputMode(), 0);
    QVERIFY(c.keypadInFront());
}

void TestWindows::quitQuestion_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("No changes nothing") << false << QStringList{"ask Zelmoraの終了確認"};
    // The sound slots close, then the speech engine goes.
    QTest::newRow("Yes runs the quit steps") << true << QStringList{"ask Zelmoraの終了確認", "close all", "released"};
}

// close() returns whether the window accepted it, so it must equal the user's answer. On "No" the
// log ends with the question, which shows that no quit step ran early.
void TestWindows::quitQuestion() {
    QFETCH(bool, yes);
    QFETCH(QStringList, log);
    makeApp();
    frmCtl& c = m_app->ctl();
    m_host->answer = yes;
    QVERIFY(c.close() == yes);
    QCOMPARE(m_host->log, log);
    QCOMPARE(c.isVisible(), !yes);
    // Quitting also empties the keypad's key shapes; a "No" leaves them alone, since the console
    // goes on being used.
    if (yes)
        QVERIFY(c.keyShapes()[0].isEmpty());
}

// Closing the panel goes through the same question as closing the console. The answer "No" must
// keep both windows, or the program would run on with half of its display.
void TestWindows::closingThePanelAsksTheConsole() {
    makeApp();
    m_host->answer = false;
    QVERIFY(!m_app->form1().close());
    QCOMPARE(m_host->log, QStringList{"ask Zelmoraの終了確認"});
    QVERIFY(m_app->form1().isVisible());
    QVERIFY(m_app->ctl().isVisible());
}

void TestWindows::versionText_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("year");
    QTest::newRow("zelmora, 2026") << QStringLiteral("zelmora") << 2026;
    QTest::newRow("a renamed program, 2031") << QStringLiteral("zelmora-test") << 2031;
}

void TestWindows::versionText() {
    QFETCH(QString, model);
    QFETCH(int, year);
    const QString text = Session::versionText(model, year);
    // Every line ends in CR LF, the licence line included; no bare LF or CR anywhere.
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // Every CR LF pair holds exactly one LF and one CR. Equal counts therefore mean that neither
    // occurs alone; a single bare LF would make the left side one larger.
    QCOMPARE(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));
    QCOMPARE(text.count(QLatin1Char('\r')), text.count(QStringLiteral("\r\n")));
    // The text ends in CR LF, so the split leaves an empty string at the end, and the expected
    // list needs it too.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const QStringList expected{
        QStringLiteral("機種：") + model,
        QStringLiteral("バージョン：4.0.0  ServiceRelease 1"),
        QString(),
        QStringLiteral("配布：Zelmora バス運賃表示器シミュレーター 配布チーム"),
        QStringLiteral("開発：Zelmora 開発チーム　Copyright (C) 2006-") + QString::number(year),
        QStringLiteral("ライセンス：GNU General Public License version 3 以降 (GPL-3.0-or-later)"),
        QString(),  // after the last CR LF
    };
    QCOMPARE(lines, expected);
}

// Puts a full console record in and takes it out again. The whole structure is compared, so a
// field that is set but not read back, or the reverse, fails here.
void TestWindows::ctrlDataRoundTrip() {
    makeApp();
    frmCtl& c = m_app->ctl();
    CtrlDataInfo in;
    in.InputMode = 1;
    in.scrollSpeed = 300;
    in.scrollWait = 1200;
    in.lateNight = 1;
    in.preview = 1;
    // Positions in the record count 15 to the pixel, so this is 100 pixels from the left and 200
    // from the top. Multiples of 15 come back unchanged after the conversion to whole pixels.
    in.left = 1500;
    in.top = 3000;
    m_app->session().SetCtrlDataInfo(in);
    QCOMPARE(m_app->session().GetCtrlDataInfo(), in);
    QVERIFY(!c.keypadInFront());
    QCOMPARE(m_app->form1().ChimeiCtl()->Speed(), 300);
    // The preview flag of the record also has to widen the console, not just set its switch.
    QCOMPARE(c.width(), 594);
}

void TestWindows::keyboard() {
    makeApp();
    frmCtl& c = m_app->ctl();
    // Keys go to the active window, so the test makes the console active and waits for it before
    // typing.
    c.activateWindow();
    QApplication::setActiveWindow(&c);
    QVERIFY(QTest::qWaitForWindowActive(&c));
    // Digits go to the keypad; Enter presses its "リセット".
    QTest::keyClick(&c, Qt::Key_1);
    QTest::keyClick(&c, Qt::Key_2);
    // No display key has been pressed yet, so this also fixes where digits go after a start: to
    // the section display.
    QCOMPARE(c.sectionDisplay()->text(), QStringLiteral("12"));
    QTest::keyClick(&c, Qt::Key_Escape);
    // Keys 11 and 10 choose the target display for typed digits as well as for clicked ones. The
    // section is entered first here, which shows that the order of the two does not matter.
    c.keypadKey(11)->click();
    QTest::keyClick(&c, Qt::Key_1);
    c.keypadKey(10)->click();
    QTest::keyClick(&c, Qt::Key_1);
    QTest::keyClick(&c, Qt::Key_2);
    QTest::keyClick(&c, Qt::Key_Return);
    m_host->advance(LampTestMs);
    QCOMPARE(m_sim->io.route.KeitouText, QStringLiteral("12"));
    // DataIndex counts from 0, so section 1 is index 0. Space and Right then go on to 1 and 2, the
    // last of the three stops, and Left goes back to 1.
    QCOMPARE(m_sim->io.route.DataIndex, qint16(0));
    QTest::keyClick(&c, Qt::Key_Space);
    QCOMPARE(m_sim->io.route.DataIndex, qint16(1));
    QTest::keyClick(&c, Qt::Key_Right);
    QCOMPARE(m_sim->io.route.DataIndex, qint16(2));
    QTest::keyClick(&c, Qt::Key_Left);
    QCOMPARE(m_sim->io.route.DataIndex, qint16(1));
}

void TestWindows::heldKeyIsOnePress_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("marked");  // the repeated presses marked as auto-repeated
    // A held Enter set the route again each time the lamp test had ended.
    QTest::newRow("Enter, presses without a release") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter, presses marked as repeats") << int(Qt::Key_Return) << true;
    QTest::newRow("Space, presses without a release") << int(Qt::Key_Space) << false;
}

// A key that stays down must act once, however many presses arrive and even when the lamp test
// that blocked it has ended. A release in between makes the next press count again.
void TestWindows::heldKeyIsOnePress() {
    QFETCH(int, key);
    QFETCH(bool, marked);
    makeApp();
    frmCtl& c = m_app->ctl();
    c.activateWindow();
    QApplication::setActiveWindow(&c);
    QVERIFY(QTest::qWaitForWindowActive(&c));
    // The route is set before the two spies are created, so they count what the key does and not
    // this preparation. Starting at stop 1 also leaves room for the two steps of the Space row.
    keys({10, 1, 2, 11, 1});
    c.resetButton(1)->click();
    m_host->advance(LampTestMs);
    QSignalSpy settings(&c, &frmCtl::resetClicked);
    QSignalSpy steps(&c, &frmCtl::stepClicked);
    // The signal that counts depends on the key: Enter sets the route, Space steps. A reference is
    // used because a QSignalSpy cannot be copied.
    QSignalSpy& acted = key == Qt::Key_Return ? settings : steps;
    // The key goes down and stays down; between its presses the lamp test ends.
    QTest::keyPress(&c, Qt::Key(key));
    m_host->advance(LampTestMs);
    for (int i = 0; i < 5; ++i) {
        if (marked)
            QTest::simulateEvent(&c, true, key, Qt::NoModifier, QString(), true);
        else
            QTest::keyPress(&c, Qt::Key(key));
        m_host->advance(LampTestMs);
    }
    QCOMPARE(acted.size(), 1);
    // Released and pressed again: a second press.
    QTest::keyRelease(&c, Qt::Key(key));
    QTest::keyClick(&c, Qt::Key(key));
    m_host->advance(LampTestMs);
    QCOMPARE(acted.size(), 2);
}

void TestWindows::inputDuringTheLampTest_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter held: one route setting") << int(Qt::Key_Return);
    QTest::newRow("Space held: no step into the lamp test") << int(Qt::Key_Space);
    QTest::newRow("→ held: no step into the lamp test") << int(Qt::Key_Right);
}

// Presses a key twenty times while a lamp test is running and checks that neither a second route
// setting nor a step gets through. Either one would leave the cells and the stop-name line showing
// different stops once the test ends.
void TestWindows::inputDuringTheLampTest() {
    QFETCH(int, key);
    makeApp();
    m_sim->options.sound.routeSetting = QStringLiteral("route.wav");
    frmCtl& c = m_app->ctl();
    Form1& f = m_app->form1();
    c.activateWindow();
    QApplication::setActiveWindow(&c);
    QVERIFY(QTest::qWaitForWindowActive(&c));
    // A route set at section 1, stepped to stop 2, then set again.
    keys({10, 1, 2, 11, 1});
    c.resetButton(1)->click();
    m_host->advance(LampTestMs);
    c.stepButton(1)->click();
    // This second setting starts the lamp test that the key presses fall into. The step before it
    // matters: the panel was at stop 2 and must return to stop 1, so a leftover of the old row
    // would be seen.
    c.resetButton(1)->click();
    // The sound of this route setting is already in the log at this point. Cleared here, any later
    // route.wav can come from the key alone.
    m_host->log.clear();
    for (int i = 0; i < 20; ++i) {
        QTest::keyPress(&c, Qt::Key(key), Qt::NoModifier);
        // Lets queued reactions run between the presses, so a delayed handler cannot slip past the
        // checks.
        QCoreApplication::processEvents();
    }
    QTest::keyRelease(&c, Qt::Key(key), Qt::NoModifier);
    QVERIFY(m_host->log.filter(QStringLiteral("route.wav")).isEmpty());
    m_host->advance(LampTestMs);
    // One lamp test has been waited out; a second one started by the key would still be pending
    // here.
    QVERIFY(m_host->idle());
    // The panel shows one row: the start stop, cells and line alike.
    QCOMPARE(m_sim->io.route.DataIndex, qint16(0));
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 170"));
    // A separate control, given the name of stop 1 and the same prefix mode, serves as the
    // reference. Comparing the layouts finds a name of another stop or a half-updated line without
    // fixed coordinates in the test.
    ChimeiCtl_KX alone;
    alone.readProperties({});
    alone.setTsugiwaMode(f.ChimeiCtl()->TsugiwaMode());
    alone.SetChimei(QStringLiteral("停留所1"));
    QCOMPARE(f.ChimeiCtl()->layout().places, alone.layout().places);
}

void TestWindows::optionsDialogOpensAndCloses() {
    makeApp();
    frmCtl& c = m_app->ctl();
    Form1& f = m_app->form1();
    bool wasUsable = false, othersDisabled = false;
    // The lambda may refer to the local variables because the click below returns after the dialog
    // has closed. The results go into flags because a QVERIFY in a lambda would leave just the
    // lambda. Both flags start as false, so a dialog that does not appear fails the test.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        othersDisabled = !c.isEnabled() && !f.isEnabled();
        // The dialog belongs to neither disabled window, so it stays usable.
        wasUsable = dialog->isEnabled() && dialog->findChild<QPushButton*>(QStringLiteral("Command4"))->isEnabled();
        dialog->findChild<QPushButton*>(QStringLiteral("Command4"))->click();
    });
    c.settingsButton()->click();
    QVERIFY(othersDisabled);
    QVERIFY(wasUsable);
    QVERIFY(c.isEnabled() && f.isEnabled());
    QVERIFY(!m_app->options().isVisible());
}

// "OK" in the options applies the settings to the panel again. That must not bring back the stop
// name while the clear button is held down, nor blank it once the button is released.
void TestWindows::optionsKeepAClearedDisplayBlank() {
    makeApp();
    frmCtl& c = m_app->ctl();
    ChimeiCtl_KX* line = m_app->form1().ChimeiCtl();
    keys({10, 1, 2, 11, 1});
    c.resetButton(1)->click();
    m_host->advance(LampTestMs);
    QVERIFY(!line->isBlank());
    c.clearButton()->click();  // pressed
    QVERIFY(line->isBlank());
    const auto closeOptions = [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->findChild<QPushButton*>(QStringLiteral("Command4"))->click();
    };
    // A single shot closes one dialog, so it is armed again before each opening.
    QTimer::singleShot(0, closeOptions);
    c.settingsButton()->click();
    QVERIFY(line->isBlank());
    // The name comes back at the release, and after the options dialog as before.
    c.clearButton()->click();
    QVERIFY(!line->isBlank());
    QTimer::singleShot(0, closeOptions);
    c.settingsButton()->click();
    QVERIFY(!line->isBlank());
}

// The colour is picked in the dialog but must reach the cells at "OK". The value seen in between
// is kept in beforeOk and checked outside, where a failure ends the test.
void TestWindows::digitColourAppliesAtOk() {
    makeApp();
    Form1& f = m_app->form1();
    m_host->pickedColor = 0x0000FF;
    quint32 beforeOk = 0;
    inOptions(m_app->ctl(), [&](frmOption& d) {
        optionControl<QPushButton>(d, "Command8(2)")->click();
        beforeOk = f.Degit(1)->DegitForeColor();
    });
    QCOMPARE(beforeOk, quint32(0x72D2F8));
    for (int i = 1; i <= 24; ++i)
        QCOMPARE(f.Degit(i)->DegitForeColor(), quint32(0x0000FF));
    // The two clock digits are hidden after a plain start, yet they take the colour as well, so
    // they match the fare cells when they are shown.
    QCOMPARE(f.TimeDegit(0)->DegitForeColor(), quint32(0x0000FF));
    QCOMPARE(f.TimeDegit(1)->DegitForeColor(), quint32(0x0000FF));
    QCOMPARE(f.Degit(1)->BackColor(), quint32(0x808080));
}

void TestWindows::labelsHideOnlyAtOk() {
    makeApp();
    Form1& f = m_app->form1();
    bool shownBeforeOk = false;
    inOptions(m_app->ctl(), [&](frmOption& d) {
        clickMark(d, "Check1");
        // isVisibleTo asks whether the label would show if the panel does. The answer does not
        // depend on the state of the panel window itself.
        shownBeforeOk = f.lblSeiriNum(1)->isVisibleTo(&f);
    });
    QVERIFY(shownBeforeOk);
    QCOMPARE(m_sim->options.look.labelsOn, qint16(0));
    for (int k = 1; k <= 24; ++k)
        QVERIFY(!f.lblSeiriNum(k)->isVisibleTo(&f));
}

// The route has three stops, which is just enough: the step to stop 2 shows no prefix, then the
// option is changed, and the step to stop 3 shows it.
void TestWindows::prefixModeShowsAtTheNextStep() {
    makeApp();
    ChimeiCtl_KX* line = m_app->form1().ChimeiCtl();
    keys({10, 1, 2, 11, 1});
    m_app->ctl().resetButton(1)->click();
    m_host->advance(LampTestMs);
    m_app->ctl().stepButton(1)->click();
    m_host->settle();
    QVERIFY(!line->hasTsugiwa());  // no entry chosen at first start: no prefix
    inOptions(m_app->ctl(), [](frmOption& d) { optionControl<QComboBox>(d, "Combo6")->setCurrentIndex(1); });
    m_app->ctl().stepButton(1)->click();
    m_host->settle();
    QCOMPARE(m_sim->io.route.DataIndex, qint16(2));
    QVERIFY(line->hasTsugiwa());
    QCOMPARE(line->TsugiwaMode(), 1);
}

void TestWindows::fareFolderTakesEffectAtTheNextRouteSetting() {
    makeApp();
    // The folder name has Japanese characters and spaces on purpose, so the path has to survive
    // the picker, the option and the file access unharmed. Qt replaces the X's with a unique
    // ending.
    QTemporaryDir other(QDir::tempPath() + QStringLiteral("/運賃 データ XXXXXX"));
    FareRecordBytes r;
    r.name = sjis::encode(QStringLiteral("別の停留所")).bytes;
    QFile file(other.filePath(QStringLiteral("12.hy3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Two stops, where the route 12 in m_dir has three. The count and the name both tell which
    // folder the file was read from.
    file.write(encodeFareFile({r, r}));
    file.close();
    m_host->pickedFolder = other.path();
    inOptions(m_app->ctl(), [](frmOption& d) { optionControl<QPushButton>(d, "Command3(0)")->click(); });
    QCOMPARE(m_sim->options.fareFolder, other.path());
    keys({10, 1, 2, 11, 1});
    m_app->ctl().resetButton(1)->click();
    m_host->advance(LampTestMs);
    QCOMPARE(m_sim->io.table.stopName(1), QStringLiteral("別の停留所"));
    QCOMPARE(m_sim->io.route.DataCount, qint16(2));
}

// Gives a picture of its own to one backlight mode and walks through all three. The other two must
// keep the built-in panel, so a change of mode has to choose the picture anew.
void TestWindows::userPanelForOneMode() {
    makeApp();
    Form1& f = m_app->form1();
    frmCtl& c = m_app->ctl();
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("ON1 パネル.bmp"));
    QVERIFY(solidImage(644, 351, Qt::red).save(user, "BMP"));
    const QImage builtIn = f.picture();
    m_host->pickedFile = user;
    inOptions(c, [](frmOption& d) {
        clickMark(d, "Option3(1)");  // 個別に設定する
        clickMark(d, "Option3(2)");  // ON1: ユーザーパネル
        optionControl<QPushButton>(d, "Command6(1)")->click();
    });
    QCOMPARE(f.picture(), builtIn);  // the mode is still OFF
    c.backlightButtons()[1]->click();
    QCOMPARE(f.picture().pixelColor(100, 100), QColor(Qt::red));
    c.backlightButtons()[2]->click();
    QCOMPARE(f.picture(), builtIn);
    c.backlightButtons()[0]->click();
    QCOMPARE(f.picture(), builtIn);
    QVERIFY(m_host->log.filter(QStringLiteral("report")).isEmpty());
}

void TestWindows::unreadableRestoredPanelIsReportedTwice() {
    makeApp();
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("off.bmp")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // A copy is changed, not the live options, because the record has to arrive through
    // SetOptionInfo as it does from a settings file.
    OptionValues record = m_sim->options;
    record.look.panelAssign.choose(1);
    record.look.panelKind[0].choose(1);
    // Index 0 is the mode the panel is in after a start, so the unreadable file is wanted at once
    // and not at a later change of mode.
    record.look.panelPath[0] = text.fileName();
    // What the settings restore does: the options, then SetProp.
    m_app->options().SetOptionInfo(record);
    m_app->SetProp();
    const QStringList reports = m_host->log.filter(QStringLiteral("report"));
    // SetOptionInfo and SetProp each try to load the picture and each report the failure, which
    // makes two reports.
    QCOMPARE(reports.size(), 2);
    QVERIFY(reports[0].contains(QStringLiteral("エラーコード：481")));
    // A failed load still leaves the panel with a picture of full size.
    QCOMPARE(m_app->form1().picture().size(), QSize(644, 351));
}

void TestWindows::panelPictureDrawing_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QPoint>>("picture");  // points the picture covers
    QTest::addColumn<QList<QPoint>>("grey");     // points it leaves to the window's grey
    // A picture 320 wide covers x = 0 to 319, so 319 is the last blue column and 320 the first
    // grey one. The same holds for the rows 199 and 200.
    QTest::newRow("smaller: grey to the right and below") << QSize(320, 200) << QList<QPoint>{{319, 199}, {0, 199}}
                                                          << QList<QPoint>{{320, 10}, {10, 200}, {600, 340}};
    QTest::newRow("smaller: grey below") << QSize(644, 200) << QList<QPoint>{{643, 199}} << QList<QPoint>{{643, 200}, {300, 350}};
    // The window's edges (within its round corners) show the picture to the last pixel.
    QTest::newRow("as large") << QSize(644, 351) << QList<QPoint>{{643, 200}, {300, 350}} << QList<QPoint>{};
    QTest::newRow("larger: the top left part") << QSize(800, 400) << QList<QPoint>{{643, 200}, {300, 350}} << QList<QPoint>{};
}

// The picture is drawn from the top left without scaling: a smaller one leaves grey, a larger one
// is cut off. The window keeps its size in every row.
void TestWindows::panelPictureDrawing() {
    QFETCH(QSize, size);
    QFETCH(QList<QPoint>, picture);
    QFETCH(QList<QPoint>, grey);
    makeApp();
    Form1& f = m_app->form1();
    QImage image = solidImage(size.width(), size.height(), Qt::blue);
    image.setPixelColor(20, 20, Qt::red);  // unscaled from the top left: one pixel stays one, in place
    f.setPicture(image);
    // The window's own drawing, without the cells and labels on it.
    QImage shown(f.size(), QImage::Format_RGB32);
    // Without the DrawChildren flag the cells and labels are left out; they would cover some of
    // the points tested.
    f.render(&shown, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    QCOMPARE(f.size(), QSize(644, 351));
    // Scaling would move the red pixel or spread it over its neighbours, so the blue pixels on
    // both sides of it are checked too.
    QCOMPARE(shown.pixelColor(20, 20), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(19, 19), QColor(Qt::blue));
    QCOMPARE(shown.pixelColor(21, 21), QColor(Qt::blue));
    for (const QPoint& p : picture)
        QCOMPARE(shown.pixelColor(p), QColor(Qt::blue));
    for (const QPoint& p : grey)
        QCOMPARE(shown.pixelColor(p), QColor(192, 192, 192));
}

// Works on the widgets of the options page without opening the dialog, so no "OK" is involved: the
// plugin path is in the options right after the choice. The parts build on each other, since the
// rejected file and the cancelled choice are judged by the plugin loaded first.
void TestWindows::ticketPluginChosenOnTheOptionsPage() {
    makeApp();
    frmOption& options = m_app->options();
    frmCtl& c = m_app->ctl();
    auto* path = options.findChild<QLineEdit*>(QStringLiteral("txtSeiriPlgDir"));
    auto* properties = options.findChild<QListWidget*>(QStringLiteral("lstPlgProperty"));
    auto* remarks = options.findChild<QPlainTextEdit*>(QStringLiteral("txtPlgComment"));
    auto* pick = options.findChild<QPushButton*>(QStringLiteral("cmdSeiriPlg"));
    QVERIFY(path && properties && remarks && pick);
    const QString full = QStringLiteral(ZELMORA_SOURCE_DIR "/data/plugins/full.4SP");
    // The plugin frame is usable once the preview is switched on.
    QVERIFY(!pick->isEnabled());
    options.findChild<QCheckBox*>(QStringLiteral("chkUseSeiriPrev"))->click();
    QVERIFY(pick->isEnabled());

    // A good plugin: its path, ten property lines with a barcode, its remarks, the preview
    // sized to it and its three companies on the console.
    m_host->pickedFile = full;
    pick->click();
    QCOMPARE(m_host->log.filter(QStringLiteral("file ")).size(), 1);
    QVERIFY(m_host->log.filter(QStringLiteral("file ")).first().startsWith(QStringLiteral("file プラグインの選択")));
    QCOMPARE(path->text(), full);
    QCOMPARE(m_sim->options.preview.pluginPath, full);
    QCOMPARE(properties->count(), 10);
    QCOMPARE(properties->item(0)->text(), QStringLiteral("日付の印字 ---> 可能"));
    QVERIFY(!remarks->toPlainText().isEmpty());
    QCOMPARE(c.companyList()->count(), 3);

    // A file that is no plugin: the message, the previous plugin kept, the companies gone.
    const QString bad = m_dir.filePath(QStringLiteral("bad.4SP"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a ticket plugin");
    f.close();
    m_host->pickedFile = bad;
    m_host->log.clear();
    pick->click();
    // The box keeps its text and says why in its detailed text, as zelmora-ticket info
    // does; it used to say only the text.
    const QString why = TicketPlugins().load(bad).error;
    QVERIFY(!why.isEmpty());
    QCOMPARE(m_host->log.filter(QStringLiteral("report")),
             QStringList{QStringLiteral("report プラグインロードエラー: 指定したファイルはプラグインでないか、内容が不正です [%1]")
                             .arg(why)});
    QCOMPARE(path->text(), full);
    QCOMPARE(properties->count(), 10);
    // Path and properties still describe the previous plugin, but the console's company list is
    // empty: a rejected file does not leave everything as it was.
    QCOMPARE(c.companyList()->count(), 0);

    // Cancelled: nothing changes, nothing is said.
    m_host->pickedFile.clear();
    m_host->log.clear();
    pick->click();
    QCOMPARE(m_host->log.filter(QStringLiteral("report")), QStringList{});
    QCOMPARE(path->text(), full);

    // The clear button empties the path, the properties and the remarks only.
    options.findChild<QPushButton*>(QStringLiteral("cmdSeiriPlgClear"))->click();
    QCOMPARE(path->text(), QString());
    QCOMPARE(m_sim->options.preview.pluginPath, QString());
    QCOMPARE(properties->count(), 0);
    QVERIFY(remarks->toPlainText().isEmpty());
}

void TestWindows::widenedPreviewStaysOnScreen() {
    makeApp();
    frmCtl& c = m_app->ctl();
    const QRect area = c.screen()->availableGeometry();
    // The console starts flush with the right edge, so making it wider without moving it would
    // push it off the screen. It has to shift to the left, but not beyond the left edge.
    QCOMPARE(c.frameGeometry().right(), area.right());  // the start's corner
    c.previewToggle()->click();
    QCOMPARE(c.width(), 594);
    QVERIFY(c.frameGeometry().right() <= area.right());
    QVERIFY(c.frameGeometry().left() >= area.left());
}

void TestWindows::deselectedListAddsNothing() {
    makeApp();
    frmCtl& c = m_app->ctl();
    QTest::mouseDClick(c.inputFrame(1), Qt::LeftButton, {}, QPoint(5, 160));  // the digit lists
    c.routeList(3)->setCurrentRow(1);
    c.routeList(4)->setCurrentRow(2);
    c.sectionList(2)->setCurrentRow(1);
    // Ctrl+click on the chosen entry of list 4 (the fourth route digit) deselects it.
    QListWidget* list = c.routeList(3);
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list around it.
    const QPoint at = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    // In Qt a list can keep its current row after the entry is deselected. Reading the digits by
    // current row would still give 12 here, so the selection has to decide.
    QVERIFY(list->selectedItems().isEmpty());
    c.resetButton(0)->click();
    // Route 2, not 12: there is no 2.hy3, so the missing-route message and nothing else.
    QVERIFY(m_host->log.contains(QStringLiteral("report 指定した系統のデータがありません...")));
    QCOMPARE(m_sim->io.route.DataCount, qint16(0));
    // Selects the entry again, which shows that the deselected digit and the failed setting left
    // nothing behind.
    c.routeList(3)->setCurrentRow(1);
    c.resetButton(0)->click();
    m_host->advance(LampTestMs);
    QCOMPARE(m_sim->io.route.KeitouText, QStringLiteral("12"));
}

// Changes settings in many places, saves them and starts again from the file. Values differ from
// the defaults throughout, since a default would look right even if it was not stored.
void TestWindows::settingsSurviveARestart() {
    const QString path = m_dir.filePath(QStringLiteral("restart.in4"));
    QFile::remove(path);
    makeApp(path);
    // Settings changed on the windows and in the options.
    m_sim->options.look.digitLit = 0x0000FF;
    m_sim->options.tsugiwaMode.index = 1;
    m_sim->options.fareFolder = QStringLiteral("D:\\運賃");
    m_sim->CustColors[16] = 0x123456;
    m_host->dlgZero = 3;
    m_host->dlgShift = 1;
    m_host->dlgFill = 2;
    // One double-click sets the rules for all cells, with the host's dialog answering 3, 1 and 2.
    // That is why cells 1 and 24 are checked after the restart.
    m_app->form1().cellDoubleClicked(5);
    frmCtl& c = m_app->ctl();
    c.setScrollSpeed(250);
    c.setScrollWait(900);
    c.lateNightBox()->setChecked(true);
    QTest::mouseDClick(c.inputFrame(1), Qt::LeftButton, {}, QPoint(5, 160));
    // The console keeps its corner while the window manager frames it at the start; a
    // restored place ends that, as a place of its own does here.
    CtrlDataInfo place = m_app->session().GetCtrlDataInfo();
    // 300 pixels at 15 units each make 4500. After the restart the position must come out as 300
    // pixels again.
    place.left = 300 * 15;
    place.top = 200 * 15;
    m_app->session().SetCtrlDataInfo(place);
    m_app->form1().SetFormInfo(FormInfo{45 * 15, 60 * 15});
    // The options were changed directly, so SetProp brings the windows into line with them before
    // the save.
    m_app->SetProp();
    m_app->IniSave();
    QVERIFY(QFileInfo(path).size() > 402);

    // This replaces the host, the simulation and the program, so whatever the checks below find
    // can have come from the file alone.
    makeApp(path);
    QCOMPARE(m_host->log.filter(QStringLiteral("report")), QStringList{});
    QCOMPARE(m_sim->options.look.digitLit, qint32(0x0000FF));
    QCOMPARE(m_sim->options.fareFolder, QStringLiteral("D:\\運賃"));
    QCOMPARE(m_sim->CustColors[16], qint32(0x123456));
    QCOMPARE(m_app->form1().ChimeiCtl()->TsugiwaMode(), 1);
    for (int i : {1, 24}) {
        QCOMPARE(m_app->form1().Degit(i)->ZeroMode(), qint16(3));
        QCOMPARE(m_app->form1().Degit(i)->Shift(), qint16(1));
        QCOMPARE(m_app->form1().Degit(i)->FillZero(), qint16(2));
        QCOMPARE(m_app->form1().Degit(i)->DegitForeColor(), quint32(0x0000FF));
    }
    QCOMPARE(m_app->form1().ChimeiCtl()->Speed(), 250);
    QCOMPARE(m_app->form1().ChimeiCtl()->ScrollStartWait(), 900);
    QVERIFY(m_app->ctl().isVisible());
    QCOMPARE(m_app->ctl().InputMode(), 1);
    QVERIFY(m_app->ctl().lateNightBox()->isChecked());
    QCOMPARE(m_app->ctl().pos(), QPoint(300, 200));
    QCOMPARE(m_app->form1().pos(), QPoint(45, 60));
}

// A settings file that does not exist is a normal first start: no report, the default positions
// and colours, and no file created by the start.
void TestWindows::firstStartWritesNothing() {
    const QString path = m_dir.filePath(QStringLiteral("first.in4"));
    QFile::remove(path);
    makeApp(path);
    QCOMPARE(m_host->log.filter(QStringLiteral("report")), QStringList{});
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(m_app->form1().pos(), QPoint(0, 0));
    QCOMPARE(m_sim->options.look.labelColor[0], qint32(0x80FF80));
}

// The plugin of the settings file loads at the start; the options page, built later,
// shows its description.
void TestWindows::storedPluginShownOnTheOptionsPage() {
    const QString path = m_dir.filePath(QStringLiteral("plugin.in4"));
    const QString full = QStringLiteral(ZELMORA_SOURCE_DIR "/data/plugins/full.4SP");
    // Builds the file from a first-start record with two fields changed, so the test depends on no
    // earlier save.
    SettingsRecord r = firstStartRecord(QDate(2026, 1, 1));
    r.options.preview.previewOn = 1;
    r.options.preview.pluginPath = full;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(encodeSettings(r));
    f.close();
    makeApp(path);
    QCOMPARE(m_app->ctl().companyList()->count(), 3);
    // The page is asked for after the start has loaded the plugin. It therefore has to fetch the
    // description itself, as no choice is made on it.
    frmOption& options = m_app->options();
    QCOMPARE(options.findChild<QLineEdit*>(QStringLiteral("txtSeiriPlgDir"))->text(), full);
    auto* properties = options.findChild<QListWidget*>(QStringLiteral("lstPlgProperty"));
    QCOMPARE(properties->count(), 10);
    QCOMPARE(properties->item(0)->text(), QStringLiteral("日付の印字 ---> 可能"));
    QVERIFY(!options.findChild<QPlainTextEdit*>(QStringLiteral("txtPlgComment"))->toPlainText().isEmpty());
}

void TestWindows::speechPreparedOnceTheWindowsAreShown_data() {
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("caption");
    QTest::newRow("engine starts") << true << QStringLiteral("音合使用可");
    QTest::newRow("no engine") << false << QStringLiteral("音合使用不可");
}

void TestWindows::speechPreparedOnceTheWindowsAreShown() {
    // The engine waits for the sound libraries: the start makes it once both windows are
    // shown, and once only; the console shows its outcome when the start returns.
    QFETCH(bool, starts);
    QFETCH(QString, caption);
    // Notes the state of both windows at the moment the engine is requested, which cannot be seen
    // after the start. makeApp would create a plain StubHost, so this test builds its own set.
    struct WatchingHost : StubHost {
        ZelmoraApp* app = nullptr;
        std::unique_ptr<SpeechEngine> createEngine() override {
            log << QStringLiteral("engine made, windows %1 %2")
                       .arg(app->ctl().isVisible() ? "shown" : "hidden", app->form1().isVisible() ? "shown" : "hidden");
            return StubHost::createEngine();
        }
    } host;
    host.speechStarts = starts;
    Simulation sim;
    ZelmoraApp app(sim, host.host());
    // The program needs the host to be constructed, so the pointer back can be set only
    // afterwards. Creating the engine in the constructor would meet a null pointer here; it has to
    // happen in start().
    host.app = &app;
    app.start();
    // The filtered list must hold exactly one entry, which checks the moment and the single
    // creation together.
    QCOMPARE(host.log.filter(QStringLiteral("engine made")), QStringList{QStringLiteral("engine made, windows shown shown")});
    QCOMPARE(sim.announcements.SpeechAvailable, starts);
    QCOMPARE(app.ctl().announcementGroup()->title(), caption);
    QCOMPARE(app.ctl().announcementGroup()->isEnabled(), starts);
}

void TestWindows::damagedSettingsAreToldAndChangeNothing_data() {
    QTest::addColumn<int>("keep");  // bytes of a real file that are left
    QTest::newRow("empty file") << 0;
    QTest::newRow("cut inside the folders") << 3;
    QTest::newRow("cut before the last cell") << 400;
}

// A settings file cut short must be reported once and then ignored as a whole. Fields that could
// still be read before the cut must not be applied either.
void TestWindows::damagedSettingsAreToldAndChangeNothing() {
    QFETCH(int, keep);
    const QString path = m_dir.filePath(QStringLiteral("damaged.in4"));
    SettingsRecord r = firstStartRecord(QDate(2026, 1, 1));
    // The colour and the position differ from the first-start values, so a partly applied file
    // would show in the checks at the end.
    r.options.look.digitLit = 0x0000FF;
    r.form = FormInfo{1500, 1500};
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(encodeSettings(r).left(keep));
    f.close();
    makeApp(path);
    const QStringList reports = m_host->log.filter(QStringLiteral("report"));
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().startsWith(QStringLiteral("report エラー Code:62\r\n内容:")), qPrintable(reports.first()));
    // The box lets the shown console paint: its speech is prepared before the box opens.
    const qsizetype engine = m_host->log.indexOf(QStringLiteral("create engine"));
    // indexOf gives -1 for a missing entry, and -1 would pass as "before the report". The first
    // condition rules that out.
    QVERIFY(engine >= 0 && engine < m_host->log.indexOf(reports.first()));
    // Nothing of the file is applied: the first-start state stands.
    QCOMPARE(m_sim->options.look.digitLit, LookOptions{}.digitLit);
    QCOMPARE(m_app->form1().pos(), QPoint(0, 0));
}

// Runs a second complete program beside the first to show that no state sits in globals. The first
// has a route set and a fare folder; the second must know neither.
void TestWindows::twoProgramsShareNothing() {
    makeApp();
    // Section 2 starts the first program at stop 2, index 1, with 180 in cell 1 and 170 in cell 2.
    keys({10, 1, 2, 11, 2});
    m_app->ctl().resetButton(1)->click();
    m_host->advance(LampTestMs);
    QCOMPARE(m_sim->io.route.DataIndex, qint16(1));
    // A second program in the same process starts from nothing.
    StubHost otherHost;
    Simulation other;
    ZelmoraApp second(other, otherHost.host());
    second.start();
    QCOMPARE(other.io.route.DataCount, qint16(0));
    QCOMPARE(other.options.fareFolder, QString());
    QCOMPARE(second.form1().Degit(1)->litText(), QStringLiteral("    "));
    // The first program must also be untouched by the start of the second: cell 2 still shows the
    // fare of stop 2.
    QCOMPARE(m_app->form1().Degit(2)->litText(), QStringLiteral(" 170"));
}

// Provides main() with a QApplication and runs the slots in order. The class has Q_OBJECT in a
// .cpp file, so the moc output has to be included at the end.
QTEST_MAIN(TestWindows)
#include "test_windows.moc"
