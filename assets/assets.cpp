// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets.h"

#include <QImageReader>

QImage builtInPanelImage() {
    // Decoded once: the panel and the start both ask for it, and copies share the pixels.
    // Stored as RGB, so it reads straight into the screen's format: a conversion of a
    // picture this large runs on a pool of threads, and starting threads at the start
    // waits for the sound module's loading.
    static const QImage image = readPng(QStringLiteral(":/panel.png")).convertToFormat(QImage::Format_RGB32);
    return image;
}

QImage readPng(const QString& path) {
    // Left to find the format by itself, the image reader loads every installed image
    // plugin (and the libraries behind them) to ask each first.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
