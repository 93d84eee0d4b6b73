#include "paths.h"

QString withFolderSeparator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('\\');
}

QString routeNumberText(const QString& routeDigits) {
    // The route text holds at most five digits, so the value fits easily; skip leading
    // zeros instead of converting so that any length stays exact.
    qsizetype end = 0;
    while (end < routeDigits.size() && routeDigits.at(end).isDigit() && routeDigits.at(end).unicode() < 128)
        ++end;
    qsizetype start = 0;
    while (start < end && routeDigits.at(start) == QLatin1Char('0'))
        ++start;
    if (start == end)
        return QStringLiteral("0");
    return routeDigits.mid(start, end - start);
}

QString toLocalPath(const QString& pathText) {
#ifdef Q_OS_WIN
    return pathText;
#else
    QString out = pathText;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
#endif
}
