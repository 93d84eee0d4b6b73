// SPDX-License-Identifier: GPL-3.0-or-later
#include "routecontrol.h"

#include "farefile.h"
#include "paths.h"
#include "routefile.h"

QString RouteControl::routeText(const RouteEntry& e, int mode) {
    if (mode == 1)
        return e.routeDisplay;
    QString t;
    for (int d : e.routeLists)
        if (d >= 0 && d <= 9)
            t += QChar(u'0' + d);
    return t;
}

QString RouteControl::sectionText(const RouteEntry& e, int mode) {
    if (mode == 1)
        return e.sectionDisplay;
    QString t;
    for (int d : e.sectionLists)
        if (d >= 0 && d <= 9)
            t += QChar(u'0' + d);
    return t;
}

qint16 RouteControl::startSection(const QString& text) {
    // At most three digits reach here; read the leading digits like the route number.
    const int v = routeNumberText(text).left(4).toInt();
    if (v < 1)
        return 1;
    if (v > 300)
        return 300;
    return static_cast<qint16>(v);
}

DispError RouteControl::dispRow(int n) {
    return DispData(
        {m.sim.io, m.sim.options, m.sim.console, m.panel, m.console, m.host.clock, firstTicket(), m.sim.routeFile.read()}, n);
}

void RouteControl::applyLayout(bool cellsChanged) {
    const TicketOptions& t = m.sim.options.tickets;
    const RouteState& r = m.sim.io.route;
    const int pages = pageCount(t.layout, routeTicketCount(m.sim.io.table, r.DataCount));
    const bool offFirstPage = m_page != 0;
    m_page = 0;
    m_pages = pages;
    ++m_pageGeneration;
    if (offFirstPage || m_pages > 1)
        showPage();
    if ((cellsChanged || offFirstPage) && r.DataCount > 0 && !m_cleared && !busy())
        DispCells({m.sim.io, m.sim.options, m.sim.console, m.panel, m.console, m.host.clock, firstTicket()},
                  r.DataIndex + 1);
    if (m_pages > 1)
        schedulePageTurn();
}

void RouteControl::showPage() {
    const LookOptions& look = m.sim.options.look;
    m.panel.SeirikenNumSet(look.labelStyle.index, look.labelPad, firstTicket());
    m.panel.setPageMark(m_pages > 1 ? QStringLiteral("%1/%2").arg(m_page + 1).arg(m_pages) : QString());
}

void RouteControl::schedulePageTurn() {
    const int seconds = qBound(PageSecondsMin, int(m.sim.options.tickets.pageSeconds), PageSecondsMax);
    m.host.clock.after(seconds * 1000, m_life.guard([this, g = m_pageGeneration] { turnPage(g); }));
}

void RouteControl::turnPage(int generation) {
    if (generation != m_pageGeneration || m_pages <= 1)
        return;
    // A held panel (lamp test, a step waiting for its sound, a cleared display) keeps its
    // page until the next turn.
    if (!busy() && !m_cleared) {
        m_page = (m_page + 1) % m_pages;
        showPage();
        const RouteState& r = m.sim.io.route;
        m.panel.setCellsZero();
        // An overflow of the late-night doubling was reported when the row was shown.
        DispCells({m.sim.io, m.sim.options, m.sim.console, m.panel, m.console, m.host.clock, firstTicket()},
                  r.DataIndex + 1);
    }
    schedulePageTurn();
}

void RouteControl::show(int n) {
    const DispError e = dispRow(n);
    if (!e.ok()) {
        m.host.reporter.report(e.description);
        return;
    }
    if (m.events)
        Q_EMIT m.events->rowShown(n);
}

void RouteControl::hold() { ++m_busy; }

void RouteControl::showWaiting() {
    if (busy() && !m_waitShown) {
        m_waitShown = true;
        m.console.setBusy(true);
        if (m.events)
            Q_EMIT m.events->waitingChanged(true);
    }
}

void RouteControl::release() {
    if (m_busy > 0 && --m_busy == 0) {
        if (m_waitShown) {
            m_waitShown = false;
            m.console.setBusy(false);
            if (m.events)
                Q_EMIT m.events->waitingChanged(false);
        }
        if (m.events)
            Q_EMIT m.events->idle();
    }
}

void RouteControl::commitAnnouncements(const TapeLoadResult& r, AnnouncementTable&& table, const QString& fileName) {
    if (r.status == TapeLoadStatus::SkippedOnVista)
        return;
    AnnouncementData& a = m.sim.announcements;
    m_tapeUsable = r.ok();
    if (r.ok()) {
        a.table = std::move(table);
        m.console.setGroupStatus(QString());
        if (a.SpeechAvailable) {
            m.console.setGroupCaption(speechAvailableCaption());
            m.console.setGroupEnabled(true);
            m.console.setTapeButtonsEnabled(true);
            m_tapeButtons = true;
        }
        return;
    }
    // A failed load leaves no announcement usable, and the frame says why.
    a.table = AnnouncementTable{};
    m.console.setGroupEnabled(false);
    m.console.setTapeButtonsEnabled(false);
    m_tapeButtons = false;
    m.console.setGroupCaption(speechUnavailableCaption());
    m.console.setGroupStatus(announcementLoadMessage(r, fileName));
}

void RouteControl::RouteReset(int mode) {
    if (busy())
        return;
    const OptionValues& options = m.sim.options;
    RouteState& route = m.sim.io.route;
    m.host.sounds.SndPlay(options.sound.routeSetting, QStringLiteral("S1"), false, 0, {});

    const QString keitou = routeText(m_entry, mode);
    const qint16 kukan = startSection(sectionText(m_entry, mode));
    const QString number = routeNumberText(keitou);
    const QStringList samples = sampleRouteFolders();
    const QString fareFolder = routeFolderFor(options.fareFolder, number + QStringLiteral(".hy3"), samples);
    const QString tapeFolder =
        routeFolderFor(options.announcementFolder, number + QStringLiteral("tp.csv"), samples);

    // Both files are read before anything changes, the announcements first: a setting
    // that fails leaves the route, its announcements and the panel exactly as they were.
    AnnouncementTable tape;
    const TapeLoadResult tapeResult = TapeLoad(tape, m.host.library.GetOsInfo(), tapeFolder, number);
    const FareLoadResult loaded = LoadFareFile(m.sim.io, fareFolder, number, kukan);
    if (!loaded.ok()) {
        m.host.reporter.report(loaded.message);
        return;
    }
    route.KeitouText = keitou;
    route.StartKukan = kukan;
    // The route file beside the fare file, checked against the rows just read; a refused
    // one leaves the route to run by hand.
    m.sim.routeFile = loadRouteFile(fareFolder, number, m.sim.io.table, route.DataCount);
    commitAnnouncements(tapeResult, std::move(tape), number + QStringLiteral("tp.csv"));

    const qint16 keptMode = m.panel.tsugiwaMode();
    m.panel.setTsugiwaMode(0);
    m.panel.setChimei(QStringLiteral("系統選別中"));
    m.panel.setTsugiwaMode(keptMode);

    // The lamp test: every digit lit for three seconds, the rest when they are over.
    hold();
    showWaiting();
    m.panel.resetCells(true);
    m.host.clock.after(LampTestMs, m_life.guard([this, keptMode] { finishReset(keptMode); }));
}

void RouteControl::finishReset(qint16 keptMode) {
    RouteState& route = m.sim.io.route;
    const OptionValues& options = m.sim.options;
    m.panel.setCellsZero();

    m.console.setStepButtonsEnabled(true);
    m.console.setClearButtonEnabled(true);

    const QDate today = m.host.clock.now().date();
    route.KeptDate = options.preview.dateMode.chosen() == DateFixed ? options.preview.fixedDate : ticketDateText(today);
    m.panel.setTsugiwaMode(keptMode);

    // The new route's pages start at the first; an overflow here ends the setting in its
    // general error report.
    m_routeSet = true;
    applyLayout();
    if (m.events)
        Q_EMIT m.events->routeSet();
    show(route.DataIndex + 1);
    release();
    if (m.watcher)
        m.watcher->routeSet();
}

void RouteControl::DataStep(int direction) {
    if (busy())
        return;
    stepFor(direction, {});
}

void RouteControl::stepFor(int direction, std::function<void()> done) {
    RouteState& r = m.sim.io.route;
    const bool moves = direction == 0 ? r.DataIndex > 0 : r.DataIndex + 1 < r.DataCount;
    if (!moves) {
        if (done)
            done();
        return;
    }
    r.DataIndex = static_cast<qint16>(r.DataIndex + (direction == 0 ? -1 : 1));
    // The step sound: the fixed one, or the one the chosen value column of the new row
    // names (1..3); any other value steps silently.
    const SoundOptions& s = m.sim.options.sound;
    const QString* sound = &s.stepFixed;
    if (s.stepChoice.chosen() == SoundByData) {
        const qint16 v = m.sim.io.table.value(r.DataIndex + 1, s.stepColumn.entry(FareValueColumns));
        sound = (v >= 1 && v <= 3) ? &s.step[v - 1] : nullptr;
    }
    const bool synchronous = sound && s.stepPlaying.chosen() == PlaySync;
    hold();
    if (synchronous)
        showWaiting();
    auto finish = m_life.guard([this, done = std::move(done)] {
        show(m.sim.io.route.DataIndex + 1);
        release();
        if (done)
            done();
    });
    if (sound)
        m.host.sounds.SndPlay(*sound, QStringLiteral("S2"), synchronous, 0, finish);
    else
        finish();
}

void RouteControl::DisplayClear(bool pressed) {
    if (busy())
        return;
    m_cleared = pressed;
    if (pressed) {
        m.panel.setChimei(QString());
        m.panel.resetCells(false);
        m.panel.stopClock();
        m.console.setInputFramesEnabled(false);
        m.console.setStepButtonsEnabled(false);
        m.console.setGroupEnabled(false);
        m.console.setSliderFrameEnabled(false);
        return;
    }
    m.console.setInputFramesEnabled(true);
    m.console.setStepButtonsEnabled(true);
    m.console.setSliderFrameEnabled(true);
    m.panel.restartClockIfVisible();
    // Only what the last announcement load made usable comes back.
    m.console.setGroupEnabled(m.sim.announcements.SpeechAvailable && m_tapeUsable);
    // The panel update runs as one piece: a click it lets through waits its turn.
    hold();
    show(m.sim.io.route.DataIndex + 1);
    release();
}

void RouteControl::KeypadKey(int key) {
    m.host.sounds.SndPlay(m.sim.options.sound.reset, QStringLiteral("S1"), false, 0, {});
    if (key == 10) {
        m_entry.keyTarget = KeyTarget::Route;
        m_entry.routeDisplay.clear();
    } else if (key == 11) {
        m_entry.keyTarget = KeyTarget::Section;
        m_entry.sectionDisplay.clear();
    } else if (key >= 0 && key <= 9) {
        const bool route = m_entry.keyTarget == KeyTarget::Route;
        QString& display = route ? m_entry.routeDisplay : m_entry.sectionDisplay;
        if (display.size() < (route ? 5 : 3))
            display += QChar(u'0' + key);
    }
    m.console.showKeypadDisplays(m_entry.routeDisplay, m_entry.sectionDisplay);
}

void RouteControl::RouteListClicked() {
    m.host.sounds.SndPlay(m.sim.options.sound.reset, QStringLiteral("S1"), false, 0, {});
}

void RouteControl::SectionListClicked() {
    m.host.sounds.SndPlay(m.sim.options.sound.routeSetting, QStringLiteral("S1"), false, 0, {});
}
