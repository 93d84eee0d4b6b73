// SPDX-License-Identifier: GPL-3.0-or-later
#include "ticketlayout.h"

#include "faretable.h"

// Standard and Pages both reach the default, as would a value outside the enum. For Pages the
// result is the cells of one page, not of the whole route.
int cellCountOf(TicketLayout layout) {
    switch (layout) {
    case TicketLayout::Cells30: return 30;
    case TicketLayout::Cells36: return 36;
    case TicketLayout::Cells48: return 48;
    default: return StandardCells;
    }
}

bool turnsPages(TicketLayout layout) { return layout == TicketLayout::Pages; }

TicketLayout ticketLayoutFromNumber(int number) {
    // The range test comes before the cast, so the result is one of the five named layouts and can
    // index the tables below.
    return number >= 0 && number < TicketLayoutCount ? static_cast<TicketLayout>(number) : TicketLayout::Standard;
}

namespace {
// Indexed by the enum's value, so the entries must keep the order of TicketLayout, and so must
// kCaptions.
constexpr const char* kNames[TicketLayoutCount] = {"standard", "pages", "cells30", "cells36", "cells48"};
constexpr const char16_t* kCaptions[TicketLayoutCount] = {u"24枠（標準）", u"24枠・ページ切替", u"30枠", u"36枠",
                                                          u"48枠"};
}  // namespace

// The detour through ticketLayoutFromNumber keeps the index inside the table: a stray value gives
// "standard".
QString ticketLayoutName(TicketLayout layout) { return QString::fromLatin1(kNames[int(ticketLayoutFromNumber(int(layout)))]); }

std::optional<TicketLayout> ticketLayoutFromName(const QString& name) {
    for (int i = 0; i < TicketLayoutCount; ++i)
        if (name == QLatin1String(kNames[i]))
            return static_cast<TicketLayout>(i);
    return std::nullopt;
}

QString ticketLayoutCaption(TicketLayout layout) {
    return QString::fromUtf16(kCaptions[int(ticketLayoutFromNumber(int(layout)))]);
}

// The highest number may stand in any row, so all are read; the result is capped at
// FareValueColumns.
int routeTicketCount(const FareTable& table, int rows) {
    int highest = 0;
    for (int n = 1; n <= rows; ++n)
        highest = qMax(highest, int(table.ticketNumber(n)));
    return qMin(highest, FareValueColumns);
}

int pageCount(TicketLayout layout, int tickets) {
    if (!turnsPages(layout) || tickets <= StandardCells)
        return 1;
    // Rounds up: 25 tickets give 48 / 24 = 2 pages, 48 give 71 / 24 = 2, and 49 give 72 / 24 = 3.
    return (tickets + StandardCells - 1) / StandardCells;
}

QList<TicketLayout> layoutsShowingAll(int tickets) {
    QList<TicketLayout> all;
    for (int i = 0; i < TicketLayoutCount; ++i) {
        const auto layout = static_cast<TicketLayout>(i);
        // A turning layout fits any count, so the list is never empty. For 31 tickets it holds
        // Pages, Cells36 and Cells48.
        if (turnsPages(layout) || tickets <= cellCountOf(layout))
            all << layout;
    }
    return all;
}
