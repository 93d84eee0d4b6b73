// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fare panel's zoom, kept beside the settings file in a small file of its own
// (UTF-8 text, one line "zoom=1.5"), outside the settings record's byte layout.

#include <QString>

// The zoom file of a settings file: same folder and base name, ".zoom".
QString panelZoomPath(const QString& settingsPath);
// The stored zoom; 1 when the file is missing or holds no number, or is a link to
// anything but a zoom file.
qreal readPanelZoom(const QString& path);
// Writes through a temporary file, so a failed write leaves the old file whole; a link is
// written through only to a zoom file. On failure `why` says why.
bool writePanelZoom(const QString& path, qreal zoom, QString* why = nullptr);
