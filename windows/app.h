#pragma once
// The program: its three windows, the services they use, and the start sequence.

#include <QString>
#include <memory>

#include "core/dispdata.h"
#include "core/optionvalues.h"
#include "core/routecontrol.h"
#include "hostlib/msgbox.h"

class Form1;
class frmCtl;
class frmOption;

// The services the program uses; main() passes the real ones, tests their fakes.
struct AppServices {
    CuePlayer* sounds = nullptr;
    AnnouncementLoader* announcements = nullptr;
    Sleeper* sleeper = nullptr;
    const WallClock* clock = nullptr;
    Reporter* reporter = nullptr;  // null: message boxes owned by the control panel
    std::function<void()> tapeInit;     // speech preparation, the last step of the console's load
    std::function<void()> quitServices;  // SndCloseAll, then TapeRelease
    std::function<void()> tapeNext, tapeBack, tapeStop, tapeAdjust;
    std::function<void()> iniLoad;  // reads the settings file at the end of the start
    std::function<void()> iniSave;  // writes it at quit
};

// The ticket preview picture of the console. No ticket plugin draws into it yet, so every
// update leaves it blank.
class ConsolePreview final : public TicketPreview {
public:
    explicit ConsolePreview(frmCtl* ctl) : m_ctl(ctl) {}
    void clear() override;
    void draw(const QString&, const QString&, const QString&, const QString&, qint32, qint16, qint16, int) override {}
    void repaint() override;
    int companyIndex() const override { return -1; }

private:
    frmCtl* m_ctl;
};

class ZelmoraApp {
public:
    explicit ZelmoraApp(AppServices services);
    ~ZelmoraApp();

    // The start sequence, in order; the fare panel is shown at its end.
    void start();
    // Applies the look options to the fare panel.
    void SetProp();
    // "調整", which needs the console as the dialog's owner.
    void setTapeAdjust(std::function<void()> fn);

    Form1& form1() { return *m_form1; }
    frmCtl& ctl() { return *m_ctl; }
    frmOption& options() { return *m_options; }
    RouteControl& route() { return *m_route; }
    OptionValues& values() { return m_values; }
    DataIo& data() { return m_data; }

private:
    void ensureCtlLoaded();
    frmOption& optionDialog();

    AppServices m_s;
    OptionValues& m_values;
    DataIo& m_data;
    std::unique_ptr<Form1> m_form1;
    std::unique_ptr<frmCtl> m_ctl;
    std::unique_ptr<frmOption> m_options;
    std::unique_ptr<MessageBoxReporter> m_boxes;
    std::unique_ptr<ConsolePreview> m_preview;
    std::unique_ptr<RouteControl> m_route;
    bool m_ctlLoaded = false;
};
