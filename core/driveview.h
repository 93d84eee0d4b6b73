// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the console's "運行" group shows of the drive.

#include <QString>

enum class DriveState {
    Off,      // no route set, or its route file refused: the route runs by hand
    Ready,    // stopped (never played, or paused): play starts at the stop shown
    Playing,
    Ended,    // at the last stop
};

struct DriveView {
    DriveState state = DriveState::Off;
    bool timetable = false;  // on the route file's times (else at the fixed interval)
    int speed = 0;           // 0..4: ×1, ×2, ×5, ×10, ×60
    QString clock;           // the trip's time, hh:mm:ss; empty while off
    bool soon = false;       // "まもなく、<stop>です。" before each arrival
    int soonSeconds = 30;
    int intervalSeconds = 30;
    QString note;            // how it drives, or why it does not
    bool operator==(const DriveView&) const = default;
};
