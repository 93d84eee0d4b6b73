#pragma once
#include <QString>

// Where failures go: the program shows each one in a modal message box with an OK
// button and the application title; tests record them.
class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void report(const QString& text) = 0;
};
