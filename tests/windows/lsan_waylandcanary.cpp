// SPDX-License-Identifier: GPL-3.0-or-later
// A leak the sanitizer suppressions must not hide: a backing store of ours on a native
// Wayland window, never destroyed, whose platform half Qt's Wayland plugin allocated. Run
// beside weston under LeakSanitizer with tests/lsan.supp, the plugin's block must be
// reported (tests/windows/lsancanary.cmake).
#include <QBackingStore>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fputs("not on Wayland\n", stderr);
        return 77;
    }
    QWindow window;
    window.create();
    auto* store = new QBackingStore(&window);
    if (!store->handle())
        return 1;
    store = nullptr;  // the store is lost here, never destroyed
    return 0;
}
