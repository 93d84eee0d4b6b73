#include "assets.h"

QImage builtInPanelImage() {
    return QImage(QStringLiteral(":/panel.gif"));
}
