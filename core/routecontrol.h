#pragma once
// Route setting and stop stepping: what the control panel's "リセット", "データ送り",
// "データ戻し", "表示消去", keypad and digit lists do.

#include <QString>
#include <array>

#include "dispdata.h"
#include "faretable.h"
#include "optionvalues.h"

class Reporter;

// The fare panel as route setting drives it: DispData's view plus the lamp test and clock.
class RoutePanel : public FarePanelView {
public:
    virtual void resetCells(bool lampTest) = 0;  // ResetDegit on fare cells 1..24
    virtual void setCellsZero() = 0;             // Value 0 on fare cells 1..24
    virtual void stopClock() = 0;                // stop the clock timer, blank both clock cells
    virtual void restartClockIfVisible() = 0;
};

// The control panel's controls whose usable state route setting changes.
class RouteConsole {
public:
    virtual ~RouteConsole() = default;
    virtual void setStepButtonsEnabled(bool on) = 0;  // "データ戻し", "データ送り"
    virtual void setClearButtonEnabled(bool on) = 0;  // "表示消去"
    virtual void setInputFramesEnabled(bool on) = 0;  // both input frames with their "リセット"
    virtual void setSliderFrameEnabled(bool on) = 0;  // scroll sliders and "深夜料金"
    virtual void setAnnouncementGroupEnabled(bool on) = 0;
    virtual bool lateNight() const = 0;  // "深夜料金"
};

// Cue sounds: SndPlay with a pause of 0 ms.
class CuePlayer {
public:
    virtual ~CuePlayer() = default;
    virtual void play(const QString& file, const QString& slot, bool synchronous) = 0;
};

// The announcement side of a route setting.
class AnnouncementLoader {
public:
    virtual ~AnnouncementLoader() = default;
    virtual void TapeLoad(const QString& folder, const QString& route) = 0;
    virtual bool speechAvailable() const = 0;
};

// The pause of the lamp test; tests do not wait.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleepMs(int ms) = 0;
};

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

class RouteControl {
public:
    struct Parts {
        DataIo& io;
        const OptionValues& options;
        RoutePanel& panel;
        RouteConsole& console;
        CuePlayer& sounds;
        AnnouncementLoader& announcements;
        TicketPreview& preview;
        Reporter& reporter;
        Sleeper& sleeper;
        const WallClock& clock;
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

    // Shows row n; an overflow is reported and the panel stays as far as it got.
    void show(int n);

    // The route digits and section text of an entry (RouteReset step 3).
    static QString routeText(const RouteEntry& e, int mode);
    static QString sectionText(const RouteEntry& e, int mode);
    // The start section of a section text: 0 → 1, above 300 → 300.
    static qint16 startSection(const QString& sectionText);

private:
    DispError dispRow(int n);
    Parts m;
    RouteEntry m_entry;
};
