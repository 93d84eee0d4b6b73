#pragma once
// The program's state, owned by the program and passed down: the fare table with the
// route state, the option values, the announcements and the settings record. Nothing of
// it is process-wide; two simulations in one process share nothing.

#include "announcements.h"
#include "faretable.h"
#include "optionvalues.h"
#include "settingsrecord.h"

struct Simulation {
    DataIo io;                      // fare table, route state, KeptDate
    OptionValues options;           // read at their moment of use
    AnnouncementData announcements; // announcement table, SpeechAvailable
    SettingsRecord settings;        // the settings file's image (CustColors lives here)
};
