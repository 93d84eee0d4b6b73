#pragma once
#include <QString>

enum class ReportIcon { None, Error, Question };

// Where failures go: the program shows each one in a modal message box with an OK
// button; tests record them.
class Reporter {
public:
    virtual ~Reporter() = default;
    // A box with the application title and no icon.
    virtual void report(const QString& text) = 0;
    // A box with its own title and icon.
    virtual void reportTitled(const QString& title, const QString& text, ReportIcon icon) {
        Q_UNUSED(title);
        Q_UNUSED(icon);
        report(text);
    }
};
