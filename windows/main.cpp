/*
 * Starts the program: small adapters turn the interfaces the app works with into calls on Qt, the
 * sound slots and the tape functions, and main hands them over and runs the event loop. Calls go
 * both ways: the app reaches sound and tape through AppServices, while the tape side gets the
 * console, the options and the route control through ConnectTape. Some adapters hold plain
 * pointers, which main fills in before the app is started.
 */
#include <QApplication>
#include <QThread>

#include "sound/announcements.h"
#include "sound/sndapi.h"
#include "sound/tape.h"
#include "windows/app.h"
#include "windows/frmctl.h"

namespace {

// The lamp test really pauses the program.
struct ThreadSleeper final : Sleeper {
    void sleepMs(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
};

// Cue sounds go to the sound slots, with a pause of 0 ms.
struct SlotCues final : CuePlayer {
    void play(const QString& file, const QString& slot, bool synchronous) override {
        SndPlay(file, slot, synchronous ? 1 : 0, 0);
    }
};

struct TapeFiles final : AnnouncementLoader {
    // The leading :: picks the free function; without it the name would find this member, which
    // would call itself without end.
    void TapeLoad(const QString& folder, const QString& route) override { ::TapeLoad(folder, route); }
    bool speechAvailable() const override { return announcementData().SpeechAvailable; }
};

// The console's announcement group as the announcement controls drive it.
struct ConsoleTapeGroup final : AnnouncementGroup {
    frmCtl* ctl = nullptr;
    void setGroupEnabled(bool on) override { ctl->setAnnouncementGroupEnabled(on); }
    void setButtonsEnabled(bool on) override { ctl->setTapeButtonsEnabled(on); }
    void setCaption(const QString& caption) override { ctl->setAnnouncementCaption(caption); }
};

// The pre-announcement options, read at every announcement step.
struct TapeOptions final : AnnouncementOptions {
    PreAnnouncementSound preAnnouncementSound() const override {
        const SoundOptions& s = optionValues().sound;
        PreAnnouncementSound p;
        p.synchronous = s.announcePlaying.chosen() == PlaySync;
        p.byFlag = s.announceChoice.chosen() == SoundByData;
        p.fixedSound = s.announceFixed;
        p.flagSounds = s.announce;
        return p;
    }
};

struct RouteStepper final : DataStepper {
    RouteControl* route = nullptr;
    void DataStep(int direction) override { route->DataStep(direction); }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // These objects are declared before zelmora, so they are destroyed after it, and the pointers
    // passed in services stay valid for its whole life.
    ThreadSleeper sleeper;
    SlotCues cues;
    TapeFiles tape;
    WallClock clock;
    ConsoleTapeGroup group;
    TapeOptions tapeOptions;
    RouteStepper stepper;

    AppServices services;
    services.sounds = &cues;
    services.announcements = &tape;
    services.sleeper = &sleeper;
    services.clock = &clock;
    services.tapeInit = [] { TapeInit(); };
    services.tapeNext = [] { mTape().NextClicked(); };
    services.tapeBack = [] { mTape().BackClicked(); };
    services.tapeStop = [] { mTape().StopClicked(); };
    services.quitServices = [] {
        SndCloseAll();
        TapeRelease();
    };
    ZelmoraApp zelmora(services);
    // Both pointers are null up to here because their targets are reached through zelmora; they
    // must be set before anything calls through group or stepper.
    group.ctl = &zelmora.ctl();
    stepper.route = &zelmora.route();
    ConnectTape(&group, &tapeOptions, &stepper);
    zelmora.setTapeAdjust([&zelmora] { mTape().AdjustClicked(&zelmora.ctl()); });
    zelmora.start();
    return app.exec();
}
