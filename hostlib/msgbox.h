// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place that shows the program's message boxes.

#include <QString>

#include "core/report.h"

class QWidget;

// Modal message box with an OK button; the title defaults to the application title.
// Without an owner the box belongs to the active window. A detail is its detailed text.
void ShowMessage(QWidget* owner, const QString& text, const QString& title = QString(),
                 ReportIcon icon = ReportIcon::None, const QString& detail = QString());

// Modal question box with a question icon, Yes and No (No the default); true for Yes.
bool AskQuestion(QWidget* owner, const QString& title, const QString& text);

// Reporter that shows each report in a message box owned by the active window.
class MessageBoxReporter final : public Reporter {
public:
    void report(const QString& text) override;
    void reportTitled(const QString& title, const QString& text, ReportIcon icon, const QString& detail) override;
    bool ask(QWidget* owner, const QString& title, const QString& text) override;
};
