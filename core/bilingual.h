// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// English beside Japanese, for the stops whose route file gives an English name: the text
// the stop-name line shows in turn with the Japanese name, and the English announcement
// spoken after the Japanese one. Nothing English is made up: a stop without an English
// name, or a template that names a value the route lacks, gives no English at all.

#include <QString>

#include "optionvalues.h"
#include "panelport.h"
#include "routefile.h"

// The line's English text for row n (1-based): "Next <name_en>", or the name alone on the
// first row (which shows no "次は" either); empty when the option is off or the stop has
// no English name. route is null without a route file.
QString englishLineText(const RouteFile* route, const BilingualOptions& options, int n);

// Puts row n's stop name on the line, in turn with its English text when there is one.
void showStopName(PanelPort& panel, const QString& name, const RouteFile* route, const BilingualOptions& options, int n);

// The template with {name_en} and {headsign_en} filled in from the stop of row n; empty
// when it names one that is empty (or the template itself is).
QString fillEnglishTemplate(const QString& text, const RouteFile& route, int n);

// The English announcement of a press that leaves row n on the panel: the first stop's
// template ("This bus is bound for …") on row 1, the next stop's template on the others;
// empty when the option is off, without a route file, or when the template cannot be
// filled.
QString englishAnnouncement(const RouteFile* route, const BilingualOptions& options, int n);
