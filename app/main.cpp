// The program: one simulation on the real host, its windows, and the event loop.
#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "apphost.h"
#include "assets/assets.h"
#include "composition.h"
#include "core/settingsfile.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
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
