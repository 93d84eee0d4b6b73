// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text preparation of a digit cell: which characters its positions light. Both kinds of
// the cell prepare the same working copy of `Value`; they differ only in how they place it.

#include <QString>

#include "core/value.h"

// The `ZeroMode` rule: how the empty text, 0 and -1 are shown. 0 blanks the empty text and 0;
// 1 shows both as 0; 2 shows -1 as 0 and blanks 0; 3 shows -1, 0 and the empty text as 0;
// any other mode changes nothing.
Value applyZeroMode(const Value& v, int zeroMode);

// Leading zeros: a number (or a text that reads as one) becomes its integer text with at
// least `fillZero` digits, the minus sign in front. Reals round half away from zero; a zero
// result has no sign. `fillZero` 0 or below, other texts and nothing pass unchanged.
Value applyFillZero(const Value& v, int fillZero);

// The value as text with `shift` spaces appended (none for a shift of 0 or below).
QString applyShift(const Value& v, int shift);

// The working copy: zero rule, then leading zeros, then shift.
QString prepareDigitText(const Value& value, int zeroMode, int fillZero, int shift);

// The `Keta` positions of the scaled cell, left to right: the last `keta` characters of the
// prepared text, filled with spaces on the left, so it always ends in the last position.
// A space is an unlit position. `keta` 0 or below gives no positions.
QString digitPositions(const QString& prepared, int keta);

// The lit text of the fixed-size cell: the last `keta` characters of the prepared text,
// not filled (it is right-aligned by its width when drawn).
QString lastDigits(const QString& prepared, int keta);
