// SPDX-License-Identifier: GPL-3.0-or-later
// The program: one simulation on the real host, its windows, and the event loop.
#include <QApplication>

#include "apphost.h"
#include "busylog.h"
#include "commandline.h"
#include "composition.h"
#include "platformchoice.h"
#include "sessionbus.h"
#include "singleinstance.h"
#include "socketpixels.h"
#include "speedswitches.h"
#include "translations.h"
#include "warmup.h"
#include "control/controlname.h"
#include "core/settingsfile.h"
#include "windows/screens.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    // --help, --version and a bad option answer before anything starts.
    bool control = false;
    if (const std::optional<int> done = handleCommandLine(argc, argv, &control))
        return *done;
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
    // X11 through XWayland where both are there, asked for before the application object.
    PlatformArguments platform(argc, argv);
    ZelmoraApplication app(platform.argc(), platform.argv());
    installQtTranslations(app);
    warmup.begin();
    app.setQuitOnLastWindowClosed(false);
    // A second start raises the first's windows and ends, before any window or file.
    SingleInstance instance(settingsFolder());
    const SingleInstance::Role role = instance.claimOrReport();
    if (role == SingleInstance::Role::Second) {
        warmup.finish();
        return 0;
    }
    if (desktopPlacesWindows())
        std::fputs(windowPlacementNote(), stderr);
    AppHost host(AppHost::soundModuleCandidates(), std::move(beforeSound),
                 speed.soundThread ? SoundLoad::OnItsOwnThread : SoundLoad::AtFirstUse);
    Simulation sim;
    ZelmoraApp zelmora(sim, host.host(), settingsFilePath());
    QObject::connect(&instance, &SingleInstance::raiseRequested, &app,
                     [&zelmora] { SingleInstance::raiseWindows({&zelmora.form1(), &zelmora.ctl()}); });
    // The windows' and the task bar's icon, and the desktop entry they belong to.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.zelmora.Zelmora"));
    zelmora.start([&warmup] { return warmup.windowIcon(); });
    // The control socket, when the option or --control asks for it, once the settings are in.
    zelmora.setControl(controlServerName(settingsFolder()), control, role == SingleInstance::Role::First);
    host.openOutputOnceShown(zelmora.form1().windowHandle());
    const int code = app.exec();
    warmup.finish();
    return code;
}
