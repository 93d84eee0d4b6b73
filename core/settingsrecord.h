#pragma once
// The settings record: the settings as the settings file holds them, in eleven sections,
// in file order. Sections 1 to 6 are the option values (fields 1 to 65, optionvalues.h);
// sections 7 to 11 follow here. Positions are in units of 1/1440 inch.

#include <array>

#include "host.h"
#include "optionvalues.h"

// Section 7: the control panel's saved state (fields 66 to 72).
struct CtrlDataInfo {
    qint16 InputMode = 0;    // 66
    qint32 scrollSpeed = 1;  // 67 slider "ｽｸﾛｰﾙ速度"
    qint32 scrollWait = 0;   // 68 slider "ｽｸﾛｰﾙ間隔"
    qint16 lateNight = 0;    // 69 "深夜料金"
    qint16 preview = 0;      // 70 ">>"
    qint32 left = 0;         // 71
    qint32 top = 0;          // 72
    bool operator==(const CtrlDataInfo&) const = default;
};

// Section 8: the fare panel's place (fields 73, 74).
struct FormInfo {
    qint32 left = 0;
    qint32 top = 0;
    bool operator==(const FormInfo&) const = default;
};

// Section 11: one fare cell's digit settings.
struct DegitCellInfo {
    qint16 Shift = 0;
    qint16 ZeroMode = 0;
    qint16 FillZero = 0;
    bool operator==(const DegitCellInfo&) const = default;
};

inline constexpr int SettingsCellCount = 24;

struct SettingsRecord {
    OptionValues options;              // sections 1 to 6
    CtrlDataInfo ctrl;                 // section 7
    FormInfo form;                     // section 8
    CustomColors CustColors{};         // section 9: the colour picker's custom colours
    qint16 cellCount = SettingsCellCount;  // section 10: written as 24, read and ignored
    std::array<DegitCellInfo, SettingsCellCount> cells{};  // section 11: fare cells 1..24
    bool operator==(const SettingsRecord&) const = default;
};
