// The fare panel and the control panel as real windows (offscreen): the start sequence,
// route setting from the keypad with the lamp test, the digit settings for all cells,
// dragging, sliders, input frames, the options dialog and the quit question, on the
// recording host.
#include <QtTest>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "controls/digit/digitcell.h"
#include "controls/stopname/chimeictl.h"
#include "core/farefile.h"
#include "hostlib/sjis.h"
#include "app/composition.h"
#include "core/settingsfile.h"
#include "settings/frmoption.h"
#include "tests/stub/stubhost.h"
#include "windows/form1.h"
#include "windows/frmctl.h"

class TestWindows : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<StubHost> m_host;
    std::unique_ptr<Simulation> m_sim;
    std::unique_ptr<ZelmoraApp> m_app;

    void makeApp(const QString& settings = QString()) {
        m_app.reset();
        m_host = std::make_unique<StubHost>();
        m_sim = std::make_unique<Simulation>();
        m_app = std::make_unique<ZelmoraApp>(*m_sim, m_host->host(), settings);
        m_app->start();
        // With a settings file the test looks at what the start made of it.
        if (settings.isEmpty()) {
            m_sim->options.fareFolder = m_dir.path();
            m_host->log.clear();
        }
    }
    void keys(std::initializer_list<int> ks) {
        for (int k : ks)
            m_app->ctl().keypadKey(k)->click();
    }

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void startSequence();
    void routeResetFromKeypad();
    void digitSettingsForAllCells_data();
    void digitSettingsForAllCells();
    void dragOnlyFromBackground_data();
    void dragOnlyFromBackground();
    void slidersSendBothValues();
    void inputFramesSwap();
    // Before the quit: a confirmed quit ends the event loops for the rest of the run.
    void optionsDialogOpensAndCloses();
    void optionsKeepAClearedDisplayBlank();
    void quitQuestion_data();
    void quitQuestion();
    void closingThePanelAsksTheConsole();
    void versionText();
    void ctrlDataRoundTrip();
    void keyboard();
    void inputDuringTheLampTest_data();
    void inputDuringTheLampTest();
    void twoProgramsShareNothing();
    void deselectedListAddsNothing();
    void settingsSurviveARestart();
    void firstStartWritesNothing();
    void damagedSettingsAreToldAndChangeNothing_data();
    void damagedSettingsAreToldAndChangeNothing();
};

void TestWindows::initTestCase() {
    std::vector<FareRecordBytes> recs;
    for (int n = 1; n <= 3; ++n) {
        FareRecordBytes r;
        r.name = sjis::encode(QStringLiteral("停留所%1").arg(n)).bytes;
        r.ticket = static_cast<qint16>(n);
        for (int i = 0; i < n; ++i)
            r.values[i] = static_cast<qint16>(170 + 10 * (n - 1 - i));
        recs.push_back(r);
    }
    QFile f(m_dir.filePath(QStringLiteral("12.hy3")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(encodeFareFile(recs));
}

void TestWindows::cleanup() {
    m_app.reset();
    m_sim.reset();
    m_host.reset();
}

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
    QCOMPARE(c.frameGeometry().right(), screen.right());
    QCOMPARE(c.frameGeometry().bottom(), screen.bottom());
    QVERIFY(!c.stepButton(0)->isEnabled() && !c.stepButton(1)->isEnabled() && !c.clearButton()->isEnabled());
    QVERIFY(c.keypadInFront());
    QCOMPARE(c.keyShapes()[5].boundingRect(), QRect(2, 2, 26, 23));
}

void TestWindows::routeResetFromKeypad() {
    makeApp();
    frmCtl& c = m_app->ctl();
    Form1& f = m_app->form1();
    keys({10, 0, 0, 0, 1, 2, 11, 0, 0, 1});
    QCOMPARE(c.routeDisplay()->text(), QStringLiteral("00012"));
    QCOMPARE(c.sectionDisplay()->text(), QStringLiteral("001"));
    c.resetButton(1)->click();
    QStringList duringLamp;
    for (int i = 1; i <= 24; ++i)
        duringLamp << f.Degit(i)->litText();
    QCOMPARE(duringLamp, QStringList(24, QStringLiteral("8888")));
    QVERIFY(m_host->log.contains(QStringLiteral("wait 3000")));
    // While the lamp test runs, the console's entry and stepping are unusable.
    QVERIFY(!c.inputFrame(1)->isEnabled() && !c.stepButton(1)->isEnabled() && !c.announcementGroup()->isEnabled());
    m_host->advance(LampTestMs);
    QVERIFY(c.stepButton(1)->isEnabled() && c.clearButton()->isEnabled() && c.inputFrame(1)->isEnabled());
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 170"));
    QCOMPARE(f.Degit(2)->litText(), QStringLiteral("    "));

    c.stepButton(1)->click();
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 180"));
    QCOMPARE(f.Degit(2)->litText(), QStringLiteral(" 170"));

    c.clearButton()->click();  // pressed
    QVERIFY(!c.stepButton(1)->isEnabled() && !c.inputFrame(1)->isEnabled() && !c.sliderFrame()->isEnabled());
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral("    "));
    c.clearButton()->click();  // released
    QVERIFY(c.stepButton(1)->isEnabled() && c.inputFrame(1)->isEnabled());
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 180"));

    // Late-night fare: effective at the next update.
    c.lateNightBox()->setChecked(true);
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 180"));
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

void TestWindows::digitSettingsForAllCells() {
    QFETCH(int, result);
    QFETCH(QString, cell7);
    QFETCH(QString, cell20);
    makeApp();
    Form1& f = m_app->form1();
    f.Degit(20)->setValue(Value(45));
    m_host->dlgResult = result;
    m_host->dlgZero = 1;
    m_host->dlgShift = 0;
    m_host->dlgFill = 0;
    f.cellDoubleClicked(7);
    QCOMPARE(m_host->log, QStringList{"dlg100 keta 4"});
    QCOMPARE(f.Degit(7)->litText(), cell7);
    QCOMPARE(f.Degit(1)->litText(), cell7);
    QCOMPARE(f.Degit(20)->litText(), cell20);
    QCOMPARE(f.Degit(20)->Value(), Value(45));
    QCOMPARE(int(f.Degit(24)->ZeroMode()), result == 1 ? 1 : 0);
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

void TestWindows::dragOnlyFromBackground() {
    QFETCH(QPoint, at);
    QFETCH(int, button);
    QFETCH(bool, moves);
    makeApp();
    Form1& f = m_app->form1();
    QWidget* target = f.childAt(at) ? f.childAt(at) : &f;
    const QPoint local = target->mapFrom(&f, at);
    const auto b = Qt::MouseButton(button);
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), b, b, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent move(QEvent::MouseMove, local + QPoint(30, 40), target->mapToGlobal(local + QPoint(30, 40)), Qt::NoButton, b,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPoint(30, 40), target->mapToGlobal(local + QPoint(30, 40)), b,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    QCOMPARE(f.pos() != QPoint(0, 0), moves);
}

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

void TestWindows::quitQuestion() {
    QFETCH(bool, yes);
    QFETCH(QStringList, log);
    makeApp();
    frmCtl& c = m_app->ctl();
    m_host->answer = yes;
    QVERIFY(c.close() == yes);
    QCOMPARE(m_host->log, log);
    QCOMPARE(c.isVisible(), !yes);
    if (yes)
        QVERIFY(c.keyShapes()[0].isEmpty());
}

void TestWindows::closingThePanelAsksTheConsole() {
    makeApp();
    m_host->answer = false;
    QVERIFY(!m_app->form1().close());
    QCOMPARE(m_host->log, QStringList{"ask Zelmoraの終了確認"});
    QVERIFY(m_app->form1().isVisible());
    QVERIFY(m_app->ctl().isVisible());
}

void TestWindows::versionText() {
    const QStringList lines = frmCtl::versionText(QStringLiteral("zelmora"), 2026).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.at(0), QStringLiteral("機種：zelmora"));
    QCOMPARE(lines.at(1), QStringLiteral("バージョン：4.0.0  ServiceRelease 1"));
    QCOMPARE(lines.at(2), QString());
    QVERIFY(lines.at(4).endsWith(QStringLiteral("2026")));
}

void TestWindows::ctrlDataRoundTrip() {
    makeApp();
    frmCtl& c = m_app->ctl();
    CtrlDataInfo in;
    in.InputMode = 1;
    in.scrollSpeed = 300;
    in.scrollWait = 1200;
    in.lateNight = 1;
    in.preview = 1;
    in.left = 1500;
    in.top = 3000;
    c.SetCtrlDataInfo(in);
    QCOMPARE(c.GetCtrlDataInfo(), in);
    QVERIFY(!c.keypadInFront());
    QCOMPARE(m_app->form1().ChimeiCtl()->Speed(), 300);
    QCOMPARE(c.width(), 594);
}

void TestWindows::keyboard() {
    makeApp();
    frmCtl& c = m_app->ctl();
    c.activateWindow();
    QApplication::setActiveWindow(&c);
    QVERIFY(QTest::qWaitForWindowActive(&c));
    // Digits go to the keypad; Enter presses its "リセット".
    QTest::keyClick(&c, Qt::Key_1);
    QTest::keyClick(&c, Qt::Key_2);
    QCOMPARE(c.sectionDisplay()->text(), QStringLiteral("12"));
    QTest::keyClick(&c, Qt::Key_Escape);
    c.keypadKey(11)->click();
    QTest::keyClick(&c, Qt::Key_1);
    c.keypadKey(10)->click();
    QTest::keyClick(&c, Qt::Key_1);
    QTest::keyClick(&c, Qt::Key_2);
    QTest::keyClick(&c, Qt::Key_Return);
    m_host->advance(LampTestMs);
    QCOMPARE(m_sim->io.route.KeitouText, QStringLiteral("12"));
    QCOMPARE(m_sim->io.route.DataIndex, qint16(0));
    QTest::keyClick(&c, Qt::Key_Space);
    QCOMPARE(m_sim->io.route.DataIndex, qint16(1));
    QTest::keyClick(&c, Qt::Key_Right);
    QCOMPARE(m_sim->io.route.DataIndex, qint16(2));
    QTest::keyClick(&c, Qt::Key_Left);
    QCOMPARE(m_sim->io.route.DataIndex, qint16(1));
}

void TestWindows::inputDuringTheLampTest_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter held: one route setting") << int(Qt::Key_Return);
    QTest::newRow("Space held: no step into the lamp test") << int(Qt::Key_Space);
    QTest::newRow("→ held: no step into the lamp test") << int(Qt::Key_Right);
}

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
    c.resetButton(1)->click();
    m_host->log.clear();
    for (int i = 0; i < 20; ++i) {
        QTest::keyPress(&c, Qt::Key(key), Qt::NoModifier);
        QCoreApplication::processEvents();
    }
    QTest::keyRelease(&c, Qt::Key(key), Qt::NoModifier);
    QVERIFY(m_host->log.filter(QStringLiteral("route.wav")).isEmpty());
    m_host->advance(LampTestMs);
    QVERIFY(m_host->idle());
    // The panel shows one row: the start stop, cells and line alike.
    QCOMPARE(m_sim->io.route.DataIndex, qint16(0));
    QCOMPARE(f.Degit(1)->litText(), QStringLiteral(" 170"));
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

void TestWindows::deselectedListAddsNothing() {
    makeApp();
    frmCtl& c = m_app->ctl();
    QTest::mouseDClick(c.inputFrame(1), Qt::LeftButton, {}, QPoint(5, 160));  // the digit lists
    c.routeList(3)->setCurrentRow(1);
    c.routeList(4)->setCurrentRow(2);
    c.sectionList(2)->setCurrentRow(1);
    // Ctrl+click on the chosen entry of list 4 (the fourth route digit) deselects it.
    QListWidget* list = c.routeList(3);
    const QPoint at = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    QVERIFY(list->selectedItems().isEmpty());
    c.resetButton(0)->click();
    // Route 2, not 12: there is no 2.hy3, so the missing-route message and nothing else.
    QVERIFY(m_host->log.contains(QStringLiteral("report 指定した系統のデータがありません...")));
    QCOMPARE(m_sim->io.route.DataCount, qint16(0));
    c.routeList(3)->setCurrentRow(1);
    c.resetButton(0)->click();
    m_host->advance(LampTestMs);
    QCOMPARE(m_sim->io.route.KeitouText, QStringLiteral("12"));
}

void TestWindows::settingsSurviveARestart() {
    const QString path = m_dir.filePath(QStringLiteral("restart.in4"));
    QFile::remove(path);
    makeApp(path);
    // Settings changed on the windows and in the options.
    m_sim->options.look.digitLit = 0x0000FF;
    m_sim->options.tsugiwaMode.index = 1;
    m_sim->options.fareFolder = QStringLiteral("D:\\運賃");
    m_sim->settings.CustColors[16] = 0x123456;
    m_host->dlgZero = 3;
    m_host->dlgShift = 1;
    m_host->dlgFill = 2;
    m_app->form1().cellDoubleClicked(5);
    frmCtl& c = m_app->ctl();
    c.setScrollSpeed(250);
    c.setScrollWait(900);
    c.lateNightBox()->setChecked(true);
    QTest::mouseDClick(c.inputFrame(1), Qt::LeftButton, {}, QPoint(5, 160));
    // The console keeps its corner while the window manager frames it at the start; a
    // restored place ends that, as a place of its own does here.
    CtrlDataInfo place = c.GetCtrlDataInfo();
    place.left = 300 * 15;
    place.top = 200 * 15;
    c.SetCtrlDataInfo(place);
    m_app->form1().SetFormInfo(FormInfo{45 * 15, 60 * 15});
    m_app->SetProp();
    m_app->IniSave();
    QVERIFY(QFileInfo(path).size() > 402);

    makeApp(path);
    QCOMPARE(m_host->log.filter(QStringLiteral("report")), QStringList{});
    QCOMPARE(m_sim->options.look.digitLit, qint32(0x0000FF));
    QCOMPARE(m_sim->options.fareFolder, QStringLiteral("D:\\運賃"));
    QCOMPARE(m_sim->settings.CustColors[16], qint32(0x123456));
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

void TestWindows::firstStartWritesNothing() {
    const QString path = m_dir.filePath(QStringLiteral("first.in4"));
    QFile::remove(path);
    makeApp(path);
    QCOMPARE(m_host->log.filter(QStringLiteral("report")), QStringList{});
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(m_app->form1().pos(), QPoint(0, 0));
    QCOMPARE(m_sim->options.look.labelColor[0], qint32(0x80FF80));
}

void TestWindows::damagedSettingsAreToldAndChangeNothing_data() {
    QTest::addColumn<int>("keep");  // bytes of a real file that are left
    QTest::newRow("empty file") << 0;
    QTest::newRow("cut inside the folders") << 3;
    QTest::newRow("cut before the last cell") << 400;
}

void TestWindows::damagedSettingsAreToldAndChangeNothing() {
    QFETCH(int, keep);
    const QString path = m_dir.filePath(QStringLiteral("damaged.in4"));
    SettingsRecord r = firstStartRecord(QDate(2026, 1, 1));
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
    // Nothing of the file is applied: the first-start state stands.
    QCOMPARE(m_sim->options.look.digitLit, LookOptions{}.digitLit);
    QCOMPARE(m_app->form1().pos(), QPoint(0, 0));
}

void TestWindows::twoProgramsShareNothing() {
    makeApp();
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
    QCOMPARE(m_app->form1().Degit(2)->litText(), QStringLiteral(" 170"));
}

QTEST_MAIN(TestWindows)
#include "test_windows.moc"
