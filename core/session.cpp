// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include <QDir>

#include "backlight.h"
#include "bilingual.h"
#include "linkedfile.h"
#include "osinfo.h"
#include "panelzoom.h"
#include "settingsfile.h"
#include "units.h"

#ifndef ZELMORA_VERSION
#define ZELMORA_VERSION "4.0.0"
#endif

namespace {

// The ticket-number labels' colour of the built-in look, in all three modes.
constexpr qint32 kBuiltInLabelColor = 0x80FF80;

CellColors cellColors(const LookOptions& look) { return {look.digitBack, look.digitBase, look.digitLit}; }

LineLook lineLook(const OptionValues& options) {
    const LookOptions& look = options.look;
    return {look.chimeiBack,   look.chimeiFore,
            look.fontMode.index, look.fontBold != 0,
            options.tsugiwaMode.index, look.tsugiwaColor,
            look.tsugiwaFontMode.index, look.tsugiwaBold != 0};
}

}  // namespace

void Session::Boxes::report(const QString& text) {
    if (m_divert) {
        m_divert->append(text);
        return;
    }
    m_session.prepareSpeech();
    ++m_session.m_modal;
    m_boxes.report(text);
    --m_session.m_modal;
}

void Session::Boxes::reportTitled(const QString& title, const QString& text, ReportIcon icon, const QString& detail) {
    if (m_divert && m_divertTitled) {
        m_divert->append(text);
        return;
    }
    m_session.prepareSpeech();
    ++m_session.m_modal;
    m_boxes.reportTitled(title, text, icon, detail);
    --m_session.m_modal;
}

bool Session::Boxes::ask(QWidget* owner, const QString& title, const QString& text) {
    m_session.prepareSpeech();
    ++m_session.m_modal;
    const bool yes = m_boxes.ask(owner, title, text);
    --m_session.m_modal;
    return yes;
}

Session::Session(Simulation& sim, Host host, Ports ports, QString settingsPath)
    : m_sim(sim),
      m_boxes(*this, host.reporter),
      m_host{host.sounds, host.speech, m_boxes, host.library, host.clock},
      m_panel(ports.panel),
      m_console(ports.console),
      m_options(ports.options),
      m_settingsPath(std::move(settingsPath)),
      m_route({sim, ports.panel, ports.console, m_host, &m_drive, &m_events}),
      m_tape(sim, m_host, ports.console, m_route, &m_events),
      m_drive({sim, ports.console, m_host.clock, m_route, m_tape, &m_events}) {}

Session::~Session() = default;

void Session::loadConsole() {
    if (m_consoleLoad != ConsoleLoad::NotLoaded)
        return;
    m_console.Form_Load();
    m_consoleLoad = ConsoleLoad::SpeechPending;
    if (m_stage != Stage::Starting)
        prepareSpeech();
}

void Session::prepareSpeech() {
    if (m_consoleLoad != ConsoleLoad::SpeechPending)
        return;
    m_consoleLoad = ConsoleLoad::Ready;
    m_tape.TapeInit();
}

void Session::start() {
    PanelPort& f = m_panel;
    m_stage = Stage::Starting;
    // The windows' native windows, hidden: work their showing would do, done ahead.
    f.prepareWindow();
    m_console.prepareWindow();
    // 1. Every fare cell starts at 0.
    f.setCellsZero();
    // 2. The built-in look, then the options.
    m_options.Form_Load();
    m_sim.options.look.labelsOn = 1;
    m_sim.options.look.labelColor = {kBuiltInLabelColor, kBuiltInLabelColor, kBuiltInLabelColor};
    f.useBuiltInPictures();
    SetProp();
    // 3-4. The console is shown and raised.
    m_console.showRaised();
    // 5-6. The panel at the screen's top left, the console at its bottom right.
    f.moveTo(QPoint(0, 0));
    m_console.placeAtBottomRight();
    // 7-8. Rounded corners, then a repaint.
    f.applyRoundShape();
    f.repaintNow();
    // 9. The settings file, last; then the panel's zoom, kept beside it.
    IniLoad();
    if (!m_settingsPath.isEmpty())
        f.setZoom(readPanelZoom(panelZoomPath(m_settingsPath)));
    // A window manager may place a new window where it likes; the panel goes back to the
    // place set above (or restored from the settings) once it is shown.
    f.showAtPlace();
    // Both windows are shown (their first picture comes with the event loop): the speech
    // engine now, while the window manager maps them.
    m_stage = Stage::Started;
    prepareSpeech();
}

void Session::SetProp() {
    m_options.Form_Load();
    const LookOptions& look = m_sim.options.look;
    // The ticket layout's cells first, so that every cell and label takes the look.
    const int cells = cellCountOf(m_sim.options.tickets.layout);
    const bool cellsChanged = cells != m_panel.cellCount();
    m_panel.setCellCount(cells);
    m_panel.setLabelsVisible(look.labelsOn != 0);
    m_panel.SeirikenNumSet(look.labelStyle.index, look.labelPad, m_route.firstTicket());
    // Reading the backlight mode is the console's first use: its load runs here.
    loadConsole();
    const int mode = m_sim.console.backlight;
    m_panel.setLabelColor(look.labelColor[mode]);
    m_panel.setDigitColors(cellColors(look));
    m_panel.setLineLook(lineLook(m_sim.options));
    ::Option4_Click(m_panel, look, mode, m_boxes);
    // The pages start again at the first, and new cells show the current row.
    m_route.applyLayout(cellsChanged);
}

QByteArray Session::settingsImage() const { return encodeSettings(currentRecord()); }

SettingsRecord Session::currentRecord() const {
    SettingsRecord r;
    r.options = m_sim.options;
    r.ctrl = GetCtrlDataInfo();
    r.form = m_panel.GetFormInfo();
    r.CustColors = m_sim.CustColors;
    r.cellCount = SettingsCellCount;
    for (int i = 1; i <= SettingsCellCount; ++i)
        r.cells[size_t(i - 1)] = m_panel.cellDigits(i);
    // Cells 25 to 48 go to the extension block, written only when one differs from the
    // default.
    for (size_t k = 0; k < r.moreCells.size(); ++k)
        r.moreCells[k] = m_panel.cellDigits(SettingsCellCount + 1 + int(k));
    return r;
}

QString Session::saveSettings() {
    // A link to a file that is not a settings file was named at the start and is kept.
    if (m_settingsPath.isEmpty() || m_settingsKept)
        return {};
    const SettingsWriteResult w = writeSettingsFile(m_settingsPath, encodeSettings(currentRecord()));
    return w.ok ? QString() : settingsErrorMessage(w.code, w.description);
}

void Session::IniSave() {
    if (const QString failed = saveSettings(); !failed.isEmpty())
        m_boxes.report(failed);
}

bool Session::readsAsSettings(const QByteArray& bytes) {
    SettingsRecord scratch;
    const SettingsReadResult read = decodeSettings(bytes, scratch);
    return read.ok && notSettingsFileReason(bytes, read).isEmpty();
}

void Session::IniLoad() {
    // A link is followed only to a settings file; one to anything else is neither read
    // nor, at the quit, written through.
    if (!m_settingsPath.isEmpty()) {
        const QString link = linkedFileProblem(m_settingsPath, QStringLiteral("設定ファイル"), readsAsSettings);
        if (!link.isEmpty()) {
            m_settingsKept = true;
            m_boxes.report(settingsErrorMessage(75, link));
            return;
        }
    }
    // No file (a first start) or a name that is no file name: nothing is read or shown.
    const SettingsFileRead file = readSettingsFile(m_settingsPath);
    if (file.state == SettingsFileState::Missing)
        return;
    if (file.state == SettingsFileState::Unreadable) {
        m_boxes.report(settingsErrorMessage(file.code, file.description));
        return;
    }
    // A damaged file is read as far as it goes and reported; nothing of it is applied, so
    // every setting keeps what it had.
    SettingsRecord r = currentRecord();
    const SettingsReadResult read = decodeSettings(file.bytes, r);
    if (!read.ok) {
        m_boxes.report(settingsErrorMessage(read.code, read.description));
        return;
    }
    // Bytes that decode but cannot be a settings file (a text file) are not applied either.
    if (const QString reason = notSettingsFileReason(file.bytes, read); !reason.isEmpty()) {
        m_boxes.report(settingsErrorMessage(75, reason));
        return;
    }
    m_sim.CustColors = r.CustColors;
    for (int i = 1; i <= SettingsCellCount; ++i) {
        m_panel.setCellDigits(i, r.cells[size_t(i - 1)]);
        m_panel.setCellValue(i, Value(QStringLiteral(" ")));
    }
    for (size_t k = 0; k < r.moreCells.size(); ++k)
        m_panel.setCellDigits(SettingsCellCount + 1 + int(k), r.moreCells[k]);
    // The options as the user would set them (the backlight mode applied again on the
    // way), then the console, the panel's place and the look.
    m_options.SetOptionInfo(r.options);
    SetCtrlDataInfo(r.ctrl);
    m_panel.SetFormInfo(r.form);
    SetProp();
    // The drive's settings, restored with the options, on its group.
    m_drive.show();
}

void Session::Option4_Click(int mode) {
    m_sim.console.backlight = mode >= 0 && mode <= 2 ? mode : 0;
    ::Option4_Click(m_panel, m_sim.options.look, mode, m_boxes);
}

void Session::reapplyBacklight() {
    loadConsole();
    ::Option4_Click(m_panel, m_sim.options.look, m_sim.console.backlight, m_boxes);
}

void Session::setLateNight(bool on) { m_sim.console.lateNight = on; }

void Session::enterRoute(const QString& route, const QString& section) {
    RouteEntry& e = m_route.entry();
    e.routeDisplay = route.left(5);
    e.sectionDisplay = section.left(3);
    e.keyTarget = KeyTarget::Section;
    m_console.showKeypadDisplays(e.routeDisplay, e.sectionDisplay);
    m_route.RouteReset(1);
}

void Session::pressClear(bool pressed) {
    m_route.DisplayClear(pressed);
    m_console.showClearPressed(m_route.displayCleared());
}

void Session::pressLateNight(bool on) {
    setLateNight(on);
    m_console.showState(m_sim.console);
}

void Session::pressBacklight(int mode) {
    Option4_Click(mode);
    m_console.showState(m_sim.console);
}

void Session::divertReports(QStringList* into, bool titledToo) {
    m_boxes.m_divert = into;
    m_boxes.m_divertTitled = into && titledToo;
}

std::vector<Value> Session::rowCells(int n) const {
    return DispCellValues({m_sim.io, m_sim.options, m_sim.console, m_panel.cellCount(), m_route.firstTicket()}, n);
}

void Session::setScroll(int speed, int waitMs) {
    m_sim.console.scrollSpeed = qBound(ScrollSpeedMin, speed, ScrollSpeedMax);
    m_sim.console.scrollWait = qBound(ScrollWaitMin, waitMs, ScrollWaitMax);
    applyScroll();
}

void Session::applyScroll() { m_panel.setScroll(m_sim.console.scrollSpeed, m_sim.console.scrollWait); }

void Session::setInputMode(int mode) {
    if (mode == 0 || mode == 1)
        m_sim.console.inputMode = static_cast<qint16>(mode);
}

void Session::setPreviewOpen(bool open) { m_sim.console.previewOpen = open; }

void Session::setCompanyIndex(int index) { m_sim.console.companyIndex = index; }

CtrlDataInfo Session::GetCtrlDataInfo() const {
    const ConsoleState& s = m_sim.console;
    const QPoint at = m_console.place();
    CtrlDataInfo c;
    c.InputMode = s.inputMode;
    c.scrollSpeed = s.scrollSpeed;
    c.scrollWait = s.scrollWait;
    c.lateNight = s.lateNight ? 1 : 0;
    c.preview = s.previewOpen ? 1 : 0;
    c.left = toUnits(at.x());
    c.top = toUnits(at.y());
    return c;
}

void Session::SetCtrlDataInfo(const CtrlDataInfo& c) {
    // A restored place wins over the start's corner; it is the frame's place, kept while
    // the window manager frames the window.
    m_console.placeFrameAt(QPoint(px(c.left), px(c.top)));
    ConsoleState& s = m_sim.console;
    const int speed = qBound(ScrollSpeedMin, int(c.scrollSpeed), ScrollSpeedMax);
    const int wait = qBound(ScrollWaitMin, int(c.scrollWait), ScrollWaitMax);
    // The line takes the sliders' values when they change, as a move of either slider
    // gives it both.
    const bool scrollChanges = speed != s.scrollSpeed || wait != s.scrollWait;
    s.scrollSpeed = speed;
    s.scrollWait = wait;
    // The stored input mode is kept as it is; only 0 and 1 bring a frame to the front.
    s.inputMode = c.InputMode;
    s.previewOpen = c.preview != 0;
    s.lateNight = c.lateNight != 0;
    m_console.showState(s);
    if (scrollChanges)
        applyScroll();
}

void Session::showOptions() {
    m_panel.setWindowEnabled(false);
    m_console.setWindowEnabled(false);
    ++m_modal;
    m_options.exec();
    --m_modal;
    m_panel.setWindowEnabled(true);
    m_console.setWindowEnabled(true);
    m_panel.setChimei(QString());
    if (!m_route.displayCleared()) {
        // The English name in turn as the options now say.
        const int row = m_sim.io.route.DataIndex + 1;
        showStopName(m_panel, m_sim.io.table.stopName(row), m_sim.routeFile.read(), m_sim.options.bilingual, row);
    }
}

QString Session::versionText(const QString& model, int year) {
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("機種：") + model + crlf + QStringLiteral("バージョン：") + QStringLiteral(ZELMORA_VERSION) +
           QStringLiteral("  ServiceRelease 1") + crlf + crlf +
           QStringLiteral("配布：Zelmora バス運賃表示器シミュレーター 配布チーム") + crlf +
           QStringLiteral("開発：Zelmora 開発チーム　Copyright (C) 2006-") + QString::number(year) + crlf +
           QStringLiteral("ライセンス：GNU General Public License version 3 以降 (GPL-3.0-or-later)") + crlf;
}

void Session::showVersion() {
    m_panel.setWindowEnabled(false);
    ++m_modal;
    m_host.library.Call_dlg110(m_console.dialogOwner(), 1,
                               versionText(programBaseName(), m_host.clock.now().date().year()));
    --m_modal;
    m_panel.setWindowEnabled(true);
}

void Session::quitStarted() { m_panel.setChimei(QString()); }

void Session::quit() {
    m_host.sounds.SndCloseAll();
    m_tape.TapeRelease();
    if (m_settingsPath.isEmpty())
        return;
    // Every file that could not be saved is named, once, in one box.
    QStringList failed;
    if (const QString settings = saveSettings(); !settings.isEmpty())
        failed << settings;
    const QString zoomPath = panelZoomPath(m_settingsPath);
    if (QString why; !writePanelZoom(zoomPath, m_panel.zoom(), &why))
        failed << QStringLiteral("パネルの拡大率を保存できませんでした：%1\r\n内容:%2").arg(QDir::toNativeSeparators(zoomPath), why);
    if (!failed.isEmpty())
        m_boxes.report(failed.join(QStringLiteral("\r\n\r\n")));
}
