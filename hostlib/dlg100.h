// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog 100 of the host library: the digit settings dialog "数字表示の設定" of a fare cell,
// which a double-click on a fare cell opens (DegitControl::ShowSetDlg); after OK the panel
// gives the chosen settings to all 24 cells.

#include <QtGlobal>

class QWidget;

// Shows the digit settings dialog, modal, owned by the owner's window: the cell's digit
// count, and its zero rule (`ZeroMode`), shift (`Shift`) and leading zeros (`FillZero`) to
// choose. OK returns 1 with the chosen values in the three in/out arguments; cancel
// returns 0 and leaves them as they were. A value outside the dialog's choices is shown
// and returned as it came unless the user picks another.
qint32 Call_dlg100(QWidget* owner, qint16 keta, qint16& zeroMode, qint16& shift, qint16& fillZero);
