#include "composition.h"

#include <QDate>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "app/firstexpose.h"
#include "assets/assets.h"
#include "controls/digit/digitcell.h"
#include "controls/stopname/chimeictl.h"
#include "core/osinfo.h"
#include "settings/backlight.h"
#include "core/settingsfile.h"
#include "settings/frmoption.h"
#include "windows/panelzoom.h"

namespace {
constexpr qint32 kBuiltInLabelColor = 0x80FF80;
}

ZelmoraApp::ZelmoraApp(Simulation& sim, Host host, QString settingsPath)
    : m_sim(sim),
      m_boxes(host.reporter),
      m_host{host.sounds, host.speech, m_boxes, host.library, host.clock},
      m_settingsPath(std::move(settingsPath)),
      m_form1(m_host.library),
      m_ctl(m_host.reporter, m_plugins),
      m_route({sim, m_form1, m_ctl, m_ctl, m_ctl, m_host}),
      m_tape(sim, m_host, m_ctl, m_route) {
    m_boxes.beforeBox = [this] { finishSpeechPreparation(); };
    QObject::connect(&m_form1, &Form1::controlPanelEnabledRequested, &m_ctl, &QWidget::setEnabled);
    QObject::connect(&m_form1, &Form1::closeRequested, &m_ctl, &QWidget::close);
    // A full screen panel takes the focus and the top of the window order; the console
    // (its transient window) gets both back, so that it stays usable on a single screen.
    QObject::connect(&m_form1, &Form1::fullScreenChanged, &m_ctl, [this](bool on) {
        if (on) {
            m_ctl.raise();
            m_ctl.activateWindow();
        }
    });
    connectConsole();
}

ZelmoraApp::~ZelmoraApp() = default;

void ZelmoraApp::connectConsole() {
    frmCtl* c = &m_ctl;
    RouteControl* r = &m_route;
    TapeControl* t = &m_tape;
    QObject::connect(c, &frmCtl::resetClicked, c, [r](int mode) { r->RouteReset(mode); });
    QObject::connect(c, &frmCtl::stepClicked, c, [r](int direction) { r->DataStep(direction); });
    QObject::connect(c, &frmCtl::clearToggled, c, [r](bool pressed) { r->DisplayClear(pressed); });
    QObject::connect(c, &frmCtl::keypadClicked, c, [r](int key) { r->KeypadKey(key); });
    QObject::connect(c, &frmCtl::routeListClicked, c, [r] { r->RouteListClicked(); });
    QObject::connect(c, &frmCtl::sectionListClicked, c, [r] { r->SectionListClicked(); });
    QObject::connect(c, &frmCtl::routeListChanged, c, [r](int list, int row) { r->entry().routeLists[list] = row; });
    QObject::connect(c, &frmCtl::sectionListChanged, c, [r](int list, int row) { r->entry().sectionLists[list] = row; });
    QObject::connect(c, &frmCtl::tapeNextClicked, c, [t] { t->NextClicked(); });
    QObject::connect(c, &frmCtl::tapeBackClicked, c, [t] { t->BackClicked(); });
    QObject::connect(c, &frmCtl::tapeStopClicked, c, [t] { t->StopClicked(); });
    QObject::connect(c, &frmCtl::tapeAdjustClicked, c, [t, c] { t->AdjustClicked(c); });
    QObject::connect(c, &frmCtl::scrollChanged, c, [this](int speed, int wait) {
        m_form1.ChimeiCtl()->setSpeed(speed);
        m_form1.ChimeiCtl()->setScrollStartWait(wait);
    });
    QObject::connect(c, &frmCtl::backlightClicked, c, [this](int mode) {
        Option4_Click(m_form1, m_sim.options.look, mode, m_host.reporter);
    });
    QObject::connect(c, &frmCtl::optionsRequested, c, [this] { showOptions(); });
    QObject::connect(c, &frmCtl::versionRequested, c, [this] { showVersion(); });
    QObject::connect(c, &frmCtl::quitStarted, c, [this] { m_form1.setChimei(QString()); });
    QObject::connect(c, &frmCtl::quitting, c, [this] { quit(); });
}

frmOption& ZelmoraApp::optionDialog() {
    if (!m_options) {
        // Its pages are built when it is first shown: the start needs its values only.
        m_options = std::make_unique<frmOption>(m_sim.options, m_host.library, m_sim.settings.CustColors, m_host.clock,
                                                &m_ticketPlugin, &m_host.reporter, frmOption::Pages::AtFirstShow);
        frmOption* d = m_options.get();
        QObject::connect(d, &frmOption::SetPropRequested, d, [this] { SetProp(); });
        QObject::connect(d, &frmOption::backlightReapplyRequested, d, [this] {
            ensureCtlLoaded();
            Option4_Click(m_form1, m_sim.options.look, m_ctl.backlightMode(), m_host.reporter);
        });
        m_options->ensureLoaded();
    }
    return *m_options;
}

frmOption& ZelmoraApp::options() {
    frmOption& dialog = optionDialog();
    dialog.ensureBuilt();
    return dialog;
}

void ZelmoraApp::showOptions() {
    // "設定...": both windows are disabled while the dialog is open; the dialog belongs
    // to neither, so it stays usable. It is a dialog of the fare panel's window for the
    // window manager only (no task bar entry of its own). Afterwards the stop name is
    // drawn again with the options as they now stand.
    frmOption& dialog = optionDialog();
    dialog.winId();
    if (dialog.windowHandle() && m_form1.windowHandle())
        dialog.windowHandle()->setTransientParent(m_form1.windowHandle());
    m_form1.setEnabled(false);
    m_ctl.setEnabled(false);
    dialog.exec();
    m_form1.setEnabled(true);
    m_ctl.setEnabled(true);
    m_form1.setChimei(QString());
    // A cleared display stays blank until "表示消去" is released.
    if (!m_route.displayCleared())
        m_form1.setChimei(m_sim.io.table.stopName(m_sim.io.route.DataIndex + 1));
}

void ZelmoraApp::showVersion() {
    m_form1.setEnabled(false);
    m_host.library.Call_dlg110(&m_ctl, 1, frmCtl::versionText(programBaseName(), m_host.clock.now().date().year()));
    m_form1.setEnabled(true);
}

void ZelmoraApp::quit() {
    m_host.sounds.SndCloseAll();
    m_tape.TapeRelease();
    IniSave();
    if (!m_settingsPath.isEmpty())
        writePanelZoom(panelZoomPath(m_settingsPath), m_form1.zoom());
}

void ZelmoraApp::IniSave() {
    if (m_settingsPath.isEmpty())
        return;
    SettingsRecord& r = m_sim.settings;
    for (int i = 1; i <= SettingsCellCount; ++i) {
        const M_DegitEm* cell = m_form1.Degit(i);
        r.cells[size_t(i - 1)] = DegitCellInfo{cell->Shift(), cell->ZeroMode(), cell->FillZero()};
    }
    optionDialog().GetOptionInfo(r.options);
    r.ctrl = m_ctl.GetCtrlDataInfo();
    r.form = m_form1.GetFormInfo();
    r.cellCount = SettingsCellCount;
    const SettingsWriteResult w = writeSettingsFile(m_settingsPath, encodeSettings(r));
    if (!w.ok)
        m_host.reporter.report(settingsErrorMessage(w.code, w.description));
}

void ZelmoraApp::IniLoad() {
    // No file (a first start) or a name that is no file name: nothing is read or shown.
    const SettingsFileRead file = readSettingsFile(m_settingsPath);
    if (file.state == SettingsFileState::Missing)
        return;
    if (file.state == SettingsFileState::Unreadable) {
        m_host.reporter.report(settingsErrorMessage(file.code, file.description));
        return;
    }
    // A damaged file is read as far as it goes and reported; nothing of it is applied, so
    // every setting keeps what it had.
    SettingsRecord r = m_sim.settings;
    const SettingsReadResult read = decodeSettings(file.bytes, r);
    if (!read.ok) {
        m_host.reporter.report(settingsErrorMessage(read.code, read.description));
        return;
    }
    m_sim.settings = r;
    const LookOptions& look = r.options.look;
    for (int i = 1; i <= SettingsCellCount; ++i) {
        M_DegitEm* cell = m_form1.Degit(i);
        const DegitCellInfo& c = r.cells[size_t(i - 1)];
        cell->setZeroMode(c.ZeroMode);
        cell->setShift(c.Shift);
        cell->setFillZero(c.FillZero);
        cell->setBackColor(static_cast<quint32>(look.digitBack));
        cell->setBaseForeColor(static_cast<quint32>(look.digitBase));
        cell->setDegitForeColor(static_cast<quint32>(look.digitLit));
        cell->setValue(Value(QStringLiteral(" ")));
    }
    for (int i = 0; i < 2; ++i) {
        M_DegitEm* cell = m_form1.TimeDegit(i);
        cell->setBackColor(static_cast<quint32>(look.digitBack));
        cell->setBaseForeColor(static_cast<quint32>(look.digitBase));
        cell->setDegitForeColor(static_cast<quint32>(look.digitLit));
    }
    ChimeiCtl_KX* line = m_form1.ChimeiCtl();
    line->setBackColor(static_cast<quint32>(look.chimeiBack));
    line->setForeColor(static_cast<quint32>(look.chimeiFore));
    line->setTsugiwaMode(r.options.tsugiwaMode.index);
    line->setTsugiwaColor(static_cast<quint32>(look.tsugiwaColor));
    line->setTsugiwaBold(look.tsugiwaBold != 0);
    line->setTsugiwaFontMode(look.tsugiwaFontMode.index);
    optionDialog().SetOptionInfo(r.options);
    m_ctl.SetCtrlDataInfo(r.ctrl);
    m_form1.SetFormInfo(r.form);
    SetProp();
}

void ZelmoraApp::ensureCtlLoaded() {
    if (m_ctlLoaded)
        return;
    m_ctlLoaded = true;
    m_ctl.Form_Load(&m_form1);
    // Making the speech engine waits for the sound libraries still loading: the start
    // does it once both windows are shown, before their first picture.
    m_speechPending = true;
    if (!m_starting)
        finishSpeechPreparation();
}

void ZelmoraApp::finishSpeechPreparation() {
    if (!m_speechPending)
        return;
    m_speechPending = false;
    m_tape.TapeInit();
}

void ZelmoraApp::SetProp() {
    optionDialog();
    const LookOptions& look = m_sim.options.look;
    Form1& f = m_form1;
    f.setLabelsVisible(look.labelsOn != 0);
    f.SeirikenNumSet(look.labelStyle.index, look.labelPad);
    // Reading the backlight buttons is the console's first use: its load runs here.
    ensureCtlLoaded();
    const int mode = m_ctl.backlightMode();
    f.setLabelColor(look.labelColor[mode]);
    for (int i = 1; i <= 24; ++i) {
        f.Degit(i)->setBackColor(static_cast<quint32>(look.digitBack));
        f.Degit(i)->setBaseForeColor(static_cast<quint32>(look.digitBase));
        f.Degit(i)->setDegitForeColor(static_cast<quint32>(look.digitLit));
    }
    for (int i = 0; i < 2; ++i) {
        f.TimeDegit(i)->setBackColor(static_cast<quint32>(look.digitBack));
        f.TimeDegit(i)->setBaseForeColor(static_cast<quint32>(look.digitBase));
        f.TimeDegit(i)->setDegitForeColor(static_cast<quint32>(look.digitLit));
    }
    ChimeiCtl_KX* c = f.ChimeiCtl();
    c->setBackColor(static_cast<quint32>(look.chimeiBack));
    c->setForeColor(static_cast<quint32>(look.chimeiFore));
    c->setFontMode(look.fontMode.index);
    c->setFontBold(look.fontBold != 0);
    c->setTsugiwaMode(m_sim.options.tsugiwaMode.index);
    c->setTsugiwaColor(static_cast<quint32>(look.tsugiwaColor));
    c->setTsugiwaFontMode(look.tsugiwaFontMode.index);
    c->setTsugiwaBold(look.tsugiwaBold != 0);
    Option4_Click(f, look, mode, m_host.reporter);
}

void ZelmoraApp::prepareWindows() {
    // The panel's and the console's native windows, hidden, and their widgets polished:
    // work their showing would do, done ahead of the load steps. The console belongs to
    // the panel's window, so it gets no task bar entry of its own.
    m_form1.winId();
    m_ctl.winId();
    if (m_ctl.windowHandle() && m_form1.windowHandle())
        m_ctl.windowHandle()->setTransientParent(m_form1.windowHandle());
    m_form1.ensurePolished();
    m_ctl.ensurePolished();
}

void ZelmoraApp::start(const QIcon& windowIcon) {
    start(windowIcon.isNull() ? std::function<QIcon()>() : [windowIcon] { return windowIcon; });
}

void ZelmoraApp::start(std::function<QIcon()> windowIcon) {
    Form1& f = m_form1;
    m_starting = true;
    prepareWindows();
    // 1. Every fare cell starts at 0.
    for (int i = 1; i <= 24; ++i)
        f.Degit(i)->setValue(Value(0));
    // 2. The built-in look, then the options.
    optionDialog();
    m_sim.options.look.labelsOn = 1;
    m_sim.options.look.labelColor = {kBuiltInLabelColor, kBuiltInLabelColor, kBuiltInLabelColor};
    f.imgRes(0) = builtInPanelImage();
    f.setPicture(f.imgRes(0));
    f.imgRes(1) = f.imgRes(0);
    f.imgRes(2) = f.imgRes(0);
    SetProp();
    // 3-4. The console is shown and raised.
    m_ctl.show();
    m_ctl.raise();
    // 5-6. The panel at the screen's top left, the console at its bottom right.
    f.move(0, 0);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_ctl.placeAtBottomRight(screen->geometry());
    // 7-8. Rounded corners, then a repaint.
    f.applyRoundShape();
    f.repaint();
    // 9. The settings file, last; then the panel's zoom, kept beside it.
    IniLoad();
    if (!m_settingsPath.isEmpty())
        f.setZoom(readPanelZoom(panelZoomPath(m_settingsPath)));
    // A window manager may place a new window where it likes; the panel goes back to the
    // place set above (or restored from the settings) once it is shown.
    f.showAt(f.pos());
    m_starting = false;
    finishSpeechPreparation();
    // The icon once the panel is first on the screen: a window manager reads a new
    // window's icon, every size of it, before it shows the window.
    if (windowIcon)
        m_iconTrigger = afterFirstExpose(f.windowHandle(), 0, 2000, [this, make = std::move(windowIcon)] {
            const QIcon icon = make();
            m_form1.setWindowIcon(icon);
            m_ctl.setWindowIcon(icon);
            QGuiApplication::setWindowIcon(icon);  // the windows made later
        });
}
