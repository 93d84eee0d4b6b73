// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

class QWidget;

enum class ReportIcon { None, Error, Question };

// Where failures go: the program shows each one in a modal message box with an OK
// button; tests record them.
class Reporter {
public:
    virtual ~Reporter() = default;
    // A box with the application title and no icon.
    virtual void report(const QString& text) = 0;
    // A box with its own title and icon; a detail, when given, is the box's detailed text
    // (why, where the short text says what).
    virtual void reportTitled(const QString& title, const QString& text, ReportIcon icon,
                              const QString& detail = QString()) = 0;
    // A question box with Yes and No (No the default); true for Yes.
    virtual bool ask(QWidget* owner, const QString& title, const QString& text) = 0;
};
