// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's procedures over one simulation, its host and the windows' ports: the
// start in its steps, applying the look (SetProp), the settings file in and out
// (IniLoad, IniSave), the backlight, the console's state, the dialogs the console opens
// and the quit sequence. It owns the route and announcement controls. Nothing here
// knows a widget: the windows are reached through PanelPort, ConsolePort and
// OptionsPort, so the whole start and quit run against the recording stubs in tests.

#include <QString>
#include <QStringList>
#include <vector>

#include "consoleport.h"
#include "host.h"
#include "optionsport.h"
#include "panelport.h"
#include "routecontrol.h"
#include "sessionevents.h"
#include "routedrive.h"
#include "simulation.h"
#include "tapecontrol.h"

class Session {
public:
    struct Ports {
        PanelPort& panel;
        ConsolePort& console;
        OptionsPort& options;
    };
    // settingsPath: the settings file read at the start and written at quit (the panel's
    // zoom file lives beside it); empty for none.
    Session(Simulation& sim, Host host, Ports ports, QString settingsPath = QString());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Where the start stands.
    enum class Stage {
        Idle,      // the start has not run (a session driven without it acts at once)
        Starting,  // the start's steps are running
        Started,   // the start is over
    };
    // The console's load step runs at its first use (SetProp reads the backlight mode).
    // The speech preparation that follows it makes the speech engine, which waits for
    // the sound libraries: during the start it waits until both windows are shown, or
    // until a box opens (a box lets the windows paint, and they show its result).
    enum class ConsoleLoad { NotLoaded, SpeechPending, Ready };
    Stage stage() const { return m_stage; }
    ConsoleLoad consoleLoad() const { return m_consoleLoad; }

    // The start sequence, in order: every fare cell at 0; the built-in look, then the
    // options (SetProp); the console shown and raised; the panel at the screen's top left,
    // the console at its bottom right; the round shape and a repaint; the settings file
    // and the zoom; the panel shown at its place; the speech preparation.
    void start();
    // Applies the look options to the fare panel: labels, label colour of the backlight
    // mode, digit colours, the stop-name line, the mode's picture.
    void SetProp();
    // The settings file: read as the start's last step, written in the quit sequence. A
    // damaged or unreadable file is reported and nothing of it is applied; a failed save
    // is reported and leaves the old file whole.
    void IniLoad();
    void IniSave();

    // The console's controls. A backlight button applies its mode (Option4_Click); the
    // options' restore applies the current one again.
    void Option4_Click(int mode);
    void reapplyBacklight();
    void setLateNight(bool on);
    void setScroll(int speed, int waitMs);
    void setInputMode(int mode);
    void setPreviewOpen(bool open);
    void setCompanyIndex(int index);
    // Section 7 of the settings record: the console's state and its place.
    CtrlDataInfo GetCtrlDataInfo() const;
    void SetCtrlDataInfo(const CtrlDataInfo& info);

    // The console's controls as another program works them through the control socket:
    // the same calls as the buttons, with the console's controls showing the result.
    // A route as if typed on the keypad (route digits, section digits), then "リセット".
    void enterRoute(const QString& route, const QString& section);
    // "表示消去" pressed or released.
    void pressClear(bool pressed);
    // "深夜料金" and the backlight buttons.
    void pressLateNight(bool on);
    void pressBacklight(int mode);

    // While `into` is set, the boxes that the route and announcement controls and the
    // backlight would open are not opened: their texts are added to `into` instead
    // (`titledToo` for boxes with their own title as well). nullptr opens boxes again.
    void divertReports(QStringList* into, bool titledToo);
    // Whether a modal dialog or box of the program is open (the options, the version box,
    // a message box): the console takes no input meanwhile.
    bool dialogOpen() const { return m_modal > 0; }

    // What the fare cells show at row n (1..DataCount) by the options and the console's
    // state: the panel's cell count of values, the cells the row leaves at 0.
    std::vector<Value> rowCells(int n) const;
    int cellCount() const { return m_panel.cellCount(); }

    // Told of route settings, rows shown, waits and announcements.
    SessionEvents& events() { return m_events; }

    // "設定...": both windows are unusable while the options dialog is open; afterwards the
    // stop name is drawn again with the options as they now stand (a cleared display stays
    // blank).
    void showOptions();
    // "ﾊﾞｰｼﾞｮﾝ": the version box, the fare panel unusable meanwhile.
    void showVersion();
    static QString versionText(const QString& model, int year);

    // The quit sequence, once the question is answered: the stop name blanked first, then
    // (after the console has released its keypad shapes) the sound slots, the speech
    // engine, the settings file and the zoom.
    void quitStarted();
    void quit();

    // The settings file's image of the program as it stands (what a quit would write).
    QByteArray settingsImage() const;

    RouteControl& route() { return m_route; }
    TapeControl& tape() { return m_tape; }
    // The drive ("運行"): play, pause, speed and its state, for the console and the
    // control socket alike.
    RouteDrive& drive() { return m_drive; }
    // Where the procedures report: the host's boxes, each after the start's pending
    // speech preparation.
    Reporter& reporter() { return m_boxes; }
    const Simulation& sim() const { return m_sim; }

private:
    // Writes the settings file; the message of its failure, or empty.
    QString saveSettings();
    static bool readsAsSettings(const QByteArray& bytes);
    class Boxes final : public Reporter {
    public:
        Boxes(Session& session, Reporter& boxes) : m_session(session), m_boxes(boxes) {}
        void report(const QString& text) override;
        void reportTitled(const QString& title, const QString& text, ReportIcon icon, const QString& detail) override;
        bool ask(QWidget* owner, const QString& title, const QString& text) override;

    private:
        Session& m_session;
        Reporter& m_boxes;
        QStringList* m_divert = nullptr;
        bool m_divertTitled = false;
        friend class Session;
    };

    void loadConsole();
    void prepareSpeech();
    // The settings record of the program as it stands.
    SettingsRecord currentRecord() const;
    // Puts the console state's scroll values on the stop-name line.
    void applyScroll();

    Simulation& m_sim;
    SessionEvents m_events;
    int m_modal = 0;  // modal dialogs and boxes open
    Boxes m_boxes;
    Host m_host;  // the host's services, its boxes through m_boxes
    PanelPort& m_panel;
    ConsolePort& m_console;
    OptionsPort& m_options;
    QString m_settingsPath;
    bool m_settingsKept = false;  // a link to a file that is not a settings file: never written
    RouteControl m_route;
    TapeControl m_tape;
    RouteDrive m_drive;
    Stage m_stage = Stage::Idle;
    ConsoleLoad m_consoleLoad = ConsoleLoad::NotLoaded;
};
