#pragma once
// Byte-string helpers of the host library: lengths and slices of a text measured in
// its Shift-JIS (CP932) bytes, as the stop-name line cuts names into two-byte cells.

#include <QString>

// Byte length of the text in CP932 (a character CP932 lacks counts as one byte, '?').
int LenB_ASCII(const QString& text);

// The bytes [start, start + count) of the text's CP932 form (start is 1-based), as text.
// A slice that cuts a double-byte character loses the broken half: the half-character
// is dropped, so the slice never borrows from or swallows its neighbour.
// start < 1 is treated as 1; a slice past the end is shortened; count <= 0 gives "".
QString MidB_ASCII(const QString& text, int start, int count);
