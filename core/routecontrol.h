// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Route setting and stop stepping: what the control panel's "リセット", "データ送り",
// "データ戻し", "表示消去", keypad and digit lists do.
//
// The lamp test's three seconds and a synchronous step sound are waits, not sleeps: the
// rest of the sequence runs as a continuation when they are over, and the windows go on
// repainting meanwhile. While a route setting or a step runs ("busy"), a request that
// still arrives is ignored, so one panel update always shows one row; during the waits the
// controls that would start another are shown unusable as well.

#include <QString>
#include <array>
#include <functional>

#include "announcements.h"
#include "consoleport.h"
#include "dispdata.h"
#include "host.h"
#include "panelport.h"
#include "sessionevents.h"
#include "simulation.h"
#include "ticketlayout.h"

enum class KeyTarget { Route, Section };

// Entry state of the control panel.
struct RouteEntry {
    std::array<int, 5> routeLists{-1, -1, -1, -1, -1};  // selected digit of each route list, -1 none
    std::array<int, 3> sectionLists{-1, -1, -1};
    QString routeDisplay;    // keypad route display, at most 5 digits
    QString sectionDisplay;  // keypad section display, at most 3 digits
    KeyTarget keyTarget = KeyTarget::Section;
};

inline constexpr int LampTestMs = 3000;

// Told when a route setting is over: the new route's first stop is shown.
class RouteWatcher {
public:
    virtual ~RouteWatcher() = default;
    virtual void routeSet() = 0;
};

// Stepping the fare data as the announcement controls need it, with the busy state that
// keeps other requests out while an announcement waits for its cue sound.
class FareStepper {
public:
    virtual ~FareStepper() = default;
    virtual bool busy() const = 0;
    virtual void hold() = 0;     // counted
    virtual void release() = 0;
    // The holder now waits (a lamp test, a synchronous sound): until the last release the
    // console shows the controls that would start another setting or step as unusable.
    virtual void showWaiting() = 0;
    // A step on behalf of a holder of the busy state; `done` runs when the step is over
    // (at once when there is nothing to step).
    virtual void stepFor(int direction, std::function<void()> done) = 0;
};

class RouteControl final : public FareStepper {
public:
    struct Parts {
        Simulation& sim;
        PanelPort& panel;
        ConsolePort& console;  // route entry, step buttons, announcement group, preview
        Host host;
        RouteWatcher* watcher = nullptr;  // the drive, when there is one
        SessionEvents* events = nullptr;  // told of settings, rows and waits; none for no one
    };
    explicit RouteControl(const Parts& parts) : m(parts) {}

    RouteEntry& entry() { return m_entry; }
    const RouteEntry& entry() const { return m_entry; }

    void RouteReset(int mode);        // 0: digit lists, 1: keypad
    void DataStep(int direction);     // 0 back, 1 forward
    void DisplayClear(bool pressed);
    void KeypadKey(int key);          // 0..9 digits, 10 "系統", 11 "区間"
    void RouteListClicked();
    void SectionListClicked();

    // FareStepper
    void stepFor(int direction, std::function<void()> done) override;
    bool busy() const override { return m_busy > 0; }
    void hold() override;
    void release() override;
    void showWaiting() override;

    // Whether "表示消去" is pressed: the panel stays blank until it is released.
    bool displayCleared() const { return m_cleared; }
    // Whether the last announcement load made the announcements usable.
    bool announcementsUsable() const { return m_tapeUsable; }
    // Whether a route was set since the start: the step buttons and "表示消去" are usable.
    bool routeSet() const { return m_routeSet; }
    // Whether the announcement buttons are usable: speech is there, the last load of the
    // route's announcements succeeded, and the display is not cleared.
    bool announcementButtonsUsable() const {
        return m_tapeButtons && m_tapeUsable && m.sim.announcements.SpeechAvailable && !m_cleared;
    }
    // Whether the console shows the wait (its controls unusable until it is over).
    bool waitShown() const { return m_waitShown; }

    // Pages of tickets on the "24枠・ページ切替" layout: the page up (from 0), how many the
    // route takes, and the ticket of cell 1. Each page stays up for the option's seconds;
    // a turn writes the fares and information digits of the current row alone, and waits
    // while a setting, a step or a cleared display holds the panel.
    int page() const { return m_page; }
    int pages() const { return m_pages; }
    int firstTicket() const { return m_page * StandardCells + 1; }
    // After a route setting or a change of the layout: back to the first page, the pages
    // counted again, the labels and page mark shown; when the cells changed (another cell
    // count, or a page other than the first was up), the current row's cells are written
    // again.
    void applyLayout(bool cellsChanged = false);

    // Shows row n; an overflow is reported and the panel stays as far as it got.
    void show(int n);

    // The route digits and section text of an entry (RouteReset step 3).
    static QString routeText(const RouteEntry& e, int mode);
    static QString sectionText(const RouteEntry& e, int mode);
    // The start section of a section text: 0 → 1, above 300 → 300.
    static qint16 startSection(const QString& sectionText);

private:
    DispError dispRow(int n);
    void showPage();
    void schedulePageTurn();
    void turnPage(int generation);
    void finishReset(qint16 keptMode);
    void commitAnnouncements(const TapeLoadResult& result, AnnouncementTable&& table, const QString& fileName);

    Parts m;
    RouteEntry m_entry;
    int m_busy = 0;
    bool m_waitShown = false;
    bool m_cleared = false;
    bool m_tapeUsable = true;  // the last announcement load succeeded (or none was made)
    bool m_tapeButtons = false;  // the announcement buttons were made usable
    bool m_routeSet = false;
    int m_page = 0;
    int m_pages = 1;
    int m_pageGeneration = 0;  // a turn scheduled before the last applyLayout does nothing
    Lifetime m_life;
};
