// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DispData: puts one row of the fare table on the fare panel and the ticket preview.

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "consoleport.h"
#include "faretable.h"
#include "host.h"
#include "optionvalues.h"
#include "panelport.h"
#include "routefile.h"
#include "value.h"

// mm-dd-yyyy, the date text of tickets and of the kept route-setting date.
QString ticketDateText(const QDate& date);

// The ticket date text by the date mode of the options.
QString ticketDate(const PreviewOptions& preview, const QString& keptDate, const QDate& today);

// A late-night doubling that leaves the 16-bit range.
struct DispError {
    int code = 0;  // 6: overflow
    QString description;
    bool ok() const { return code == 0; }
};

struct DispContext {
    const DataIo& io;
    const OptionValues& options;
    const ConsoleState& console;  // "深夜料金" and the preview's company
    PanelPort& panel;             // the fare cells and the stop-name line
    ConsolePort& preview;         // the ticket preview
    const Clock& clock;
    int firstTicket = 1;          // the ticket of cell 1: 1, or 25, 49 … on later pages
    const RouteFile* route = nullptr;  // the route file, when read: the English names
};

// Shows row n (1..DataCount): the cells, then pending window events (the cells' repaint
// among them), then the preview and the stop name. On an overflow of the late-night
// doubling it stops at that cell and returns the error; the cells written so far keep
// what they were given.
DispError DispData(const DispContext& ctx, int n);
// What DispCells writes, as values: the fares and information digits of row n on
// `cellCount` cells from ticket `firstTicket`, with the cells it does not write at 0 (as
// a route setting leaves them). An overflow stops it where DispCells stops.
struct CellContext {
    const DataIo& io;
    const OptionValues& options;
    const ConsoleState& console;
    int cellCount = 0;
    int firstTicket = 1;
};
std::vector<Value> DispCellValues(const CellContext& ctx, int n);
// Its first two steps alone: the fares and the information digits of row n, as a page
// turn writes them (the preview and the stop name stay as they are).
DispError DispCells(const DispContext& ctx, int n);
// Its last steps alone: the ticket preview of row n (cleared, then drawn when it is on),
// and the stop name with its "次は" mode.
void DispPreview(const DispContext& ctx, int n);
void DispLine(const DispContext& ctx, int n);
