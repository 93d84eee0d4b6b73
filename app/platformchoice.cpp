// SPDX-License-Identifier: GPL-3.0-or-later
#include "platformchoice.h"

namespace {

// Qt takes "-platform NAME" and "--platform NAME"; a value after "=" counts as given too.
bool platformArgument(const QStringList& arguments) {
    // Entry 0 is the program's name, so the search starts at 1.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString a = arguments[i];
        // One dash is dropped so that "--platform" and "-platform" meet in the same test below.
        if (a.startsWith(QLatin1String("--")))
            a.remove(0, 1);
        // The "=" is part of the prefix, so a longer option such as "-platformtheme" does not
        // count.
        if (a == QLatin1String("-platform") || a.startsWith(QLatin1String("-platform=")))
            return true;
    }
    return false;
}

}  // namespace

std::optional<QByteArray> preferredPlatform(const PlatformEnvironment& env) {
    if (!env.qpaPlatform.isEmpty() || platformArgument(env.arguments))
        return std::nullopt;
    // With one display alone there is no order to choose, and Qt decides.
    if (env.waylandDisplay.isEmpty() || env.display.isEmpty())
        return std::nullopt;
    return QByteArrayLiteral("xcb;wayland");
}

PlatformArguments::PlatformArguments(int argc, char* argv[]) : m_argc(argc), m_argv(argv, argv + argc) {
    PlatformEnvironment env{qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"), {}};
    for (int i = 0; i < argc; ++i)
        env.arguments << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<QByteArray> platform = preferredPlatform(env)) {
        m_platform = *platform;
        // These pointers lead into this object's own byte arrays, which must stay unchanged while
        // the arguments are in use.
        m_argv.push_back(m_option.data());
        m_argv.push_back(m_platform.data());
        m_argc += 2;
    }
    // Added last and not counted: one argument plus the pair gives m_argc 3 and four entries.
    m_argv.push_back(nullptr);
}

const char* windowPlacementNote() {
    return "zelmora: Wayland では窓の置き場所をデスクトップが決めます"
           "（始めの位置も設定の位置も使わず、設定の位置はそのまま残します）\n";
}
