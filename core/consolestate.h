// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the control panel's own controls hold, as data: the widgets show it and report
// changes to it, and the settings file's section 7 is read from and written to it.

#include <QtGlobal>

// The scroll sliders' ranges: "ｽｸﾛｰﾙ速度" and "ｽｸﾛｰﾙ間隔" (ms).
inline constexpr int ScrollSpeedMin = 1, ScrollSpeedMax = 2000;
inline constexpr int ScrollWaitMin = 0, ScrollWaitMax = 3000;

struct ConsoleState {
    int backlight = 0;          // 0 "OFF", 1 "ON1", 2 "ON2"
    bool lateNight = false;     // "深夜料金"
    int scrollSpeed = ScrollSpeedMin;
    int scrollWait = ScrollWaitMin;
    qint16 inputMode = 0;       // the input frame last sent behind: 0 digit lists, 1 keypad
    bool previewOpen = false;   // ">>": the ticket preview area shown
    int companyIndex = -1;      // chosen entry of the preview's company list, -1 none
    bool operator==(const ConsoleState&) const = default;
};
