#include "assets.h"

#include <QImageReader>

QImage builtInPanelImage() {
    // Decoded once: the panel and the start both ask for it, and copies share the pixels.
    // Stored in 256 greys; held in the screen's format, which paints without converting.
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
