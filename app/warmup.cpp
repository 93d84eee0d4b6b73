#include "warmup.h"

#include <QFontDatabase>
#include <QGuiApplication>

#ifdef ZELMORA_HAVE_QTDBUS
#include <QDBusConnection>
#endif

namespace {

// The platforms whose accessibility bridge is AT-SPI over the session bus.
bool bridgeUsesSessionBus() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

}  // namespace

StartWarmup::StartWarmup() {
    m_fonts = std::thread([] { QFontDatabase::families(); });
#ifdef ZELMORA_HAVE_QTDBUS
    if (bridgeUsesSessionBus())
        m_bus = std::thread([] { QDBusConnection::sessionBus(); });
#endif
}

StartWarmup::~StartWarmup() {
    for (std::thread* t : {&m_fonts, &m_bus})
        if (t->joinable())
            t->join();
}
