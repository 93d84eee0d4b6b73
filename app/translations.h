// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own texts (the standard buttons of message boxes, the pickers' captions and
// buttons) in Japanese, whatever the system's locale: the program is Japanese.

class QApplication;

// Installs Qt's Japanese translation (qtbase_ja.qm from Qt's translations folder) on the
// application and makes Japanese the default locale of the widgets made after it (the
// calendar's month and day names). False when the translation file is not found, and
// Qt's texts stay English.
bool installQtTranslations(QApplication& app);
