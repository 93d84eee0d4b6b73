// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The control panel as the core drives it: the route entry and its display, the usable
// state of the step and input controls, the announcement group, the ticket preview with
// its company list, and the window itself. Its own controls' values are ConsoleState,
// which the console shows (showState) and reports changes to. The console window
// implements it through an adapter it owns; tests use the recording stub.

#include <QPoint>
#include <QString>
#include <QStringList>

#include "consolestate.h"
#include "driveview.h"

class QWidget;

class ConsolePort {
public:
    virtual ~ConsolePort() = default;

    // The console's load step: its keypad keys' shapes, the panel's title.
    virtual void Form_Load() = 0;

    // Route entry.
    virtual void setStepButtonsEnabled(bool on) = 0;  // "データ戻し", "データ送り"
    virtual void setClearButtonEnabled(bool on) = 0;  // "表示消去"
    virtual void setInputFramesEnabled(bool on) = 0;  // both input frames with their "リセット"
    virtual void setSliderFrameEnabled(bool on) = 0;  // scroll sliders and "深夜料金"
    virtual void showKeypadDisplays(const QString& route, const QString& section) = 0;
    // "表示消去" shown pressed or released without reporting it back (another program
    // pressed it through the control socket).
    virtual void showClearPressed(bool pressed) = 0;
    // While busy, the input frames, the step buttons, "表示消去" and the announcement group
    // are unusable whatever their own state; afterwards each shows its own state again.
    virtual void setBusy(bool busy) = 0;

    // The announcement group (grpM_Tape): the frame, its four buttons, its caption, and a
    // quiet note on the frame (no box) saying why the last load failed; empty clears it.
    virtual void setGroupEnabled(bool on) = 0;
    virtual void setTapeButtonsEnabled(bool on) = 0;
    virtual void setGroupCaption(const QString& caption) = 0;
    virtual void setGroupStatus(const QString& text) = 0;

    // The ticket preview: white, the ticket drawn by the plugin (arguments in the
    // plugin's order), shown at once.
    virtual void clearPreview() = 0;
    virtual void drawTicket(const QString& pluginPath, const QString& stopName, const QString& dateText,
                            const QString& timeText, qint32 route, qint16 ticket, qint16 row, int company) = 0;
    virtual void repaintPreview() = 0;
    // The preview picture's size (pixels) and the company list under it; filling an empty
    // list chooses its first company.
    virtual void setPreviewSize(int width, int height) = 0;
    virtual void clearCompanyList() = 0;
    virtual void addCompanies(const QStringList& names) = 0;

    // The controls take the state's values without reporting them back.
    virtual void showState(const ConsoleState& state) = 0;
    // The "運行" group shows the drive, again without reporting its values back.
    virtual void showDrive(const DriveView& view) = 0;

    // The window: made ready before it is shown, shown in front, placed at the bottom
    // right of the primary screen or with its frame at a place (pixels), enabled or not;
    // its place (pixels); the owner of the boxes it asks for.
    virtual void prepareWindow() = 0;
    virtual void showRaised() = 0;
    virtual void placeAtBottomRight() = 0;
    virtual void placeFrameAt(const QPoint& topLeft) = 0;
    virtual QPoint place() const = 0;
    virtual void setWindowEnabled(bool on) = 0;
    virtual QWidget* dialogOwner() = 0;
};
