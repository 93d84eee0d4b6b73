// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the ticket-number labels above the fare cells, in the twelve numbering styles:
// the 24 of the standard panel, and past 24 (a larger panel, or the pages of a long
// route) in the same pattern.

#include <QString>
#include <array>
#include <optional>

#include "ticketlayout.h"

inline constexpr int SeirikenStyleCount = 12;

// The face of label 1: the digit face for the purely numeric styles, else the proportional Gothic.
enum class LabelFace { Number, Gothic, Unchanged };

struct SeirikenLabels {
    // texts[k - 1] is label k; nullopt where the style leaves a label as it was (and past
    // the labels asked for).
    std::array<std::optional<QString>, MaxPanelCells> texts;
    LabelFace label1Face = LabelFace::Unchanged;
};

// Number text: decimal, "0" in front of one digit when padding, then full-width digits.
QString seirikenNumberText(int number, bool pad);

// What a call with this style (0..11; anything else writes no text) and padding writes
// into `count` labels (1..48) whose first shows ticket `firstTicket`. Ticket 1 carries the
// style's no-ticket text where it has one; ticket t after it the number the style gives
// label t on the standard panel, continued past 24.
SeirikenLabels seirikenLabels(int style, bool pad, int firstTicket = 1, int count = StandardCells);

// The options list entry of a style: its prefix, a blank and the last number of the panel.
QString seirikenStyleListText(int style);

// The message of an error while writing the labels.
QString seirikenErrorMessage(int code, const QString& description);
