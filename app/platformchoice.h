// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which window system the program asks Qt for. On a Wayland desktop with XWayland beside
// it, X11 is asked for first: there the program places its windows itself (the start's
// corners, the places kept in the settings, the monitor of full screen), which a Wayland
// client cannot. A platform the user chose (QT_QPA_PLATFORM, -platform) is kept.

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <vector>

// What the choice depends on: the variables as the environment has them (unset and empty
// alike), and the program's arguments (the program's name first).
struct PlatformEnvironment {
    QByteArray qpaPlatform;     // QT_QPA_PLATFORM
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray display;         // DISPLAY
    QStringList arguments;
};

// The platforms to ask Qt for, in its "-platform" and QT_QPA_PLATFORM form, or nothing to
// leave Qt's own choice: "xcb;wayland" (X11 through XWayland, natively on Wayland when that
// X server cannot be reached) when neither the variable nor a -platform option is given and
// both displays are.
std::optional<QByteArray> preferredPlatform(const PlatformEnvironment& env);

// The arguments for the application object: the program's own, with "-platform" and the
// preferred platform added where there is one. Asked for on the command line rather than in
// QT_QPA_PLATFORM, so that the environment stays as the user had it, for the programs the
// program opens (a folder's file manager) and for the threads already running.
class PlatformArguments {
public:
    PlatformArguments(int argc, char* argv[]);
    PlatformArguments(const PlatformArguments&) = delete;
    PlatformArguments& operator=(const PlatformArguments&) = delete;

    // For QApplication, which keeps both: this object outlives it.
    int& argc() { return m_argc; }
    char** argv() { return m_argv.data(); }

private:
    QByteArray m_option = QByteArrayLiteral("-platform");
    QByteArray m_platform;
    int m_argc = 0;
    std::vector<char*> m_argv;  // ends in a null pointer, as main's does
};

// The note on standard error, once, where the desktop places the windows itself (native
// Wayland): their places are left to it.
const char* windowPlacementNote();
