// SPDX-License-Identifier: GPL-3.0-or-later
#include "composition.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <cstdio>

#include "app/firstexpose.h"
#include "core/paths.h"
#include "core/settingsfile.h"

// Builds the windows and the session over one simulation and one host, and joins them: the
// windows' signals run procedures of the session, its route, tape and drive, and the session
// reaches the windows through the ports handed to it here. It also does the work that needs
// several of these at once: saving the panel's picture, preparing a recording, switching the
// control socket and setting the late icon. Members are built in the order the class declares
// them, and later ones take references or ports from earlier ones, so that order must hold. Call
// start() before setControl(), which reads the loaded options.
ZelmoraApp::ZelmoraApp(Simulation& sim, Host host, QString settingsPath)
    : m_sim(sim),
      m_host(host),
      m_form1(host.library),
      m_ctl(host.reporter, m_plugins, &m_form1),
      m_ticketPlugin(m_plugins, m_ctl.port()),
      m_options(sim.options, host.library, sim.CustColors, host.clock, &m_ticketPlugin, &host.reporter,
                frmOption::Pages::AtFirstShow, &m_form1),
      m_session(sim, host, {m_form1.port(), m_ctl.port(), m_options.port()}, std::move(settingsPath)),
      m_control(m_session) {
    connectPanel();
    connectConsole();
    connectOptions();
}

// Members go in reverse order of declaration: the recording window before m_form1, its parent, and
// the control server before the session it was built on.
ZelmoraApp::~ZelmoraApp() = default;

void ZelmoraApp::connectPanel() {
    QObject::connect(&m_form1, &Form1::controlPanelEnabledRequested, &m_ctl, &QWidget::setEnabled);
    QObject::connect(&m_form1, &Form1::closeRequested, &m_ctl, &QWidget::close);
    QObject::connect(&m_form1, &Form1::saveImageRequested, &m_form1, [this] { savePanelImage(); });
    QObject::connect(&m_form1, &Form1::recordRequested, &m_form1, [this] { openRecordDialog(); });
    // A full screen panel takes the focus and the top of the window order; the console
    // (its transient window) gets both back, so that it stays usable on a single screen.
    QObject::connect(&m_form1, &Form1::fullScreenChanged, &m_ctl, [this](bool on) {
        if (on) {
            m_ctl.raise();
            m_ctl.activateWindow();
        }
    });
}

// The lambdas keep plain pointers into m_session, so the route, tape and drive must stay in place
// while the console can emit. The console is also each connection's context object, which ends the
// connections with it.
void ZelmoraApp::connectConsole() {
    frmCtl* c = &m_ctl;
    Session* s = &m_session;
    RouteControl* r = &m_session.route();
    TapeControl* t = &m_session.tape();
    RouteDrive* d = &m_session.drive();
    // A hand action on the route (a step key, a route setting, "表示消去", the announcements'
    // "送り" and "戻し") pauses the drive first.
    QObject::connect(c, &frmCtl::resetClicked, c, [r, d](int mode) {
        d->pause();
        r->RouteReset(mode);
    });
    QObject::connect(c, &frmCtl::stepClicked, c, [r, d](int direction) {
        d->pause();
        r->DataStep(direction);
    });
    QObject::connect(c, &frmCtl::clearToggled, c, [r, d](bool pressed) {
        d->pause();
        r->DisplayClear(pressed);
    });
    // Keypad and list input goes to the route without a pause() here, unlike the hand actions
    // above.
    QObject::connect(c, &frmCtl::keypadClicked, c, [r](int key) { r->KeypadKey(key); });
    QObject::connect(c, &frmCtl::routeListClicked, c, [r] { r->RouteListClicked(); });
    QObject::connect(c, &frmCtl::sectionListClicked, c, [r] { r->SectionListClicked(); });
    // `list` indexes the array directly, so the console must send only positions that exist in it.
    // The row is just stored; no route procedure runs.
    QObject::connect(c, &frmCtl::routeListChanged, c, [r](int list, int row) { r->entry().routeLists[list] = row; });
    QObject::connect(c, &frmCtl::sectionListChanged, c, [r](int list, int row) { r->entry().sectionLists[list] = row; });
    QObject::connect(c, &frmCtl::tapeNextClicked, c, [t, d] {
        d->pause();
        t->NextClicked();
    });
    QObject::connect(c, &frmCtl::tapeBackClicked, c, [t, d] {
        d->pause();
        t->BackClicked();
    });
    QObject::connect(c, &frmCtl::drivePlayToggled, c, [d](bool play) { play ? d->play() : d->pause(); });
    QObject::connect(c, &frmCtl::driveSpeedChosen, c, [d](int index) { d->setSpeed(index); });
    QObject::connect(c, &frmCtl::driveSoonChanged, c, [d](bool on, int seconds) { d->setSoon(on, seconds); });
    QObject::connect(c, &frmCtl::driveIntervalChanged, c, [d](int seconds) { d->setInterval(seconds); });
    QObject::connect(c, &frmCtl::tapeStopClicked, c, [t] { t->StopClicked(); });
    QObject::connect(c, &frmCtl::tapeAdjustClicked, c, [t, c] { t->AdjustClicked(c); });
    QObject::connect(c, &frmCtl::scrollChanged, c, [s](int speed, int wait) { s->setScroll(speed, wait); });
    QObject::connect(c, &frmCtl::backlightClicked, c, [s](int mode) { s->Option4_Click(mode); });
    QObject::connect(c, &frmCtl::lateNightToggled, c, [s](bool on) { s->setLateNight(on); });
    QObject::connect(c, &frmCtl::inputModeChanged, c, [s](int mode) { s->setInputMode(mode); });
    QObject::connect(c, &frmCtl::previewToggled, c, [s](bool open) { s->setPreviewOpen(open); });
    QObject::connect(c, &frmCtl::companyChanged, c, [s](int index) { s->setCompanyIndex(index); });
    // The socket is looked at again after showOptions() returns, so a changed permission for
    // outside control takes effect without a restart.
    QObject::connect(c, &frmCtl::optionsRequested, c, [this, s] {
        s->showOptions();
        applyControl();
    });
    QObject::connect(c, &frmCtl::versionRequested, c, [s] { s->showVersion(); });
    QObject::connect(c, &frmCtl::quitStarted, c, [s] { s->quitStarted(); });
    QObject::connect(c, &frmCtl::quitting, c, [s] { s->quit(); });
}

void ZelmoraApp::connectOptions() {
    frmOption* d = &m_options;
    Session* s = &m_session;
    // m_options is built before m_session and so cannot be given it; its requests come back as
    // signals instead.
    QObject::connect(d, &frmOption::SetPropRequested, d, [s] { s->SetProp(); });
    QObject::connect(d, &frmOption::backlightReapplyRequested, d, [s] { s->reapplyBacklight(); });
}

void ZelmoraApp::savePanelImage() {
    // The name carries the host clock's time, so a stub clock gives a predictable one: at 14:07:09
    // it ends in "-140709.png".
    const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                                  .filePath(QStringLiteral("zelmora-%1.png").arg(m_host.clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = m_host.library.SavePictureDlg(&m_form1, QStringLiteral("画像を保存"), suggested);
    // An empty path means there is nothing to write, and it ends here without a message.
    if (path.isEmpty())
        return;
    // savePanelImage() returns the error text, and an empty string stands for success.
    if (const QString e = m_form1.savePanelImage(path); !e.isEmpty())
        m_session.reporter().report(QStringLiteral("画像を保存できません: %1（%2）").arg(QDir::toNativeSeparators(path), e));
}

// Gathers the present route, look and voice into a RecordRequest and hands it to the recording
// window, which is made once and then reused with a new request each time.
void ZelmoraApp::openRecordDialog() {
    const RouteState& route = m_sim.io.route;
    // A running recording only gets its window raised. Going on would replace m_recordSettings,
    // and destroying the old QTemporaryDir deletes the folder whose settings file that recording
    // was given.
    if (m_recordDialog && m_recordDialog->isRecording()) {
        m_recordDialog->show();
        m_recordDialog->raise();
        return;
    }
    if (route.DataCount <= 0) {
        m_session.reporter().report(QStringLiteral("系統を設定してから録画します"));
        return;
    }
    // The look and the voice as they stand now, in a folder of their own.
    m_recordSettings = std::make_unique<QTemporaryDir>();
    const QString settings = m_recordSettings->filePath(QStringLiteral("zelmora.in4"));
    // isValid() is tested first, so no write is tried when the temporary folder could not be made.
    if (!m_recordSettings->isValid() || !writeSettingsFile(settings, m_session.settingsImage()).ok) {
        m_session.reporter().report(QStringLiteral("録画の設定を一時フォルダーに書けません"));
        return;
    }
    // The result is not checked: without a voice file to copy, the recording still goes ahead.
    QFile::copy(settingsSiblingPath(QStringLiteral(".voice")), m_recordSettings->filePath(QStringLiteral("zelmora.voice")));
    const QString number = routeNumberText(route.KeitouText);
    // The folder is looked up by the route's file name, the number with ".hy3" added; an empty
    // answer becomes the current directory below.
    const QString folder = routeFolderFor(m_sim.options.fareFolder, number + QStringLiteral(".hy3"), sampleRouteFolders());
    RecordRequest r;
    r.route = route.KeitouText;
    r.section = QString::number(route.StartKukan);
    // Made absolute so that the path does not depend on the working directory of the program that
    // reads it.
    r.dataDir = QFileInfo(folder.isEmpty() ? QStringLiteral(".") : toLocalPath(folder)).absoluteFilePath();
    r.settingsPath = settings;
    r.scale = QString::number(m_form1.zoom());
    // DataIndex counts from 0 and the request's rows from 1: with DataIndex 4 and DataCount 20,
    // rows 5 to 20 are recorded, from the row now shown to the last.
    r.fromRow = route.DataIndex + 1;
    r.toRow = route.DataCount;
    r.output = QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
                   .filePath(QStringLiteral("zelmora-%1-%2.webm")
                                 .arg(number, m_host.clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString program = m_recorder.isEmpty()
                                ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zelmora-record"))
                                : m_recorder;
    // The program path is passed only when the window is first made, so setRecorderProgram() has
    // to come before the first opening to have an effect.
    if (!m_recordDialog)
        m_recordDialog = std::make_unique<RecordDialog>(program, r, route.DataCount, &m_form1);
    else
        m_recordDialog->setRequest(r, route.DataCount);
    m_recordDialog->show();
    m_recordDialog->raise();
}

// The three values are kept because applyControl() runs again later, after the options dialog, and
// needs them then.
void ZelmoraApp::setControl(QString name, bool forced, bool takeOver) {
    m_controlName = std::move(name);
    m_controlForced = forced;
    m_controlTakeOver = takeOver;
    applyControl();
}

void ZelmoraApp::applyControl() {
    // An empty name keeps the socket off even when forced. With a name, `forced` is enough by
    // itself, so an option value of 0 does not close a socket that --control asked for.
    const bool wanted = !m_controlName.isEmpty() && (m_controlForced || m_sim.options.control.enabled != 0);
    // Nothing is touched when the state already fits, so closing the options dialog does not
    // restart a socket in use.
    if (wanted == m_control.isListening())
        return;
    if (!wanted) {
        m_control.close();
        return;
    }
    // A failure is only written to standard error, and the program runs on without the socket.
    if (!m_control.listen(m_controlName, m_controlTakeOver))
        std::fputs(QStringLiteral("zelmora: 外部からの操作のソケットを開けません: %1\n")
                       .arg(m_control.errorString())
                       .toUtf8()
                       .constData(),
                   stderr);
}

// The pages are otherwise built at the first show, so a caller that wants the dialog's widgets
// earlier must come through here.
frmOption& ZelmoraApp::options() {
    m_options.ensureLoaded();
    m_options.ensureBuilt();
    return m_options;
}

void ZelmoraApp::start(const QIcon& windowIcon) {
    // A null icon becomes an empty function, which makes the other start() set no trigger, so the
    // windows' icons are left alone.
    start(windowIcon.isNull() ? std::function<QIcon()>() : [windowIcon] { return windowIcon; });
}

void ZelmoraApp::start(std::function<QIcon()> windowIcon) {
    // This has to come first: it shows the panel, and before that windowHandle() could be null,
    // which would make afterFirstExpose() run the icon work at once.
    m_session.start();
    // The icon once the panel is first on the screen: a window manager reads a new
    // window's icon, every size of it, before it shows the window.
    if (windowIcon)
        m_iconTrigger = afterFirstExpose(m_form1.windowHandle(), 0, 2000, [this, make = std::move(windowIcon)] {
            // The icon is made once, here on the user-interface thread, and shared by all three
            // calls. m_iconTrigger owns the wait, so destroying this object first drops the work
            // and `this` is not used afterwards.
            const QIcon icon = make();
            m_form1.setWindowIcon(icon);
            m_ctl.setWindowIcon(icon);
            QGuiApplication::setWindowIcon(icon);  // the windows made later
        });
}
