#pragma once
// Work of the start that needs no window, begun on threads of its own as soon as the
// application object exists, so that the UI thread finds it done when it gets there:
//   - the font database (fontconfig's configuration and the list of installed faces),
//     which the console's first caption would otherwise fill on the UI thread;
//   - on the desktops whose accessibility bridge talks D-Bus, the session bus
//     connection the bridge opens at the first accessible event (without a running bus
//     this means starting and waiting for dbus-launch).
// Both caches are Qt's own and shared by all threads; nothing of the start's order
// changes, only who fills them first.

#include <thread>

class StartWarmup {
public:
    StartWarmup();
    ~StartWarmup();  // waits for the threads: they touch Qt's globals
    StartWarmup(const StartWarmup&) = delete;
    StartWarmup& operator=(const StartWarmup&) = delete;

private:
    std::thread m_fonts;
    std::thread m_bus;
};
