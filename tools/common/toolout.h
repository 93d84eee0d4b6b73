// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every tool prints: message lines on standard error in UTF-8, each starting with the
// tool's name; --help and --version; the exit codes.

#include <QString>
#include <QStringList>

// The exit codes every tool documents in its --help.
enum ToolExit { ExitDone = 0, ExitFailed = 1, ExitUsage = 2 };

// The tool's name, which starts every message: the application name its main() sets.
QString toolName();

// Writes text on standard error, each of its lines as "zelmora-route: line" (a "\r\n"
// taken as one line break).
void err(const QString& text);

// A usage error: why (when given), then where the usage is told; returns ExitUsage.
int usageError(const QString& why = {});

// --help or --version anywhere in args before a "--": prints the help (on standard output)
// or "NAME VERSION" and returns true, with the exit code in rc (1 when standard output
// could not be written). False when args have neither.
bool standardOption(const QStringList& args, const QString& help, int& rc);
