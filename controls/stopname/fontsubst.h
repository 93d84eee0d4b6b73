// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stop-name line asks for the Windows faces "ＭＳ ゴシック" and "ＭＳ 明朝". Where
// they are missing (fontconfig maps them to a Latin face), IPA Gothic and IPA Mincho take
// their place: both have clean 13-pixel glyphs that render unsmoothed in pure black.

#include <QString>

#include "core/chimeilayout.h"

namespace chimei {

inline constexpr char16_t kGothicFace[] = u"ＭＳ ゴシック";
inline constexpr char16_t kMinchoFace[] = u"ＭＳ 明朝";

// Registers the substitutes once; calling it again changes nothing.
void installFontSubstitutes();

// The family name asked for a face.
QString faceFamily(Face face);

}  // namespace chimei
