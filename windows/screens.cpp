// SPDX-License-Identifier: GPL-3.0-or-later
// The screens' areas and their changes, from QGuiApplication.
#include "screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

bool desktopPlacesWindows() {
    // A prefix test, so that variants such as "wayland-egl" count too; under "xcb" the answer is
    // false.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QList<QRect> screenAreas() {
    QList<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas << s->availableGeometry();
    return areas;
}

QRect screenAreaAt(const QPoint& point) {
    const QScreen* s = QGuiApplication::screenAt(point);
    // No screen holds a point that lies in a gap between screens or on one since unplugged.
    if (!s)
        s = QGuiApplication::primaryScreen();
    // With no screen at all the result is a null rectangle.
    return s ? s->availableGeometry() : QRect();
}

void whenScreensChange(QObject* context, std::function<void()> then) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Later, so that a screen that goes is no longer among the screens.
    const auto later = [context, then] { QTimer::singleShot(0, context, then); };
    const auto watch = [context, later](QScreen* s) {
        // One change can raise both signals, and each queues its own call, so `then` must bear
        // being run twice in a row.
        QObject::connect(s, &QScreen::geometryChanged, context, later);
        QObject::connect(s, &QScreen::availableGeometryChanged, context, later);
    };
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
    // A new screen is only watched from here on; its arrival does not itself run `then`.
    QObject::connect(app, &QGuiApplication::screenAdded, context, watch);
    QObject::connect(app, &QGuiApplication::screenRemoved, context, later);
}
