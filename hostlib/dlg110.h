// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog 110 of the host library: the version box "バージョン情報", which the console's
// "ﾊﾞｰｼﾞｮﾝ" button opens.

#include <QString>

class QWidget;

// The host library's version box: a modal box owned by the window, showing a multi-line text.
// The mode value is passed through as the caller gives it (the console passes 1).
void Call_dlg110(QWidget* owner, int mode, const QString& text);
