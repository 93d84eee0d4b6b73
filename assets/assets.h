#pragma once
#include <QImage>

// The built-in panel image (644 × 351), the fare panel's picture in every backlight mode
// unless the user chooses panel images of their own.
QImage builtInPanelImage();
