#pragma once
// The one place that shows the program's message boxes.

#include <QString>

#include "core/report.h"

class QWidget;

// Modal message box with an OK button; the title defaults to the application title.
void ShowMessage(QWidget* owner, const QString& text, const QString& title = QString(),
                 ReportIcon icon = ReportIcon::None);

// Reporter that shows each report in a message box owned by the given window.
class MessageBoxReporter final : public Reporter {
public:
    explicit MessageBoxReporter(QWidget* owner = nullptr) : m_owner(owner) {}
    void report(const QString& text) override;
    void reportTitled(const QString& title, const QString& text, ReportIcon icon) override;
    void setOwner(QWidget* owner) { m_owner = owner; }

private:
    QWidget* m_owner;
};
