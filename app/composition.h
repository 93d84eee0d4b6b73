// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The composition of the program: its three windows over one simulation and one host,
// the session that runs the program's procedures through the windows' ports, and the
// wiring between them. main() builds it on the real host; tests on the recording stub.

#include <QIcon>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "control/controlserver.h"
#include "core/host.h"
#include "core/session.h"
#include "core/simulation.h"
#include "app/recorddialog.h"
#include "settings/frmoption.h"
#include "ticket/host.h"
#include "ticket/plugins.h"
#include "windows/form1.h"
#include "windows/frmctl.h"

class ZelmoraApp {
public:
    // settingsPath: the settings file read at the start and written at quit; empty for
    // none (tests that do not look at it).
    ZelmoraApp(Simulation& sim, Host host, QString settingsPath = QString());
    ~ZelmoraApp();

    // The start sequence (Session::start); the fare panel is shown at its end. The panel,
    // the console and the windows made later take `windowIcon`, when given, once the
    // panel is first on the screen.
    void start(const QIcon& windowIcon = QIcon());
    // The same, with the icon made only when the windows take it.
    void start(std::function<QIcon()> windowIcon);
    void SetProp() { m_session.SetProp(); }
    void IniLoad() { m_session.IniLoad(); }
    void IniSave() { m_session.IniSave(); }

    // The control socket: listening while the option "外部からの操作を許可する" is on or
    // `forced` (--control) asked for it, at `name`; `takeOver` when this program holds the
    // single-instance lock (a socket file left at the name is then no one's). Applied now
    // and again whenever the options dialog closes.
    void setControl(QString name, bool forced, bool takeOver);
    void applyControl();
    ControlServer& control() { return m_control; }

    Form1& form1() { return m_form1; }
    frmCtl& ctl() { return m_ctl; }
    frmOption& options();  // loaded and built
    Session& session() { return m_session; }
    RouteControl& route() { return m_session.route(); }
    TapeControl& tape() { return m_session.tape(); }
    // SetPlgin and the company list, for the options page "整理券プレビュー".
    TicketPluginHost& ticketPlugin() { return m_ticketPlugin; }
    Simulation& sim() { return m_sim; }
    // "画像を保存...": the panel as it is now, as a PNG file where the picker says.
    void savePanelImage();
    // "録画...": the recording window for the route set (none set: a message), recording
    // with zelmora-record beside the program. Null until first opened.
    void openRecordDialog();
    RecordDialog* recordDialog() const { return m_recordDialog.get(); }
    // The recorder the window runs; by default the one beside the program.
    void setRecorderProgram(const QString& path) { m_recorder = path; }

private:
    void connectPanel();
    void connectConsole();
    void connectOptions();

    Simulation& m_sim;
    Host m_host;
    Form1 m_form1;
    TicketPlugins m_plugins;  // the console draws through them
    frmCtl m_ctl;
    TicketPluginHost m_ticketPlugin;
    // Its pages are built when it is first shown: the start needs its values only.
    frmOption m_options;
    Session m_session;
    ControlServer m_control;
    QString m_controlName;
    bool m_controlForced = false;
    bool m_controlTakeOver = false;
    std::unique_ptr<QObject> m_iconTrigger;  // gives the windows their icon once shown
    QString m_recorder;
    std::unique_ptr<QTemporaryDir> m_recordSettings;  // the look and voice a recording takes
    std::unique_ptr<RecordDialog> m_recordDialog;
};
