// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Backlight modes and panel pictures: each mode (0 OFF, 1 ON1, 2 ON2) has its own panel
// picture, built in or a user image, and its own ticket-number label colour.

#include <QString>

#include "optionvalues.h"
#include "panelport.h"

class Reporter;

// True when a file (not a folder) of that path text exists.
bool FileExists(const QString& path);

// The message of a picture that could not be loaded: error code and its class's text.
QString panelImageErrorMessage(int code);

// Applies backlight mode m: its picture, then its label colour (also after an error,
// which is reported and leaves the picture as it was). A user picture counts only while
// "個別に設定する" and the mode's "ユーザーパネル" are both chosen; a missing file (also an
// empty path) leaves the picture without a word.
void Option4_Click(PanelPort& panel, const LookOptions& look, int mode, Reporter& reporter);
