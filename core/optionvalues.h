// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The option values that are read at their moment of use (folders, information digits,
// next-stop prefix, cue sounds, ticket preview), and the look settings. The options
// dialog edits the simulation's object directly, so a change in the dialog is at once the
// value every reader sees; the settings file saves and restores it.
//
// Encodings, shared with the settings file:
//   check  0 unchecked, 1 checked
//   option one qint16 per choice of a group: -1 chosen, 0 not; exactly one is chosen
//   list   0-based index of the chosen entry, -1 for none; a list of cells has the entries
//          1..the ticket layout's cells (24 on the standard panel; index i is cell i + 1),
//          a list of data columns the entries 1..150

#include <QString>
#include <array>

#include "ticketlayout.h"

// A group of mutually exclusive choices, stored the way the settings file keeps it.
template <int N>
struct OptionGroup {
    std::array<qint16, N> choice{};

    explicit OptionGroup(int chosen = 0) { choose(chosen); }
    void choose(int i) {
        for (int k = 0; k < N; ++k)
            choice[k] = (k == i) ? qint16(-1) : qint16(0);
    }
    bool isChosen(int i) const { return i >= 0 && i < N && choice[i] != 0; }
    // Index of the first chosen entry; 0 when a damaged record chose none.
    int chosen() const {
        for (int k = 0; k < N; ++k)
            if (choice[k] != 0)
                return k;
        return 0;
    }
    bool operator==(const OptionGroup&) const = default;
};

// A list of cells or columns: the 0-based entry index, -1 for none.
struct ListIndex {
    qint16 index = 0;
    // The cell (1..count) or data column (1..150) the entry names, or 0 for none / out of range.
    int entry(int count) const { return (index >= 0 && index < count) ? index + 1 : 0; }
    bool operator==(const ListIndex&) const = default;
};

struct InfoDigitOptions {
    qint16 stopOrderOn = 0;  // "停留所の順番（区間・個数）を、…"
    ListIndex stopOrderCell;
    qint16 countFromZero = 0;  // "0から数える"
    qint16 ticketNumberOn = 0;  // "整理券番号を、…"
    ListIndex ticketNumberCell;
    qint16 routeNumberOn = 0;  // "系統番号を、…"
    ListIndex routeNumberCell;
    qint16 dataColumnOn = 0;  // "データの…"
    ListIndex dataColumn;
    ListIndex dataColumnCell;
    bool operator==(const InfoDigitOptions&) const = default;
};

// The choices of the step sound and pre-announcement groups.
enum SoundChoice { SoundAlways = 0, SoundByData = 1 };
enum SoundPlaying { PlaySync = 0, PlayAsync = 1 };
// The ticket date modes.
enum TicketDateMode { DateToday = 0, DateKeptAtRouteSetting = 1, DateFixed = 2 };

struct SoundOptions {
    QString routeSetting;  // "系統設定時のサウンド："
    QString reset;         // "リセット時のサウンド："
    OptionGroup<2> stepChoice{SoundAlways};
    OptionGroup<2> stepPlaying{PlayAsync};
    QString stepFixed;
    ListIndex stepColumn;
    std::array<QString, 3> step;  // for column values 1, 2, 3
    OptionGroup<2> announceChoice{SoundAlways};
    OptionGroup<2> announcePlaying{PlaySync};
    QString announceFixed;
    std::array<QString, 3> announce;  // for announcement flags 1, 2, 3
    bool operator==(const SoundOptions&) const = default;
};

struct PreviewOptions {
    qint16 previewOn = 0;  // "整理券プレビュー機能を使用する"
    QString pluginPath;
    OptionGroup<3> dateMode{DateToday};
    QString fixedDate;  // "yyyy/mm/dd"; today's date when the options dialog is loaded
    bool operator==(const PreviewOptions&) const = default;
};

// The look settings, which reach the fare panel only when the options are applied
// (SetProp): labels, panel pictures, digit and stop-name colours and faces.
// Colours are 0x00BBGGRR.
struct LookOptions {
    qint16 labelsOn = 0;                     // "整理券番号自動表示機能を使用"; the start turns it on
    std::array<qint32, 3> labelColor{};      // per backlight mode; the start sets 0x80FF80
    ListIndex labelStyle{0};                 // "整理券番号表示設定", 0..11
    qint16 labelPad = 0;                     // "数字が1桁の番号は頭に0を付け足す"
    OptionGroup<2> panelAssign{0};           // 0 "内蔵しているパネルを自動で割り当てる", 1 "個別に設定する"
    std::array<OptionGroup<2>, 3> panelKind{OptionGroup<2>{0}, OptionGroup<2>{0}, OptionGroup<2>{0}};  // 0 "内蔵", 1 "ユーザーパネル"
    std::array<QString, 3> panelPath;
    qint32 digitBack = 0x808080;
    qint32 digitBase = 0x969696;
    qint32 digitLit = 0x72D2F8;
    qint32 chimeiBack = 0x808080;
    qint32 chimeiFore = 0x00FFFF;
    ListIndex fontMode{-1};
    qint16 fontBold = 0;
    qint32 tsugiwaColor = 0x00FFFF;
    ListIndex tsugiwaFontMode{-1};
    qint16 tsugiwaBold = 0;
    bool operator==(const LookOptions&) const = default;
};

// The drive of a trip on its timetable ("運行" on the control panel), kept in the settings
// file's extension block (version 2).
inline constexpr int DriveSpeedCount = 5;  // ×1, ×2, ×5, ×10, ×60
inline constexpr int DriveSoonSecondsMin = 5, DriveSoonSecondsMax = 300, DriveSoonSecondsDefault = 30;
inline constexpr int DriveIntervalMin = 10, DriveIntervalMax = 120, DriveIntervalDefault = 30;

struct DriveOptions {
    qint16 speed = 0;  // 0..4: ×1, ×2, ×5, ×10, ×60
    qint16 soon = 0;   // "まもなく、<stop>です。" before each arrival: 0 off, 1 on
    qint16 soonSeconds = DriveSoonSecondsDefault;          // that many seconds of timetable time before
    qint16 intervalSeconds = DriveIntervalDefault;         // between stops when the route has no times
    bool operator==(const DriveOptions&) const = default;
};

// The control socket (an option of its own), kept in the extension block (version 2).
struct ControlOptions {
    qint16 enabled = 0;  // 0 off, 1 on
    bool operator==(const ControlOptions&) const = default;
};

// English beside Japanese: the stop name in English on the line in turn with the Japanese
// one, and an English announcement after each Japanese one, for stops with an English name.
// Kept in the extension block (version 3).
inline constexpr int BilingualSecondsMin = 1, BilingualSecondsMax = 30, BilingualSecondsDefault = 3;
inline constexpr int BilingualTemplateBytes = 160;  // UTF-8, each template's room in the block
inline constexpr char16_t BilingualNextDefault[] = u"The next stop is {name_en}.";
inline constexpr char16_t BilingualBoundDefault[] = u"This bus is bound for {headsign_en}.";

struct BilingualOptions {
    qint16 line = 0;    // "英語の停名を交互に表示": 0 off, 1 on
    qint16 speech = 0;  // "英語の放送も行う": 0 off, 1 on
    qint16 lineSeconds = BilingualSecondsDefault;  // each language's time on the line when it fits
    QString nextTemplate = QString::fromUtf16(BilingualNextDefault);    // a stop's announcement
    QString boundTemplate = QString::fromUtf16(BilingualBoundDefault);  // the first stop's
    bool operator==(const BilingualOptions&) const = default;
};

struct OptionValues {
    QString fareFolder;          // "運賃データ(*.hy3)のあるフォルダー："
    QString announcementFolder;  // "放送用データ(*****Tp.csv)のあるフォルダー："
    InfoDigitOptions info;
    ListIndex tsugiwaMode{-1};  // "「次は」表示オプション：", none chosen at first start
    SoundOptions sound;
    PreviewOptions preview;
    LookOptions look;
    TicketOptions tickets;  // kept in the settings file's extension block
    DriveOptions drive;     // kept in the extension block too
    ControlOptions control; // kept in the extension block too
    BilingualOptions bilingual;  // kept in the extension block too
    bool operator==(const OptionValues&) const = default;
};
