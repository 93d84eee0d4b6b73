// SPDX-License-Identifier: GPL-3.0-or-later
#include "dispdata.h"

#include "bilingual.h"
#include "paths.h"

QString ticketDateText(const QDate& date) {
    return date.toString(QStringLiteral("MM-dd-yyyy"));
}

QString ticketDate(const PreviewOptions& preview, const QString& keptDate, const QDate& today) {
    switch (preview.dateMode.chosen()) {
    case DateKeptAtRouteSetting: return keptDate;
    case DateFixed: return preview.fixedDate;
    default: return ticketDateText(today);
    }
}

namespace {

// Steps 1 and 2 of DispData, each cell's value handed to `put`.
DispError writeCells(const CellContext& ctx, int n, const std::function<void(int, const Value&)>& put) {
    const FareTable& table = ctx.io.table;
    const RouteState& route = ctx.io.route;
    const InfoDigitOptions& info = ctx.options.info;

    // 1. Fares of the tickets from the start section up: cell i shows ticket
    //    firstTicket + i - 1. Past the first page, a cell whose ticket is below the start
    //    section or beyond the fare columns shows 0, as every cell does after a setting.
    const int first = qMax(1, ctx.firstTicket);
    const int start = route.StartKukan < 1 ? 1 : route.StartKukan;
    for (int i = 1; i <= ctx.cellCount; ++i) {
        const int ticket = first + i - 1;
        if (ticket < start || ticket > FareValueColumns) {
            if (first > 1)
                put(i, Value(0));
            continue;
        }
        qint16 fare = table.value(n, ticket);
        if (ctx.console.lateNight && fare != -1) {
            const int doubled = 2 * int(fare);
            if (doubled < -32768 || doubled > 32767)
                return {6, QStringLiteral("オーバーフローしました。")};
            fare = static_cast<qint16>(doubled);
        }
        put(i, Value(int(fare)));
    }

    // 2. Information digits; the later one wins on a shared cell.
    const auto putInfo = [&](const ListIndex& cell, const Value& v) {
        if (const int c = cell.entry(ctx.cellCount))
            put(c, v);
    };
    if (info.stopOrderOn)
        putInfo(info.stopOrderCell, Value(info.countFromZero ? n - 1 : n));
    if (info.ticketNumberOn)
        putInfo(info.ticketNumberCell, Value(int(table.ticketNumber(n))));
    if (info.routeNumberOn)
        putInfo(info.routeNumberCell, Value(route.KeitouText));
    if (info.dataColumnOn) {
        if (const int k = info.dataColumn.entry(FareValueColumns))
            putInfo(info.dataColumnCell, Value(int(table.value(n, k))));
    }
    return {};
}

}  // namespace

DispError DispCells(const DispContext& ctx, int n) {
    return writeCells({ctx.io, ctx.options, ctx.console, ctx.panel.cellCount(), ctx.firstTicket}, n,
                      [&ctx](int cell, const Value& v) { ctx.panel.setCellValue(cell, v); });
}

std::vector<Value> DispCellValues(const CellContext& ctx, int n) {
    std::vector<Value> cells(static_cast<size_t>(qMax(0, ctx.cellCount)), Value(0));
    writeCells(ctx, n, [&cells](int cell, const Value& v) {
        if (cell >= 1 && cell <= int(cells.size()))
            cells[static_cast<size_t>(cell - 1)] = v;
    });
    return cells;
}

void DispPreview(const DispContext& ctx, int n) {
    const FareTable& table = ctx.io.table;
    const RouteState& route = ctx.io.route;
    const QDateTime now = ctx.clock.now();
    const PreviewOptions& pv = ctx.options.preview;
    const QString date = ticketDate(pv, route.KeptDate, now.date());
    ctx.preview.clearPreview();
    if (pv.previewOn) {
        ctx.preview.drawTicket(pv.pluginPath, table.stopName(n), date, now.time().toString(QStringLiteral("HH:mm:ss")),
                         routeNumberText(route.KeitouText).toInt(), table.ticketNumber(n), static_cast<qint16>(n),
                         ctx.console.companyIndex);
        ctx.preview.repaintPreview();
    }
}

void DispLine(const DispContext& ctx, int n) {
    // The first stop of a route never carries "次は". With an English name and the
    // option on, the line shows it in turn.
    const FareTable& table = ctx.io.table;
    const qint16 m = ctx.options.tsugiwaMode.index;
    const auto name = [&] { showStopName(ctx.panel, table.stopName(n), ctx.route, ctx.options.bilingual, n); };
    if (n == 1) {
        ctx.panel.setTsugiwaMode(0);
        name();
        ctx.panel.setTsugiwaMode(m);
    } else {
        ctx.panel.setTsugiwaMode(m);
        name();
    }
}

DispError DispData(const DispContext& ctx, int n) {
    if (const DispError e = DispCells(ctx, n); !e.ok())
        return e;

    // 3. The one place where the panel update lets pending window events run: the
    //    re-entry point of the program. Paints, timers and input run here; the route
    //    control holds its busy state around every panel update, so a route setting, a
    //    step, "表示消去" or an announcement step that arrives here is ignored, and only
    //    what changes no row (keypad digits, digit lists, sliders, backlight) acts.
    //    The cells' repaint waits here, so the new fares reach the screen before the
    //    preview and the line are drawn; each of the three draws only itself, so the
    //    settled panel and preview are the same in any order.
    ctx.panel.processEvents();

    // 4-5. Ticket date and preview, then the stop name.
    DispPreview(ctx, n);
    DispLine(ctx, n);
    return {};
}
