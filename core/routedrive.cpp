// SPDX-License-Identifier: GPL-3.0-or-later
#include "routedrive.h"

namespace {

// How often a waiting departure looks again whether the fare data is free (real ms).
constexpr int BusyRetryMs = 100;

}  // namespace

bool RouteDrive::timetable() const {
    const RouteFileLoad& f = m.sim.routeFile;
    return f.status == RouteFileStatus::Read && f.route.hasTimes() &&
           int(f.route.stops.size()) == m.sim.io.route.DataCount;
}

int RouteDrive::speed() const { return qBound(0, int(m.sim.options.drive.speed), DriveSpeedCount - 1); }

int RouteDrive::factor() const { return DriveSpeedFactors[speed()]; }

qint64 RouteDrive::departureMs(int i) const {
    if (timetable()) {
        const RouteStop& s = m.sim.routeFile.route.stops[size_t(i)];
        return qint64(s.departure.value_or(s.arrival.value_or(0))) * 1000;
    }
    const int interval = qBound(DriveIntervalMin, int(m.sim.options.drive.intervalSeconds), DriveIntervalMax);
    return qint64(i) * interval * 1000;
}

qint64 RouteDrive::arrivalMs(int i) const {
    if (timetable()) {
        const RouteStop& s = m.sim.routeFile.route.stops[size_t(i)];
        return qint64(s.arrival.value_or(s.departure.value_or(0))) * 1000;
    }
    return departureMs(i);
}

RouteDrive::Next RouteDrive::next() const {
    const int i = m.sim.io.route.DataIndex;
    const int last = m.sim.io.route.DataCount - 1;
    if (m_followAt)
        return {*m_followAt, Event::Depart};
    const DriveOptions& o = m.sim.options.drive;
    if (o.soon != 0 && m_soonGiven < i) {
        const int seconds = qBound(DriveSoonSecondsMin, int(o.soonSeconds), DriveSoonSecondsMax);
        // A hop shorter than the seconds has no "まもなく": it would cut the departure's
        // announcement. One whose time went by while a step held the fares is left out.
        const qint64 at = arrivalMs(i) - qint64(seconds) * 1000;
        if (at > (i > 0 ? departureMs(i - 1) : 0) && at >= m_tripMs)
            return {at, Event::Soon};
    }
    if (i >= last)
        return {qMax(arrivalMs(i), m_tripMs), Event::End};
    return {qMax(departureMs(i), m_tripMs), Event::Depart};
}

void RouteDrive::schedule() {
    if (m_state != DriveState::Playing)
        return;
    const Next n = next();
    // The clock is shown on whole ticks: every second up to ×5, less often above, so that
    // the console is not redrawn more than five times a second.
    const qint64 tick = qMax<qint64>(1000, qint64(factor()) * 200 / 1000 * 1000);
    const qint64 at = qMin(n.atMs, (m_tripMs / tick + 1) * tick);
    const qint64 realMs = (at - m_tripMs + factor() - 1) / factor();
    m.clock.after(int(realMs), m_life.guard([this, g = m_generation, at] { wake(g, at); }));
}

void RouteDrive::wake(int generation, qint64 atMs) {
    if (generation != m_generation || m_state != DriveState::Playing)
        return;
    m_tripMs = atMs;
    m_wokeAtRealMs = m.clock.now().toMSecsSinceEpoch();
    const Next n = next();
    if (n.atMs > m_tripMs) {
        show();
        schedule();
        return;
    }
    handle(n);
}

void RouteDrive::handle(const Next& n) {
    show();
    switch (n.event) {
    case Event::Soon:
        comingSoon();
        m_soonGiven = m.sim.io.route.DataIndex;
        schedule();
        break;
    case Event::End:
        stop(DriveState::Ended);
        break;
    case Event::Depart:
        m_followAt.reset();
        depart();
        break;
    }
}

void RouteDrive::depart() { depart(m.sim.io.route.DataIndex); }

void RouteDrive::depart(int rowDue) {
    m_stepping = true;
    const int g = m_generation;
    // A setting or a step (a synchronous sound) holds the fare data: the departure waits
    // for it, the trip's clock standing.
    if (m.route.busy()) {
        m.clock.after(BusyRetryMs, m_life.guard([this, g, rowDue] {
            if (g == m_generation && m_state == DriveState::Playing)
                depart(rowDue);
        }));
        return;
    }
    const int row = m.sim.io.route.DataIndex;
    // The press that held the data (one begun before a pause and play) stepped the fares
    // itself: that was this departure, and the next waits for its own time.
    if (row != rowDue) {
        m_stepping = false;
        schedule();
        return;
    }
    const int announcement = m.sim.announcements.table.Current;
    const AnnouncementData& a = m.sim.announcements;
    const bool announce =
        a.SpeechAvailable && m.tape.engine() && m.route.announcementsUsable() && a.table.Current < a.table.Count;
    if (announce) {
        m.tape.NextFor(m_life.guard([this, g, row, announcement] {
            if (g == m_generation)
                stepped(row, announcement, false);
        }));
        return;
    }
    m.route.stepFor(1, m_life.guard([this, g, row, announcement] {
        if (g == m_generation)
            stepped(row, announcement, true);
    }));
}

void RouteDrive::stepped(int rowBefore, int announcementBefore, bool byData) {
    m_stepping = false;
    if (m_state != DriveState::Playing)
        return;
    if (m.sim.io.route.DataIndex > rowBefore) {
        schedule();
        return;
    }
    if (byData) {
        // Nothing moved: there is no stop after this one.
        stop(DriveState::Ended);
        return;
    }
    // The announcement given did not step the fares: the next follows a little later,
    // or, with none left, the fare data steps by itself.
    const AnnouncementTable& t = m.sim.announcements.table;
    if (t.Current > announcementBefore && t.Current < t.Count) {
        m_followAt = m_tripMs + DriveFollowSeconds * 1000;
        schedule();
        return;
    }
    m_stepping = true;
    const int g = m_generation;
    m.route.stepFor(1, m_life.guard([this, g, rowBefore, announcementBefore] {
        if (g == m_generation)
            stepped(rowBefore, announcementBefore, true);
    }));
}

void RouteDrive::comingSoon() {
    const int i = m.sim.io.route.DataIndex;
    QString name = m.sim.io.table.stopName(i + 1);
    // The reading, when the route file has it, is what the speech engine says best.
    const RouteFileLoad& f = m.sim.routeFile;
    if (f.status == RouteFileStatus::Read && size_t(i) < f.route.stops.size() && !f.route.stops[size_t(i)].reading.isEmpty())
        name = f.route.stops[size_t(i)].reading;
    m.tape.say(QStringLiteral("まもなく、%1です。").arg(name));
}

void RouteDrive::stop(DriveState state) {
    ++m_generation;
    m_followAt.reset();
    m_stepping = false;
    m_state = state;
    show();
}

void RouteDrive::play() {
    const RouteState& r = m.sim.io.route;
    if (m_state == DriveState::Playing || m_state == DriveState::Off || r.DataCount == 0 || m.route.displayCleared()) {
        show();
        return;
    }
    if (r.DataIndex + 1 >= r.DataCount) {
        m_tripMs = arrivalMs(r.DataIndex);
        stop(DriveState::Ended);
        return;
    }
    ++m_generation;
    m_state = DriveState::Playing;
    m_followAt.reset();
    m_tripMs = departureMs(r.DataIndex);
    m_soonGiven = r.DataIndex;
    m_wokeAtRealMs = m.clock.now().toMSecsSinceEpoch();
    handle({m_tripMs, Event::Depart});
}

void RouteDrive::pause() {
    if (m_state != DriveState::Playing && m_state != DriveState::Ended)
        return;
    // Play goes on from the stop shown: its clock from that stop's departure.
    const int i = m.sim.io.route.DataIndex;
    if (m_state == DriveState::Ended && i >= 0 && i < m.sim.io.route.DataCount)
        m_tripMs = departureMs(i);
    stop(DriveState::Ready);
}

bool RouteDrive::catchUp() {
    // Between two wakes, or while a step runs, the trip's time is known at the wakes only.
    if (m_state != DriveState::Playing || m_stepping)
        return false;
    // The trip time reached since the last wake, at the speed and times as they were.
    const qint64 now = m.clock.now().toMSecsSinceEpoch();
    m_tripMs = qMin(m_tripMs + (now - m_wokeAtRealMs) * factor(), next().atMs);
    m_wokeAtRealMs = now;
    return true;
}

void RouteDrive::reschedule(bool caughtUp) {
    // The wake waiting was reckoned with the old values: a new one replaces it.
    if (caughtUp) {
        ++m_generation;
        schedule();
    }
    show();
}

void RouteDrive::setSpeed(int index) {
    const bool caughtUp = catchUp();
    m.sim.options.drive.speed = qint16(qBound(0, index, DriveSpeedCount - 1));
    reschedule(caughtUp);
}

void RouteDrive::setSoon(bool on, int seconds) {
    const bool caughtUp = catchUp();
    m.sim.options.drive.soon = on ? 1 : 0;
    m.sim.options.drive.soonSeconds = qint16(qBound(DriveSoonSecondsMin, seconds, DriveSoonSecondsMax));
    reschedule(caughtUp);
}

void RouteDrive::setInterval(int seconds) {
    const bool caughtUp = catchUp();
    m.sim.options.drive.intervalSeconds = qint16(qBound(DriveIntervalMin, seconds, DriveIntervalMax));
    reschedule(caughtUp);
}

void RouteDrive::routeSet() {
    const RouteState& r = m.sim.io.route;
    const bool off = r.DataCount == 0 || m.sim.routeFile.status == RouteFileStatus::Refused;
    if (!off)
        m_tripMs = departureMs(qBound(0, int(r.DataIndex), r.DataCount - 1));
    stop(off ? DriveState::Off : DriveState::Ready);
}

DriveView RouteDrive::view() const {
    const DriveOptions& o = m.sim.options.drive;
    DriveView v;
    v.state = m_state;
    v.timetable = timetable();
    v.speed = speed();
    v.soon = o.soon != 0;
    v.soonSeconds = qBound(DriveSoonSecondsMin, int(o.soonSeconds), DriveSoonSecondsMax);
    v.intervalSeconds = qBound(DriveIntervalMin, int(o.intervalSeconds), DriveIntervalMax);
    v.clock = m_state == DriveState::Off ? QString() : routeTimeText(int(m_tripMs / 1000));
    const RouteFileLoad& f = m.sim.routeFile;
    if (m.sim.io.route.DataCount == 0)
        v.note = QStringLiteral("系統を設定すると運行できます");
    else if (f.status == RouteFileStatus::Refused)
        v.note = QStringLiteral("%1（手で進めてください）").arg(f.message);
    else if (m_state == DriveState::Ended)
        v.note = QStringLiteral("終点に着きました");
    else if (v.timetable)
        v.note = QStringLiteral("%1 の時刻で運行します").arg(f.fileName);
    else if (f.status == RouteFileStatus::Read)
        v.note = QStringLiteral("%1 に時刻がありません。%2 秒ごとに進みます").arg(f.fileName).arg(v.intervalSeconds);
    else
        v.note = QStringLiteral("経路ファイル %1 がありません。%2 秒ごとに進みます").arg(f.fileName).arg(v.intervalSeconds);
    return v;
}

void RouteDrive::show() { m.console.showDrive(view()); }
