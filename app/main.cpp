// The program: one simulation on the real host, its windows, and the event loop.
#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include "apphost.h"
#include "composition.h"
#include "core/settingsfile.h"

namespace {

// Read as PNG straight away: left to find the format by itself, the image reader loads
// every installed image plugin (and the libraries behind them) to ask each first.
QPixmap readPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // The windows' and the task bar's icon, and the desktop entry they belong to.
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addPixmap(readPng(QStringLiteral(":/icons/zelmora-%1.png").arg(size)));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.zelmora.Zelmora"));
    AppHost host;
    Simulation sim;
    ZelmoraApp zelmora(sim, host.host(), settingsFilePath());
    zelmora.start();
    return app.exec();
}
