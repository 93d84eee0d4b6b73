// SPDX-License-Identifier: GPL-3.0-or-later
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString withFolderSeparator(const QString& folder) {
    // An empty folder stays empty: a lone separator would turn a relative file name into one at
    // the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('\\');
}

QString routeNumberText(const QString& routeDigits) {
    // The route text holds at most five digits, so the value fits easily; skip leading
    // zeros instead of converting so that any length stays exact.
    qsizetype end = 0;
    // isDigit also accepts digits of other scripts, such as full-width ones; the limit of 128
    // keeps to ASCII. For "0071x" the digits end at 4, the zeros at 2, and the result is "71".
    while (end < routeDigits.size() && routeDigits.at(end).isDigit() && routeDigits.at(end).unicode() < 128)
        ++end;
    qsizetype start = 0;
    while (start < end && routeDigits.at(start) == QLatin1Char('0'))
        ++start;
    // Empty text, text that starts with no digit, and zeros alone all end here.
    if (start == end)
        return QStringLiteral("0");
    return routeDigits.mid(start, end - start);
}

QString toLocalPath(const QString& pathText) {
#ifdef Q_OS_WIN
    return pathText;
#else
    // Outside Windows a backslash is an ordinary file name character, so a stored path would name
    // no folder without this.
    QString out = pathText;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
#endif
}

QStringList programDataFoldersFor(const QString& programDir) {
    const QDir dir(programDir);
    // The order matters: sampleRouteFolders searches the program's own folder first, and
    // isInstalledProgramFolder takes the last entry as the installed data folder.
    return {dir.path(), QDir::cleanPath(dir.filePath(QStringLiteral(ZELMORA_DATA_FROM_BIN)))};
}

QStringList programDataFolders() { return programDataFoldersFor(QCoreApplication::applicationDirPath()); }

bool isInstalledProgramFolder(const QString& programDir) {
    return !programDir.isEmpty() && QFileInfo(programDataFoldersFor(programDir).last()).isDir();
}

QStringList sampleRouteFolders() {
    QStringList folders;
    for (const QString& f : programDataFolders())
        folders << QDir(f).filePath(QStringLiteral("data"));
    return folders;
}

QString routeFolderFor(const QString& folderOption, const QString& fileName, const QStringList& sampleFolders) {
    // A folder set in the options wins even when the file is not in it. With none set, a file
    // reachable by its bare name keeps the empty folder.
    if (!folderOption.isEmpty() || QFileInfo::exists(fileName))
        return folderOption;
    // The first sample folder holding the file wins.
    for (const QString& folder : sampleFolders)
        if (QFileInfo(QDir(folder).filePath(fileName)).isFile())
            return folder;
    return folderOption;
}
