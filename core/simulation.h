// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's state, owned by the program and passed down: the fare table with the
// route state, the option values, the console's state, the announcements and the colour
// picker's custom colours. The settings file is read into it and written from it (with
// the windows' places and the cells' digit settings). Nothing of it is process-wide; two
// simulations in one process share nothing.

#include "announcements.h"
#include "consolestate.h"
#include "faretable.h"
#include "host.h"
#include "optionvalues.h"
#include "routefile.h"

struct Simulation {
    DataIo io;                      // fare table, route state, KeptDate
    OptionValues options;           // read at their moment of use
    ConsoleState console;           // the control panel's own controls
    AnnouncementData announcements; // announcement table, SpeechAvailable
    CustomColors CustColors{};      // the colour picker's custom colours
    RouteFileLoad routeFile;        // the current route's route file, as read at its setting
};
