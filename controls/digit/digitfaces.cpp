// SPDX-License-Identifier: GPL-3.0-or-later
#include "digitfaces.h"

#include <QFont>

namespace {

// Ties each face name to a font family in one table, which both the registration with Qt and the
// family lookup walk.
struct FaceSubstitute {
    const char* name;
    const char* family;
};

// One distinct family per name; the fare cells use "M_DegitC", the clock and the preview
// "M_DegitA".
constexpr FaceSubstitute kFaces[] = {
    {"M_DegitA", "DSEG7 Modern"},
    {"M_DegitB", "DSEG7 Classic Mini"},
    {"M_DegitC", "DSEG7 Classic"},
};

} // namespace

void registerDigitFaces() {
    // The local static runs the lambda on the first call only; later cells skip the loop.
    static const bool registered = [] {
        for (const auto& f : kFaces)
            QFont::insertSubstitution(QString::fromLatin1(f.name), QString::fromLatin1(f.family));
        return true;
    }();
    Q_UNUSED(registered);
}

QString digitFaceName(int degitStyle) {
    switch (degitStyle) {
    case 1:
        return QStringLiteral("M_DegitB");
    case 2:
        return QStringLiteral("M_DegitC");
    default:
        return QStringLiteral("M_DegitA");
    }
}

QString digitFaceFamily(const QString& faceName) {
    // The comparison is exact, so "m_degita" finds nothing and gives an empty string.
    for (const auto& f : kFaces)
        if (faceName == QLatin1String(f.name))
            return QString::fromLatin1(f.family);
    return {};
}
