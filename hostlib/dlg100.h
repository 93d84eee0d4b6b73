#pragma once
// The host library's digit settings dialog.

#include <QtGlobal>

class QWidget;

// Shows the digit settings dialog, modal, owned by the owner's window: the cell's digit
// count, and its zero rule (`ZeroMode`), shift (`Shift`) and leading zeros (`FillZero`) to
// choose. OK returns 1 with the chosen values in the three in/out arguments; cancel
// returns 0 and leaves them as they were. A value outside the dialog's choices is shown
// and returned as it came unless the user picks another.
qint32 Call_dlg100(QWidget* owner, qint16 keta, qint16& zeroMode, qint16& shift, qint16& fillZero);
