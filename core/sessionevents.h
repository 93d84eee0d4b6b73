// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the route and announcement controls tell whoever listens (the control socket's
// subscribers): a route set, a row shown, the wait shown on the console, the controls
// free again, an announcement spoken. The session owns one and hands it to its controls;
// nothing in the core depends on anyone listening.

#include <QObject>
#include <QString>

class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // A route setting is over: the new route's first row is about to be shown.
    void routeSet();
    // Row n (1..DataCount) is on the panel.
    void rowShown(int n);
    // The console shows the wait (a lamp test, a synchronous sound) or no longer does.
    void waitingChanged(bool waiting);
    // The last holder of the busy state let go: a setting or step may start again.
    void idle();
    // An announcement's text was handed to the speech engine.
    void announced(const QString& text);
};
