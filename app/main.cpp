// The program: one simulation on the real host, its windows, and the event loop.
#include <QApplication>

#include "apphost.h"
#include "composition.h"
#include "sessionbus.h"
#include "socketpixels.h"
#include "speedswitches.h"
#include "translations.h"
#include "warmup.h"
#include "core/settingsfile.h"

int main(int argc, char* argv[]) {
    // The mechanisms kept only for speed, each of which a variable turns off.
    const SpeedSwitches speed = SpeedSwitches::fromEnvironment();
    if (speed.socketPixels)
        sendWindowPixelsOnSocket();
    // Where there is no session bus to find, looking for one fails at once; the bus
    // connection opens on the sound module's loading thread, before the module loads.
    std::function<void()> beforeSound;
    if (speed.sessionBusWorkaround)
        beforeSound = beginSessionBusWorkaround();
    StartWarmup warmup(speed.warmupThreads);
    QApplication app(argc, argv);
    installQtTranslations(app);
    warmup.begin();
    app.setQuitOnLastWindowClosed(false);
    AppHost host(AppHost::soundModuleCandidates(), std::move(beforeSound),
                 speed.soundThread ? SoundLoad::OnItsOwnThread : SoundLoad::AtFirstUse);
    Simulation sim;
    ZelmoraApp zelmora(sim, host.host(), settingsFilePath());
    // The windows' and the task bar's icon, and the desktop entry they belong to.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.zelmora.Zelmora"));
    zelmora.start([&warmup] { return warmup.windowIcon(); });
    host.openOutputOnceShown(zelmora.form1().windowHandle());
    const int code = app.exec();
    warmup.finish();
    return code;
}
