// SPDX-License-Identifier: GPL-3.0-or-later
#include "routefile.h"

#include <QStringList>

bool RouteFile::hasTimes() const {
    if (stops.empty())
        return false;
    for (size_t i = 0; i + 1 < stops.size(); ++i)
        if (!stops[i].departure)
            return false;
    return stops.back().arrival || stops.back().departure;
}

std::optional<int> parseRouteTime(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const QString& p = parts[i];
        if (p.size() < 1 || p.size() > (i == 0 ? 3 : 2) || (i > 0 && p.size() != 2))
            return std::nullopt;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        v[i] = p.toInt();
    }
    if (v[1] > 59 || v[2] > 59)
        return std::nullopt;
    return v[0] * 3600 + v[1] * 60 + v[2];
}

QString routeTimeText(int seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// A TOML basic string: quotes, backslashes and control characters escaped.
QString quoted(const QString& t) {
    QString out = QStringLiteral("\"");
    for (QChar c : t) {
        if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

void line(QString& out, const char* key, const QString& value) {
    if (!value.isEmpty())
        out += QLatin1String(key) + QStringLiteral(" = ") + quoted(value) + QLatin1Char('\n');
}

void timeLine(QString& out, const char* key, const std::optional<int>& t) {
    if (t)
        out += QLatin1String(key) + QStringLiteral(" = \"") + routeTimeText(*t) + QStringLiteral("\"\n");
}

}  // namespace

QByteArray writeRouteFile(const RouteFile& route) {
    QString out;
    out += QStringLiteral("format = \"%1\"\nversion = %2\n").arg(QLatin1String(RouteFileFormat)).arg(RouteFileVersion);
    line(out, "route", route.route);
    line(out, "headsign", route.headsign);
    line(out, "headsign_en", route.headsignEn);
    line(out, "trip", route.trip);
    line(out, "service", route.service);
    for (const RouteStop& s : route.stops) {
        out += QStringLiteral("\n[[stop]]\n");
        // The name is written even when empty: a stop row always has one.
        out += QStringLiteral("name = ") + quoted(s.name) + QLatin1Char('\n');
        line(out, "reading", s.reading);
        line(out, "name_en", s.nameEn);
        line(out, "stop_id", s.stopId);
        timeLine(out, "arrival", s.arrival);
        timeLine(out, "departure", s.departure);
    }
    return out.toUtf8();
}

RouteFileRead readRouteFile(const QByteArray&) {
    RouteFileRead r;
    r.error = QStringLiteral("経路ファイルはまだ読めません");
    return r;
}
