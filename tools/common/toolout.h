#pragma once
// What every tool prints: a message line on standard error, in UTF-8.

#include <QString>

void err(const QString& text);
