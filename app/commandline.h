// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line: --help and --version answer without a display, an unknown
// option or an argument is refused; Qt's own options (-platform, -style, ...) pass on to
// the application object.

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLineOutcome {
    bool start = true;  // whether the program is to start
    int exitCode = 0;   // when it does not
    QString out;        // for standard output
    QString err;        // for standard error
    bool control = false;  // --control: the control socket on for this run
};

// The outcome of an argument list (the program's name first).
CommandLineOutcome parseCommandLine(const QStringList& arguments);

// The usage text printed by --help.
QString commandLineHelp();

// Parses argv before any application object exists, prints what there is to print and
// returns the exit code when the program is not to start; `control` tells whether
// --control was given.
std::optional<int> handleCommandLine(int argc, char* argv[], bool* control = nullptr);
