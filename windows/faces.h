// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Japanese system faces the windows ask for by name, mapped to installed faces:
// "ＭＳ Ｐゴシック" → IPA P Gothic, "ＭＳ ゴシック" → IPA Gothic, "ＭＳ 明朝" → IPA Mincho, and the
// ticket-number digit face "M_Num5" → IPA Gothic (its full-width digits match a panel's labels).
void installWindowFaces();

inline constexpr char16_t kPGothicFace[] = u"ＭＳ Ｐゴシック";
inline constexpr char16_t kGothicFaceName[] = u"ＭＳ ゴシック";
inline constexpr char16_t kNumberFace[] = u"M_Num5";
