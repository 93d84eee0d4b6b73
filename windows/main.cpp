#include <QApplication>
#include <QThread>

#include "windows/app.h"
#include "windows/frmctl.h"

namespace {

// The lamp test really pauses the program.
struct ThreadSleeper final : Sleeper {
    void sleepMs(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
};

// Until the sound module is wired: cue sounds and announcements stay silent.
struct SilentCues final : CuePlayer {
    void play(const QString&, const QString&, bool) override {}
};
struct NoAnnouncements final : AnnouncementLoader {
    void TapeLoad(const QString&, const QString&) override {}
    bool speechAvailable() const override { return false; }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ThreadSleeper sleeper;
    SilentCues cues;
    NoAnnouncements tape;
    WallClock clock;
    AppServices services;
    services.sounds = &cues;
    services.announcements = &tape;
    services.sleeper = &sleeper;
    services.clock = &clock;
    ZelmoraApp zelmora(services);
    zelmora.start();
    return app.exec();
}
