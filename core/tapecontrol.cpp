// SPDX-License-Identifier: GPL-3.0-or-later
#include "tapecontrol.h"

#include "bilingual.h"

// Moves the announcement table to its next or previous row, plays a cue sound, speaks the row's
// text and then steps the fares if the row's flag asks for it. Each stage is passed to the next as
// a callback, so a press can still be under way after the call that began it has returned.
// TapeInit has to come first: with no engine nothing is spoken, though rows, cues and fare steps
// still go on.
TapeControl::TapeControl(Simulation& sim, Host host, ConsolePort& console, FareStepper& stepper,
                         SessionEvents* events)
    : m_sim(sim), m_host(host), m_group(console), m_route(stepper), m_events(events) {}

TapeControl::~TapeControl() = default;

QString TapeControl::adjustTitle() { return QStringLiteral("音声の調節"); }

void TapeControl::TapeInit() {
    AnnouncementData& data = m_sim.announcements;
    // The old engine goes before a new one is made, so a repeated call doesn't hold two at once.
    m_engine.reset();
    if (!isVista(m_host.library.GetOsInfo()))
        m_engine = m_host.speech.createEngine();
    if (m_engine) {
        data.SpeechAvailable = true;
        m_group.setGroupEnabled(true);
        m_group.setGroupCaption(speechAvailableCaption());
        return;
    }
    data.SpeechAvailable = false;
    m_group.setGroupCaption(speechUnavailableCaption());
    m_group.setGroupEnabled(false);
}

void TapeControl::TapeSpeak(qint32 i) {
    if (!m_engine)
        return;
    m_engine->stop();
    const QString text = m_sim.announcements.table.Text(i);
    m_engine->speak(text, englishFor(i));
    if (m_events)
        Q_EMIT m_events->announced(text);
    if (m_engine->status() == -1)
        m_engine->stop();
}

QString TapeControl::cueSound(bool forward) const {
    const SoundOptions& o = m_sim.options.sound;
    // The fixed sound is for stepping forward only; a step back goes by the row's flag.
    if (forward && o.announceChoice.chosen() != SoundByData)
        return o.announceFixed;
    // The row's flag counts from 1: flag 2 gives announce[1]. A flag outside 1 to 3 gives an empty
    // name, which playCue treats as no cue.
    const AnnouncementTable& t = m_sim.announcements.table;
    const qint16 flag = t.SoundFlag(t.Current);
    if (flag >= 1 && flag <= 3)
        return o.announce[static_cast<size_t>(flag - 1)];
    return {};
}

void TapeControl::TapeNext(std::function<void()> done) {
    AnnouncementTable& t = m_sim.announcements.table;
    ++t.Current;
    // With Count 5 and Current 5, the row goes to 6 and back to 5, with no cue or speech. done
    // still runs, because step relies on it to release its hold.
    if (t.Current > t.Count) {
        t.Current = t.Count;
        if (done)
            done();
        return;
    }
    cueThenSpeak(true, std::move(done));
}

void TapeControl::TapeBack(std::function<void()> done) {
    AnnouncementTable& t = m_sim.announcements.table;
    --t.Current;
    if (t.Current < 1) {
        t.Current = 1;
        if (done)
            done();
        return;
    }
    cueThenSpeak(false, std::move(done));
}

QString TapeControl::englishFor(qint32 i) const {
    const RouteFile* file = m_sim.routeFile.read();
    if (!file)
        return {};
    // The stop the panel shows once the press is over: the row after (or before) the one
    // shown now when the announcement steps the fares, else the one shown now.
    const RouteState& route = m_sim.io.route;
    int row = route.DataIndex + 1;
    if (m_sim.announcements.table.StepFlag(i) == 1)
        row += m_speakingForward ? 1 : -1;
    // With DataIndex 4, row starts at 5; a stepping announcement makes it 6 forward or 4 back. The
    // inner qMax keeps the upper bound at 1 when DataCount is 0, since qBound needs a range that
    // isn't reversed.
    row = qBound(1, row, qMax(1, int(route.DataCount)));
    return englishAnnouncement(file, m_sim.options.bilingual, row);
}

void TapeControl::cueThenSpeak(bool forward, std::function<void()> done) {
    auto speak = m_life.guard([this, forward, done = std::move(done)] {
        // Set just before TapeSpeak, because englishFor reads it to pick the stop.
        m_speakingForward = forward;
        TapeSpeak(m_sim.announcements.table.Current);
        if (done)
            done();
    });
    playCue(cueSound(forward), forward ? QStringLiteral("S3") : QStringLiteral("S2"), speak);
}

void TapeControl::playCue(const QString& sound, const QString& slot, std::function<void()> then) {
    if (sound.isEmpty())
        return then();
    const bool synchronous = m_sim.options.sound.announcePlaying.chosen() == PlaySync;
    if (synchronous)
        m_route.showWaiting();
    m_host.sounds.SndPlay(sound, slot, synchronous, 0, std::move(then));
}

void TapeControl::TapeStop() {
    if (m_engine)
        m_engine->stop();
}

void TapeControl::TapeAdjust(QWidget* owner) {
    if (m_engine)
        m_engine->showSettingsDialog(owner, adjustTitle());
}

void TapeControl::TapeRelease() { m_engine.reset(); }

void TapeControl::step(bool forward, std::function<void()> done) {
    if (m_route.busy())
        return;
    // Held from here until over runs, so a press made meanwhile is dropped by the busy check
    // above.
    m_route.hold();
    auto afterSpeech = m_life.guard([this, forward, done = std::move(done)] {
        const AnnouncementTable& t = m_sim.announcements.table;
        const auto over = [this, done] {
            m_route.release();
            if (done)
                done();
        };
        // Current has already moved here, so this is the flag of the row just spoken, not of the
        // one before the press.
        if (t.StepFlag(t.Current) == 1)
            m_route.stepFor(forward ? 1 : 0, over);
        else
            over();
    });
    if (forward)
        TapeNext(afterSpeech);
    else
        TapeBack(afterSpeech);
}

void TapeControl::NextClicked() { step(true); }
void TapeControl::NextFor(std::function<void()> done) { step(true, std::move(done)); }

// Speaks free text in place of whatever is being said, leaving the table's row alone and sending
// no announced signal.
void TapeControl::say(const QString& text) {
    if (!m_engine)
        return;
    m_engine->stop();
    m_engine->speak(text, QString());
}
void TapeControl::BackClicked() { step(false); }
void TapeControl::StopClicked() { TapeStop(); }
void TapeControl::AdjustClicked(QWidget* owner) { TapeAdjust(owner); }
