// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>

// The built-in panel image (644 × 351), the fare panel's picture in every backlight mode
// unless the user chooses panel images of their own.
QImage builtInPanelImage();

// A PNG picture of the program's own (a resource), read without asking the image plugins.
QImage readPng(const QString& path);
