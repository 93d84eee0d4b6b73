// SPDX-License-Identifier: GPL-3.0-or-later
#include "faces.h"

#include <QFont>
#include <QString>
#include <QStringList>

// Registers process-wide Qt substitutes for the face names the windows request; Form1's
// constructor runs it before building its label fonts, and repeat calls return at once.
void installWindowFaces() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Substitutes are tried in order, so IPAGothic serves only where IPAPGothic is missing.
    QFont::insertSubstitutions(QString::fromUtf16(kPGothicFace), QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QString::fromUtf16(kGothicFaceName), QStringList{QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"), QStringList{QStringLiteral("IPAMincho")});
    QFont::insertSubstitutions(QString::fromUtf16(kNumberFace), QStringList{QStringLiteral("IPAGothic")});
}
