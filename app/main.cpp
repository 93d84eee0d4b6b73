// The program: one simulation on the real host, its windows, and the event loop.
#include <QApplication>

#include "apphost.h"
#include "composition.h"
#include "core/settingsfile.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    AppHost host;
    Simulation sim;
    ZelmoraApp zelmora(sim, host.host(), settingsFilePath());
    zelmora.start();
    return app.exec();
}
