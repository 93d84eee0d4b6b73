// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fare panel's ticket layout, an extension kept in the settings file's extension
// block: the standard 24 cells (the default), the 24 cells turning pages of 24 tickets,
// or a taller panel of 30, 36 or 48 cells in rows of six. Cell c shows ticket c, or on
// page p (from 0) ticket 24·p + c.

#include <QList>
#include <QString>
#include <optional>

class FareTable;

enum class TicketLayout : qint16 { Standard = 0, Pages = 1, Cells30 = 2, Cells36 = 3, Cells48 = 4 };
inline constexpr int TicketLayoutCount = 5;
inline constexpr int CellsPerRow = 6;
inline constexpr int StandardCells = 24;
inline constexpr int MaxPanelCells = 48;
inline constexpr int PageSecondsMin = 1, PageSecondsMax = 30, PageSecondsDefault = 4;

struct TicketOptions {
    TicketLayout layout = TicketLayout::Standard;
    qint16 pageSeconds = PageSecondsDefault;  // how long a page stays up, 1..30 s
    bool operator==(const TicketOptions&) const = default;
};

// The fare cells of a layout: 24, 24, 30, 36, 48.
int cellCountOf(TicketLayout layout);
bool turnsPages(TicketLayout layout);
// A layout number of a file (any other number is the standard layout).
TicketLayout ticketLayoutFromNumber(int number);
// The names the tools use: "standard", "pages", "cells30", "cells36", "cells48".
QString ticketLayoutName(TicketLayout layout);
std::optional<TicketLayout> ticketLayoutFromName(const QString& name);
// The options' captions: "24枠（標準）", "24枠・ページ切替", "30枠", "36枠", "48枠".
QString ticketLayoutCaption(TicketLayout layout);

// The tickets of a route: the highest ticket number of its rows 1..rows (0 for none).
int routeTicketCount(const FareTable& table, int rows);
// The pages a route of `tickets` tickets takes: 1 unless the layout turns pages.
int pageCount(TicketLayout layout, int tickets);
// The layouts that show every one of `tickets` tickets, in the order of the options.
QList<TicketLayout> layoutsShowingAll(int tickets);
