// SPDX-License-Identifier: GPL-3.0-or-later
#include "bilingual.h"

namespace {

// Rows count from 1, so row 1 is stops[0]; a row of 0, below 0 or past the last stop gives null,
// which both callers test before they read a name. The pointer leads into route.stops, so it holds
// only while that list is unchanged.
const RouteStop* stopOf(const RouteFile& route, int n) {
    if (n < 1 || n > int(route.stops.size()))
        return nullptr;
    return &route.stops[size_t(n - 1)];
}

}  // namespace

QString englishLineText(const RouteFile* route, const BilingualOptions& options, int n) {
    if (!route || !options.line)
        return {};
    const RouteStop* stop = stopOf(*route, n);
    // Trimming serves only this test, so a name of blanks counts as none; a real name is shown
    // exactly as written.
    if (!stop || stop->nameEn.trimmed().isEmpty())
        return {};
    return n == 1 ? stop->nameEn : QStringLiteral("Next ") + stop->nameEn;
}

void showStopName(PanelPort& panel, const QString& name, const RouteFile* route, const BilingualOptions& options,
                  int n) {
    const QString english = englishLineText(route, options, n);
    if (english.isEmpty())
        panel.setChimei(name);
    else
        panel.setChimeiAlternating(name, english, options.lineSeconds * 1000);
}

QString fillEnglishTemplate(const QString& text, const RouteFile& route, int n) {
    static const QString name = QStringLiteral("{name_en}"), headsign = QStringLiteral("{headsign_en}");
    const RouteStop* stop = stopOf(route, n);
    const QString nameEn = stop ? stop->nameEn.trimmed() : QString();
    const QString headsignEn = route.headsignEn.trimmed();
    // Tested before anything is replaced, so "Next {name_en}" with a blank name gives nothing
    // instead of a bare "Next". A template without placeholders passes even when row n has no
    // stop.
    if (text.trimmed().isEmpty() || (text.contains(name) && nameEn.isEmpty()) ||
        (text.contains(headsign) && headsignEn.isEmpty()))
        return {};
    QString out = text;
    out.replace(name, nameEn);
    out.replace(headsign, headsignEn);
    return out.trimmed();
}

QString englishAnnouncement(const RouteFile* route, const BilingualOptions& options, int n) {
    if (!route || !options.speech)
        return {};
    return fillEnglishTemplate(n == 1 ? options.boundTemplate : options.nextTemplate, *route, n);
}
