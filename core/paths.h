// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Folder texts as the options store them use "\" as the separator; these helpers build
// file names by the program's rule and turn them into paths for this platform.

#include <QString>
#include <QStringList>

// The folder text followed by "\" unless it is empty or already ends in "\".
QString withFolderSeparator(const QString& folder);

// The route digits as entered ("00012", "", "307") read as a number and written back
// without leading zeros ("12", "0", "307"). Only the leading digits count.
QString routeNumberText(const QString& routeDigits);

// A path text with "\" separators as a path this platform opens ("\" becomes "/" where
// the platform's separator is "/").
QString toLocalPath(const QString& pathText);

// The folders the program's own data lies in, for a program in programDir: that folder
// itself (the build tree keeps `data/` and the user dictionary beside the program) and
// the data folder of an installed program's prefix (bin/../share/zelmora).
QStringList programDataFoldersFor(const QString& programDir);
QStringList programDataFolders();
// Whether programDir is the bin/ folder of an installed program (its prefix holds the
// program's data folder).
bool isInstalledProgramFolder(const QString& programDir);

// The `data/` folder of every program data folder: where the sample route lies.
QStringList sampleRouteFolders();

// The folder a route file (fileName: "12.hy3", "12tp.csv") is read from: the folder
// option as it is, except when the option is empty and the working folder has no such
// file; then the first sample folder that has it, so that a program started from a menu
// (in the home folder) still finds the sample route. Unchanged when none has it.
QString routeFolderFor(const QString& folderOption, const QString& fileName, const QStringList& sampleFolders);
