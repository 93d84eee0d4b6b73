#pragma once
// The host library's pickers: colour, file, folder and date.

#include <QString>

#include "core/host.h"

class QWidget;

// Colour picker starting from the colour (0x00BBGGRR); the custom colours are shown and
// kept in the table. Non-zero with the colour changed when one was chosen.
qint32 Zelmora3ChooseColor(QWidget* owner, qint32& color, CustomColors& custom);

// File picker over a filter list "description|pattern|description|pattern..." (patterns
// separated by ";"); the chosen path, empty when cancelled.
QString Zelmora3FileDlg(QWidget* owner, const QString& filters, const QString& title);

// Folder picker; the chosen folder, empty when cancelled.
QString Zelmora3FolderDlg(QWidget* owner, const QString& title);

// Date picker: non-zero when a date was chosen, with year, month, weekday (0 Sunday) and
// day filled and the time fields 0.
qint32 Call_dlg111(QWidget* owner, DateRecord& date);

// The filter list in the file picker's own form ("description (patterns);;...").
QString fileDialogFilter(const QString& filters);
