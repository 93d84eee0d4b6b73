// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host library's pickers: colour, file, folder and date. The colour, file and folder
// pickers carry the library's prefix Zelmora3; the date picker is its dialog 111.

#include <QString>

#include "core/host.h"

class QWidget;

// Colour picker starting from the colour (0x00BBGGRR), showing the custom colours of the
// table. The table holds 17 colours and the dialog 16 custom slots: entries 0 to 15 are
// the slots 0 to 15 and entry 16 is neither shown nor changed. A chosen colour returns
// non-zero with the colour and the table as the dialog left them; a cancel returns 0 and
// changes neither.
qint32 Zelmora3ChooseColor(QWidget* owner, qint32& color, CustomColors& custom);

// File picker over a filter list: description and pattern items, each ended by a NUL,
// the list by one more NUL ("Waveサウンド(*.wav)\0*.wav\0\0"); one item's patterns are
// separated by ";". The chosen path, empty when cancelled.
QString Zelmora3FileDlg(QWidget* owner, const QString& filters, const QString& title);

// Save picker for a PNG image, starting at `suggested`; the chosen path (".png" added
// when it has no suffix), empty when cancelled.
QString pngSaveDlg(QWidget* owner, const QString& title, const QString& suggested);
// Folder picker; the chosen folder, empty when cancelled.
QString Zelmora3FolderDlg(QWidget* owner, const QString& title);

// Dialog 111 of the host library, the date picker "日付の選択" (a calendar) that the ticket
// preview page's "日付選択..." opens: non-zero when a date was chosen, with year, month,
// weekday (0 Sunday) and day filled and the time fields 0.
qint32 Call_dlg111(QWidget* owner, DateRecord& date);

// The filter list in the file dialog's own form, "description (patterns);;...": a
// description that already ends in its patterns in brackets stands as it is. The list
// ends at its first empty item; a description without a pattern is dropped. An empty
// list gives the empty filter (all files).
QString fileDialogFilter(const QString& filters);
