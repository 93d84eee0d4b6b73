#pragma once
// The composition of the program: its three windows over one simulation and one host,
// the fare core's route and announcement controls, the wiring between them, and the
// start sequence. main() builds it on the real host; tests on the recording stub.

#include <QIcon>
#include <functional>
#include <memory>

#include "core/host.h"
#include "core/routecontrol.h"
#include "core/simulation.h"
#include "core/tapecontrol.h"
#include "ticket/host.h"
#include "ticket/plugins.h"
#include "windows/form1.h"
#include "windows/frmctl.h"

class frmOption;

// Passes every box on to the host's reporter, first running `beforeBox`: a box lets the
// shown windows paint, so what they must show by then is finished before it opens.
class BoxGate : public Reporter {
public:
    explicit BoxGate(Reporter& boxes) : m_boxes(boxes) {}
    std::function<void()> beforeBox;

    void report(const QString& text) override {
        settle();
        m_boxes.report(text);
    }
    void reportTitled(const QString& title, const QString& text, ReportIcon icon) override {
        settle();
        m_boxes.reportTitled(title, text, icon);
    }
    bool ask(QWidget* owner, const QString& title, const QString& text) override {
        settle();
        return m_boxes.ask(owner, title, text);
    }

private:
    void settle() {
        if (beforeBox)
            beforeBox();
    }
    Reporter& m_boxes;
};

class ZelmoraApp {
public:
    // settingsPath: the settings file read at the start and written at quit; empty for
    // none (tests that do not look at it).
    ZelmoraApp(Simulation& sim, Host host, QString settingsPath = QString());
    ~ZelmoraApp();

    // The start sequence, in order; the fare panel is shown at its end. The panel, the
    // console and the windows made later take `windowIcon`, when given, once the panel
    // is first on the screen.
    void start(const QIcon& windowIcon = QIcon());
    // The same, with the icon made only when the windows take it.
    void start(std::function<QIcon()> windowIcon);
    // Applies the look options to the fare panel.
    void SetProp();
    // The settings file: read as the start's last step, written in the quit sequence.
    void IniLoad();
    void IniSave();

    Form1& form1() { return m_form1; }
    frmCtl& ctl() { return m_ctl; }
    frmOption& options();  // built
    RouteControl& route() { return m_route; }
    TapeControl& tape() { return m_tape; }
    // SetPlgin and the company list, for the options page "整理券プレビュー".
    TicketPluginHost& ticketPlugin() { return m_ticketPlugin; }
    Simulation& sim() { return m_sim; }

private:
    void connectConsole();
    void prepareWindows();
    void ensureCtlLoaded();
    void finishSpeechPreparation();
    frmOption& optionDialog();
    void showOptions();
    void showVersion();
    void quit();

    Simulation& m_sim;
    BoxGate m_boxes;
    Host m_host;  // the host's services, its boxes through m_boxes
    QString m_settingsPath;
    Form1 m_form1;
    TicketPlugins m_plugins;  // the console draws through them
    frmCtl m_ctl;
    TicketPluginHost m_ticketPlugin{m_plugins, m_ctl};
    std::unique_ptr<frmOption> m_options;  // created, hidden, at its first use
    RouteControl m_route;
    TapeControl m_tape;
    bool m_ctlLoaded = false;
    bool m_starting = false;
    bool m_speechPending = false;  // the console is loaded, its speech not yet prepared
    std::unique_ptr<QObject> m_iconTrigger;  // gives the windows their icon once shown
};
