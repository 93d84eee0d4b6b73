// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawing a ticket plugin's items for one ticket.

#include <QImage>
#include <QString>

#include "plugin.h"

class QPainter;

// What one ticket shows: the arguments of the draw call.
struct TicketData {
    QString stopName;
    QString dateText;  // "MM-DD-YYYY" or the fixed "yyyy/mm/dd", as the date mode gives it
    QString timeText;  // "HH:MM:SS"
    qint32 route = 0;
    qint16 ticket = 0;
    qint16 row = 0;
    int company = -1;  // list position; -1 or beyond the list: the first company
};

// The text of a template for this ticket.
QString fillTemplate(const TicketPlugin& plugin, const TextTemplate& text, const TicketData& data);

// Draws the items in order with the picture's top left corner at the painter's origin,
// clipped to PrevWidth × PrevHeight; the paper itself is left as it is. Barcodes are
// drawn without smoothing at whole-pixel module widths.
void drawTicket(QPainter& painter, const TicketPlugin& plugin, const TicketData& data);

// The ticket on white paper of PrevWidth × PrevHeight.
QImage renderTicket(const TicketPlugin& plugin, const TicketData& data);
