// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The route's announcement file and the announcement table.
//
// Announcement file: <folder>\<route>tp.csv, Shift-JIS (CP932) text, lines ended by CR LF
// (a lone CR or LF ends a line as well). No header line: every line is one announcement.
// The fields are read as one stream, three per announcement, a line end ending a field as
// a comma does, so a line with fewer than three fields borrows from the next line:
//   Text       text; blanks before it skipped; optionally in double quotes (required when it
//              holds a comma; "" inside quotes is one quote); unquoted it ends at the first
//              comma or line end, blanks after it are dropped
//   StepFlag   16-bit signed; 1: this announcement also steps the fare data
//   SoundFlag  16-bit signed; 1..3: which flag sound precedes the text
// A numeric field that is empty or not a number reads as 0; a number outside
// -32768..32767 fails the load. Blank lines at the very end of the file are not
// announcements.

#include <QString>
#include <vector>

class QIODevice;

struct Announcement {
    QString Text;
    qint16 StepFlag = 0;
    qint16 SoundFlag = 0;

    bool operator==(const Announcement&) const = default;
};

// Rows 1..Count of the current route's announcements and the current announcement.
struct AnnouncementTable {
    qint32 Count = 0;    // 0 before the first load
    qint32 Current = 0;  // 0: no announcement given yet
    std::vector<Announcement> rows;  // rows[i - 1] is row i

    // The row's values; empty / 0 when i lies outside 1..Count.
    QString Text(qint32 i) const;
    qint16 StepFlag(qint32 i) const;
    qint16 SoundFlag(qint32 i) const;
};

enum class TapeLoadStatus {
    Loaded,
    SkippedOnVista,        // GetOsInfo said "Windows Vista": nothing read, nothing changed
    OpenFailed,            // missing or unreadable: nothing changed
    Empty,                 // no lines: Count 0, Current as it was
    NumberOutOfRange,      // a flag outside 16 bits
    ShortAnnouncement,     // the last announcement lacks fields
    TooManyAnnouncements,  // more announcements than lines
    TooLarge,              // beyond MaxAnnouncementFileBytes or MaxAnnouncementLines: nothing read
    NotText,               // holds a NUL byte (binary, UTF-16): nothing read
};

// Limits of an announcement file: far above any route (a route has at most 301 stops),
// low enough that a damaged or hostile file cannot freeze the program or fill memory.
inline constexpr qint64 MaxAnnouncementFileBytes = 10 * 1024 * 1024;
inline constexpr qint32 MaxAnnouncementLines = 65535;

struct TapeLoadResult {
    TapeLoadStatus status = TapeLoadStatus::OpenFailed;
    qint32 row = 0;   // the row that failed (second-pass failures)
    qint64 line = 0;  // 1-based line of the failing field (second-pass failures)
    qint64 openQuoteLine = 0;  // a short announcement: the line of a quote it left open, or 0

    bool ok() const { return status == TapeLoadStatus::Loaded; }
};

// Path text of a route's announcement file: folder (+ "\" unless empty or already there)
// + the route number without leading zeros + "tp.csv".
QString announcementFilePath(const QString& folder, const QString& route);

// Reads the file at a path text ("\" or "/" separated) into the table by the two passes.
// On failure the table keeps what the load had set so far (see TapeLoadStatus).
TapeLoadResult loadAnnouncementFile(AnnouncementTable& table, const QString& pathText);

// The same two passes over an open device that can seek back to its start (the opened
// file, or a buffer in memory), with the same limits and the same results.
TapeLoadResult readAnnouncementStream(AnnouncementTable& table, QIODevice& in);


// Captions of the announcement frame.
QString speechAvailableCaption();    // "音合使用可"
QString speechUnavailableCaption();  // "音合使用不可"

// The announcement subsystem's data, part of the simulation.
struct AnnouncementData {
    AnnouncementTable table;
    bool SpeechAvailable = false;  // set by TapeInit when the speech engine started
};

// What the console tells the operator about a failed load: the file and, where known,
// the line. Empty for a successful load.
QString announcementLoadMessage(const TapeLoadResult& result, const QString& fileName);

// Whether the system's name turns announcements and speech off.
bool isVista(const QString& osName);

// TapeLoad: reads the route's announcement file into the table; reports nothing. On the
// system named "Windows Vista" nothing is read.
TapeLoadResult TapeLoad(AnnouncementTable& table, const QString& osName, const QString& folder, const QString& route);
