#pragma once
// Folder texts as the options store them use "\" as the separator; these helpers build
// file names by the program's rule and turn them into paths for this platform.

#include <QString>

// The folder text followed by "\" unless it is empty or already ends in "\".
QString withFolderSeparator(const QString& folder);

// The route digits as entered ("00012", "", "307") read as a number and written back
// without leading zeros ("12", "0", "307"). Only the leading digits count.
QString routeNumberText(const QString& routeDigits);

// A path text with "\" separators as a path this platform opens ("\" becomes "/" where
// the platform's separator is "/").
QString toLocalPath(const QString& pathText);
