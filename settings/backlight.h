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

// True when a file (not a folder) of that path text exists.
bool FileExists(const QString& path);

// A user panel picture as read from its file: the image, or the error number of what
// went wrong (53 the file vanished, 76 its folder did, 75 it cannot be opened, 57 reading
// it failed, 481 it is no image the loader reads).
struct PanelImage {
    QImage image;
    int error = 0;
};
PanelImage loadPanelImage(const QString& path);

// The message of a picture that could not be loaded: error code and its class's text.
QString panelImageErrorMessage(int code);

// Applies backlight mode m: its picture, then its label colour (also after an error,
// which is reported and leaves the picture as it was). A user picture counts only while
// "個別に設定する" and the mode's "ユーザーパネル" are both chosen; a missing file (also an
// empty path) leaves the picture without a word.
void Option4_Click(BacklightPanel& panel, const LookOptions& look, int mode, Reporter& reporter);
