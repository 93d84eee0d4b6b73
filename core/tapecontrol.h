// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The announcement controls. "送り" gives the next announcement, "戻し" the previous one:
// the current row of the announcement table moves, a pre-announcement cue sound plays
// (slot "S3" forward, "S2" back), the row's text is spoken, and when the row's StepFlag is
// 1 the fare data steps the same way. "■" stops the speech, "調整" opens the engine's
// voice settings. A synchronous cue is a wait like the route control's: the speech and
// the step follow when it has ended, and the controls stay busy meanwhile.

#include <QString>
#include <functional>
#include <memory>

#include "announcements.h"
#include "consoleport.h"
#include "host.h"
#include "routecontrol.h"
#include "sessionevents.h"
#include "simulation.h"

class TapeControl {
public:
    // events: told of every announcement spoken; none for no one.
    TapeControl(Simulation& sim, Host host, ConsolePort& console, FareStepper& stepper,
                SessionEvents* events = nullptr);
    ~TapeControl();

    // Creates the speech engine and captions / enables the group; no message on failure.
    void TapeInit();
    void TapeSpeak(qint32 i);
    // One announcement step; `done` runs once its cue sound and speech have started.
    void TapeNext(std::function<void()> done);
    void TapeBack(std::function<void()> done);
    void TapeStop();
    // The engine's settings dialog "音声の調節", owned by the owner window.
    void TapeAdjust(QWidget* owner);
    // Drops the engine, which ends its speech.
    void TapeRelease();

    // The four buttons of the announcement group.
    void NextClicked();  // "送り"
    void BackClicked();  // "戻し"
    void StopClicked();  // "■"
    // "送り" as the drive gives it: `done` runs when the press is over (its step too), not
    // at all while another setting or step holds the fare data.
    void NextFor(std::function<void()> done);
    // Speaks a text of the program's own (the drive's "まもなく"), ending any speech first.
    void say(const QString& text);
    void AdjustClicked(QWidget* owner);  // "調整"

    SpeechEngine* engine() const { return m_engine.get(); }

    static QString adjustTitle();  // "音声の調節"

private:
    QString cueSound(bool forward) const;
    // The English announcement that follows row i's, or empty.
    QString englishFor(qint32 i) const;
    void step(bool forward, std::function<void()> done = {});
    // The current row's cue sound (slot "S3" forward, "S2" back), then its speech, then done.
    void cueThenSpeak(bool forward, std::function<void()> done);
    // The pre-announcement cue on the slot, then `then` (at once, or when a synchronous
    // cue has ended).
    void playCue(const QString& sound, const QString& slot, std::function<void()> then);

    Simulation& m_sim;
    Host m_host;
    ConsolePort& m_group;  // its announcement group
    FareStepper& m_route;
    SessionEvents* m_events;
    std::unique_ptr<SpeechEngine> m_engine;
    bool m_speakingForward = true;  // the press whose row TapeSpeak speaks
    Lifetime m_life;
};
