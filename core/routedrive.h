// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drive of a trip on its timetable ("運行"): a clock of the trip's time that runs on the
// session's Clock at ×1, ×2, ×5, ×10 or ×60, and at each departure the "送り" press the
// operator would give — the next announcement, which steps the fares as its step flag
// says. Without usable announcements the press is "データ送り". With the option, "まもなく、
// <stop>です。" is spoken a chosen number of timetable seconds before each arrival. The
// times are the route file's (routefile.h); a route without them departs every
// intervalSeconds. The drive ends at the last stop's arrival.
//
// Every step goes through the route and announcement controls, as a press would, so it
// waits while another setting or step holds the fare data. Hand actions (the console's
// step keys, "リセット", "表示消去", a route setting) pause it: the composition calls pause()
// before them. Play starts again at the departure of the stop shown.

#include <QString>
#include <optional>

#include "driveview.h"
#include "host.h"
#include "routecontrol.h"
#include "simulation.h"
#include "tapecontrol.h"

// The speeds: how many timetable seconds pass in one second.
inline constexpr int DriveSpeedFactors[DriveSpeedCount] = {1, 2, 5, 10, 60};
// After a "送り" whose announcement did not step the fares (a greeting before the first
// "次は"), the next one follows this much timetable time later, until one steps.
inline constexpr int DriveFollowSeconds = 5;

class RouteDrive final : public RouteWatcher {
public:
    struct Parts {
        Simulation& sim;
        ConsolePort& console;
        Clock& clock;
        RouteControl& route;
        TapeControl& tape;
    };
    explicit RouteDrive(const Parts& parts) : m(parts) {}

    // Starts (or resumes) at the departure of the stop shown; nothing while off, while the
    // display is cleared or at the last stop.
    void play();
    void pause();
    // The speed, 0..4 (×1, ×2, ×5, ×10, ×60); a running drive goes on at the new speed from
    // the trip time it has reached. Kept in the options.
    void setSpeed(int index);
    // "まもなく" on or off and its seconds (5..300); the fixed interval (10..120 s). A
    // running drive goes on with them from the trip time it has reached.
    void setSoon(bool on, int seconds);
    void setInterval(int seconds);

    DriveState state() const { return m_state; }
    int speed() const;
    // The trip's time in milliseconds after its service day's midnight (after the first
    // stop's departure at the fixed interval).
    qint64 tripMs() const { return m_tripMs; }
    bool timetable() const;
    DriveView view() const;
    // Shows the drive on the console.
    void show();

    // RouteWatcher: a new route is set; the drive stops and shows what it can do with it.
    void routeSet() override;

private:
    enum class Event { Soon, Depart, End };
    struct Next {
        qint64 atMs;
        Event event;
    };
    // The times of stop i (0-based, the fare file's row i + 1), in trip milliseconds.
    qint64 departureMs(int i) const;
    qint64 arrivalMs(int i) const;
    int factor() const;
    Next next() const;
    void schedule();
    void wake(int generation, qint64 atMs);
    void handle(const Next& n);
    void depart();
    // The departure of row rowDue (0-based), waiting while the fare data is held.
    void depart(int rowDue);
    void stepped(int rowBefore, int announcementBefore, bool byData);
    void comingSoon();
    // A setting changes on the way: the trip time reached so far (false when it is known
    // only at the next wake or step), then a new wake for the new setting.
    bool catchUp();
    void reschedule(bool caughtUp);
    void stop(DriveState state);

    Parts m;
    DriveState m_state = DriveState::Off;
    qint64 m_tripMs = 0;
    qint64 m_wokeAtRealMs = 0;   // the Clock's time of the last wake, for a change of speed
    int m_generation = 0;        // a wake or step of an earlier play does nothing
    int m_soonGiven = -1;        // the stop whose "まもなく" was given (or is past)
    std::optional<qint64> m_followAt;  // a following "送り" due then
    bool m_stepping = false;
    Lifetime m_life;
};
