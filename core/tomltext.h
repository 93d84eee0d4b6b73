// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The TOML files' common first pass (ticket plugins, route files): the text made plain
// ASCII before toml++ sees it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// toml++ 3.3 reaches undefined behaviour when it asks whether certain characters beyond
// ASCII are whitespace (marzer/tomlplusplus issues 190 and 295), which it may do wherever
// it meets one outside a well-formed text. So it is only ever given ASCII: every
// character beyond ASCII in a quoted text becomes its \u or \U escape (a literal text
// becomes the same text in double quotes), one in a comment becomes "_", and one anywhere
// else, where TOML allows none, refuses the file. Line breaks stay where they are, so line
// numbers in messages still count the author's lines. Text that is not UTF-8 is refused.
// maxKeyParts, when above 0, bounds the parts of a dotted key or table name on one line:
// toml++ builds one table per part by recursion, and a file of one long dotted key runs
// it out of stack.
// Returns the reason the text is refused, or an empty text with the ASCII in `out`.
QString asciiToml(QByteArrayView bytes, QByteArray& out, int maxKeyParts = 0);
