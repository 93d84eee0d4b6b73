// SPDX-License-Identifier: GPL-3.0-or-later
#include "fontsubst.h"

#include <QFont>

namespace chimei {

namespace {

void addSubstitutes(const QString& family, const QStringList& substitutes) {
    const QStringList have = QFont::substitutes(family);
    for (const QString& s : substitutes)
        if (!have.contains(s, Qt::CaseInsensitive))
            QFont::insertSubstitution(family, s);
}

}  // namespace

void installFontSubstitutes() {
    addSubstitutes(QString::fromUtf16(kGothicFace), {u"IPAGothic"_qs, u"MS Gothic"_qs});
    addSubstitutes(QString::fromUtf16(kMinchoFace), {u"IPAMincho"_qs, u"MS Mincho"_qs});
}

// Any value other than Mincho gives the Gothic name.
QString faceFamily(Face face) {
    return QString::fromUtf16(face == Face::Mincho ? kMinchoFace : kGothicFace);
}

}  // namespace chimei
