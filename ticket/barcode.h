// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The barcodes of a ticket: which digits they carry and their bars, made by ZXing-C++.
//
// The data is digits only: the route number zero-padded to the digits of RouteMax, then
// with BarcodeRouteMode 2 the round-trip flag digit, then the ticket number zero-padded
// to the digits of StopTo. NW-7 (Codabar) wraps them in the start "A" and stop "B";
// Interleaved 2 of 5 puts zeros in front up to an even count of at least six digits.

#include <QString>
#include <vector>

#include "plugin.h"

// Blank modules a reader needs on both ends of a symbol.
inline constexpr int QuietModules = 10;

// The digits of this ticket's barcodes; empty when the ticket number lies outside
// StopFrom..StopTo (or is negative) or the route outside 1..RouteMax: such a ticket gets no
// barcode.
QString barcodeData(const TicketPlugin& plugin, qint32 route, qint16 ticket);

// How many digits barcodeData gives for this plugin.
int barcodeDigits(const TicketPlugin& plugin);

// The text the symbol encodes, as a reader returns it with start and stop characters.
QString barcodeSymbolText(Symbology symbology, const QString& digits);

// The symbol's modules from its first bar to its last, true for a bar; empty when the
// digits cannot be encoded.
std::vector<bool> barcodeModules(Symbology symbology, const QString& digits);

// "line N: ..." for the first barcode item whose symbol and quiet zones do not lie inside
// the picture; empty when all fit.
QString checkBarcodeLayout(const TicketPlugin& plugin);
