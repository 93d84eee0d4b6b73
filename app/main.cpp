// The program: one simulation on the real host, its windows, and the event loop.
#include <QApplication>

#include "apphost.h"
#include "composition.h"
#include "sessionbus.h"
#include "warmup.h"
#include "core/settingsfile.h"

int main(int argc, char* argv[]) {
    // On X11, Qt's shared-memory window buffers make every repaint of pixels sent in the
    // previous repaint wait for a reply from the X server: a round trip, and a wake-up of
    // both of Qt's threads, in every frame of a scrolling stop name. Sent on the socket,
    // a frame's few new columns need no reply. Other platforms ignore the variable.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // Where there is no session bus to find, looking for one fails at once.
    skipUnreachableSessionBus();
    StartWarmup warmup;
    QApplication app(argc, argv);
    warmup.begin();
    app.setQuitOnLastWindowClosed(false);
    // The session bus opens on the sound module's loading thread, before the module loads.
    AppHost host(AppHost::soundModuleCandidates(), prepareSessionBus);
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
