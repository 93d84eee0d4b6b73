// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte-string helpers: lengths and slices of a text measured in its Shift-JIS (CP932)
// bytes. A character CP932 lacks counts as the one byte '?'.

#include <QString>

// Byte length of the text in CP932.
int LenB_ASCII(const QString& text);

// The bytes [start, start + count) of the text's CP932 form (start is 1-based), as text.
// A double-byte character the range cuts is left out whole: the slice holds only the
// characters whose bytes all lie inside it, so it never borrows from or swallows its
// neighbour. start < 1 is treated as 1; a slice past the end is shortened; count <= 0
// gives "".
QString MidB_ASCII(const QString& text, int start, int count);
