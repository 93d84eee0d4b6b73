#include "assets.h"

QImage builtInPanelImage() {
    // Decoded once: the panel and the start both ask for it, and copies share the pixels.
    static const QImage image(QStringLiteral(":/panel.gif"));
    return image;
}
