/*
 * Builds the fare panel and the console window and ties them to the route control, the option
 * dialog and the services passed in. The constructor creates these parts and gives the console
 * hooks, callbacks through which its controls reach the panel, the options and the tape. The look
 * is kept in the shared option values; SetProp copies it from there to the panel and is also what
 * the option dialog calls back. start() runs once the object is built: it applies a built-in look,
 * shows the windows and loads the saved settings last.
 */
#include "app.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>

#include "assets/assets.h"
#include "controls/digit/digitcell.h"
#include "controls/stopname/chimeictl.h"
#include "form1.h"
#include "frmctl.h"
#include "settings/backlight.h"
#include "settings/frmoption.h"

namespace {
// The bytes read the same in both directions, so this is the same green as 0xRRGGBB or as
// 0xBBGGRR.
constexpr qint32 kBuiltInLabelColor = 0x80FF80;
}

void ConsolePreview::clear() {
    m_ctl->previewPicture()->clear();
}

void ConsolePreview::repaint() {
    m_ctl->previewPicture()->repaint();
}

ZelmoraApp::ZelmoraApp(AppServices services)
    : m_s(std::move(services)), m_values(optionValues()), m_data(dataIo()) {
    m_form1 = std::make_unique<Form1>();
    m_ctl = std::make_unique<frmCtl>();
    m_boxes = std::make_unique<MessageBoxReporter>(m_ctl.get());
    // A reporter from the caller wins; the message boxes are the fallback. This has to be settled
    // before the route control is built, which is handed *m_s.reporter.
    if (!m_s.reporter)
        m_s.reporter = m_boxes.get();
    m_form1->reporter = m_s.reporter;
    m_preview = std::make_unique<ConsolePreview>(m_ctl.get());
    // Sounds, announcements, sleeper and clock are dereferenced here without a fallback, so the
    // caller must supply all four.
    m_route = std::make_unique<RouteControl>(RouteControl::Parts{m_data, m_values, *m_form1, *m_ctl, *m_s.sounds,
                                                                 *m_s.announcements, *m_preview, *m_s.reporter,
                                                                 *m_s.sleeper, *m_s.clock});
    m_ctl->setRouteControl(m_route.get());
    m_form1->setControlPanelEnabled = [this](bool on) { m_ctl->setEnabled(on); };
    m_form1->closeRequested = [this] { m_ctl->close(); };

    frmCtl::Hooks hooks;
    hooks.scrollChanged = [this](int speed, int wait) {
        m_form1->ChimeiCtl()->setSpeed(speed);
        m_form1->ChimeiCtl()->setScrollStartWait(wait);
    };
    hooks.showOptions = [this] { optionDialog().exec(); };
    // The name is blanked before it is set again. Stops count from 1 in the table: a DataIndex of
    // 0 shows stop 1.
    hooks.redrawStopName = [this] {
        m_form1->setChimei(QString());
        m_form1->setChimei(m_data.table.stopName(m_data.route.DataIndex + 1));
    };
    hooks.setFarePanelEnabled = [this](bool on) { m_form1->setEnabled(on); };
    hooks.backlight = [this](int mode) { Option4_Click(*m_form1, m_values.look, mode, *m_s.reporter); };
    // The tape callbacks are copied, so changing m_s later does not reach the console;
    // setTapeAdjust() updates both.
    hooks.tapeNext = m_s.tapeNext;
    hooks.tapeBack = m_s.tapeBack;
    hooks.tapeStop = m_s.tapeStop;
    hooks.tapeAdjust = m_s.tapeAdjust;
    hooks.blankStopName = [this] { m_form1->setChimei(QString()); };
    // The services end before the settings are saved; either step may be absent.
    hooks.quit = [this] {
        if (m_s.quitServices) m_s.quitServices();
        if (m_s.iniSave) m_s.iniSave();
    };
    m_ctl->setHooks(std::move(hooks));
}

// Defined here, where the headers of the owned windows are included, because the unique_ptr
// members need complete types to delete them.
ZelmoraApp::~ZelmoraApp() = default;

frmOption& ZelmoraApp::optionDialog() {
    // Built at first use. m_options and its callback are set before ensureLoaded(), so a SetProp
    // during that load would find this dialog rather than build another.
    if (!m_options) {
        m_options = std::make_unique<frmOption>(m_ctl.get());
        m_options->SetProp = [this] { SetProp(); };
        m_options->ensureLoaded();
    }
    return *m_options;
}

void ZelmoraApp::setTapeAdjust(std::function<void()> fn) {
    // Copied first and moved afterwards; the other way round would store a moved-from function.
    // The remaining hooks are read back and set again unchanged.
    m_s.tapeAdjust = fn;
    frmCtl::Hooks hooks = m_ctl->hooks();
    hooks.tapeAdjust = std::move(fn);
    m_ctl->setHooks(std::move(hooks));
}

void ZelmoraApp::ensureCtlLoaded() {
    if (m_ctlLoaded)
        return;
    // Set before the load, so a call made from within Form_Load returns at once.
    m_ctlLoaded = true;
    m_ctl->Form_Load(m_form1.get(), m_s.tapeInit);
}

void ZelmoraApp::SetProp() {
    optionDialog();
    const LookOptions& look = m_values.look;
    Form1& f = *m_form1;
    f.setLabelsVisible(look.labelsOn != 0);
    f.SeirikenNumSet(look.labelStyle.index, look.labelPad);
    // Reading the backlight buttons is the console's first use: its load runs here.
    ensureCtlLoaded();
    // The backlight mode picks one of three label colours and is passed on to Option4_Click at the
    // end, so both follow the same mode.
    const int mode = m_ctl->backlightMode();
    f.setLabelColor(look.labelColor[mode]);
    for (int i = 1; i <= 24; ++i) {
        f.Degit(i)->setBackColor(static_cast<quint32>(look.digitBack));
        f.Degit(i)->setBaseForeColor(static_cast<quint32>(look.digitBase));
        f.Degit(i)->setDegitForeColor(static_cast<quint32>(look.digitLit));
    }
    // Time digits count from 0, while the fare digits above count from 1.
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
    c->setTsugiwaMode(m_values.tsugiwaMode.index);
    c->setTsugiwaColor(static_cast<quint32>(look.tsugiwaColor));
    c->setTsugiwaFontMode(look.tsugiwaFontMode.index);
    c->setTsugiwaBold(look.tsugiwaBold != 0);
    Option4_Click(f, look, mode, *m_s.reporter);
}

void ZelmoraApp::start() {
    Form1& f = *m_form1;
    // 1. Every fare cell starts at 0.
    for (int i = 1; i <= 24; ++i)
        f.Degit(i)->setValue(Value(0));
    // 2. The built-in look, then the options.
    optionDialog();
    // Written after the dialog has loaded, so the built-in look replaces what was there, and
    // before SetProp, which carries it to the panel.
    m_values.look.labelsOn = 1;
    m_values.look.labelColor = {kBuiltInLabelColor, kBuiltInLabelColor, kBuiltInLabelColor};
    f.imgRes(0) = builtInPanelImage();
    f.setPicture(f.imgRes(0));
    f.imgRes(1) = f.imgRes(0);
    f.imgRes(2) = f.imgRes(0);
    SetProp();
    // 3-4. The console is shown and raised. It belongs to the panel's window, so it gets
    // no task bar entry of its own.
    f.winId();
    // winId() forces the native window to exist; without it windowHandle() could still be null and
    // the parent below would not be set.
    m_ctl->winId();
    if (m_ctl->windowHandle() && f.windowHandle())
        m_ctl->windowHandle()->setTransientParent(f.windowHandle());
    m_ctl->show();
    m_ctl->raise();
    // 5-6. The panel at the screen's top left, the console at its bottom right.
    f.move(0, 0);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_ctl->placeAtBottomRight(screen->geometry());
    // 7-8. Rounded corners, then a repaint.
    f.applyRoundShape();
    f.repaint();
    // 9. The settings file, last.
    if (m_s.iniLoad)
        m_s.iniLoad();
    // A window manager may place a new window where it likes; the panel goes back to the
    // place set above (or restored from the settings) once it is shown.
    f.showAt(f.pos());
}
