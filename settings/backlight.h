#pragma once
// Backlight modes and panel pictures: each mode (0 OFF, 1 ON1, 2 ON2) has its own panel
// picture, built in or a user image, and its own ticket-number label colour.

#include <QImage>
#include <QString>

#include "core/optionvalues.h"

class Reporter;

// What applying a mode changes on the fare panel.
class BacklightPanel {
public:
    virtual ~BacklightPanel() = default;
    virtual void setPicture(const QImage& image) = 0;
    virtual QImage holderImage(int mode) const = 0;  // imgRes 0..2
    virtual void setLabelColor(qint32 bgr) = 0;      // labels 1..24
};

bool FileExists(const QString& path);

// The message of a picture that could not be loaded: error code and its class's text.
QString panelImageErrorMessage(int code);

// Applies backlight mode m: its picture, then its label colour (also after an error,
// which is reported and leaves the picture as it was).
void Option4_Click(BacklightPanel& panel, const LookOptions& look, int mode, Reporter& reporter);
