// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A user's panel picture (BMP, GIF or JPEG) as read from its file.

#include <QImage>
#include <QString>

// The image, or the error number of what went wrong (53 the file vanished, 76 its folder
// did, 75 it cannot be opened, 57 reading it failed, 481 it is no image the loader reads).
struct PanelImage {
    QImage image;
    int error = 0;
};
PanelImage loadPanelImage(const QString& path);
