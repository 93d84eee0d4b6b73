// The program: one simulation on the real host, its windows, and the event loop.
#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "apphost.h"
#include "assets/assets.h"
#include "composition.h"
#include "warmup.h"
#include "core/settingsfile.h"

int main(int argc, char* argv[]) {
    // On X11, Qt's shared-memory window buffers make every repaint of pixels sent in the
    // previous repaint wait for a reply from the X server: a round trip, and a wake-up of
    // both of Qt's threads, in every frame of a scrolling stop name. Sent on the socket,
    // a frame's few new columns need no reply. Other platforms ignore the variable.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    const StartWarmup warmup;
    app.setQuitOnLastWindowClosed(false);
    // The windows' and the task bar's icon, and the desktop entry they belong to.
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addPixmap(QPixmap::fromImage(readPng(QStringLiteral(":/icons/zelmora-%1.png").arg(size))));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.zelmora.Zelmora"));
    AppHost host;
    Simulation sim;
    ZelmoraApp zelmora(sim, host.host(), settingsFilePath());
    zelmora.start();
    return app.exec();
}
