// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fare panel as the core drives it: its fare cells (as many as the panel has), the
// ticket-number labels, the stop-name line, the panel picture and label colour, the two
// clock cells and the window's place. The panel window implements it through an adapter
// it owns; tests use the recording stub.

#include <QPoint>
#include <QString>

#include "settingsrecord.h"
#include "value.h"

// The three colours of a seven-segment cell (0x00BBGGRR).
struct CellColors {
    qint32 back = 0;  // the cell's background
    qint32 base = 0;  // unlit segments
    qint32 lit = 0;   // lit segments
    bool operator==(const CellColors&) const = default;
};

// The stop-name line's look: its colours and faces, and the "次は" prefix's.
struct LineLook {
    qint32 back = 0;
    qint32 fore = 0;
    qint16 fontMode = 0;
    bool fontBold = false;
    qint16 tsugiwaMode = 0;
    qint32 tsugiwaColor = 0;
    qint16 tsugiwaFontMode = 0;
    bool tsugiwaBold = false;
    bool operator==(const LineLook&) const = default;
};

class PanelPort {
public:
    virtual ~PanelPort() = default;

    // Fare cells, numbered 1..cellCount(); a number outside is ignored. setCellCount lays
    // out 24, 30, 36 or 48 cells in rows of six, with their labels; the window's height
    // follows. A cell that comes takes the digit settings and colours of cell 1.
    virtual int cellCount() const = 0;
    virtual void setCellCount(int cells) = 0;
    virtual void setCellValue(int cell, const Value& value) = 0;
    virtual void resetCells(bool lampTest) = 0;  // ResetDegit on every fare cell
    virtual void setCellsZero() = 0;             // Value 0 on every fare cell
    // A cell's digit settings (section 11 of the settings record).
    virtual DegitCellInfo cellDigits(int cell) const = 0;
    virtual void setCellDigits(int cell, const DegitCellInfo& digits) = 0;
    // The colours of every fare cell and both clock cells.
    virtual void setDigitColors(const CellColors& colors) = 0;

    // The clock cells: stop the clock and blank them; restart it when they are shown.
    virtual void stopClock() = 0;
    virtual void restartClockIfVisible() = 0;

    // Ticket-number labels: shown or not, their texts in a numbering style (0..11,
    // padded when pad != 0) with label 1 over ticket `firstTicket`, their colour. The page
    // mark ("1/2") says which page of tickets is up; empty: none.
    virtual void setLabelsVisible(bool on) = 0;
    virtual void SeirikenNumSet(int style, int pad, int firstTicket) = 0;
    virtual void setLabelColor(qint32 bgr) = 0;
    virtual void setPageMark(const QString& text) = 0;

    // The stop-name line.
    virtual qint16 tsugiwaMode() const = 0;
    virtual void setTsugiwaMode(qint16 mode) = 0;
    virtual void setChimei(const QString& text) = 0;
    // The text and an alternate in turn (each a pass, or stillMs when it fits), until the
    // next text; the alternate without "次は".
    virtual void setChimeiAlternating(const QString& text, const QString& alternate, int stillMs) = 0;
    virtual void setLineLook(const LineLook& look) = 0;
    virtual void setScroll(int speed, int waitMs) = 0;

    // The panel picture: the built-in face for all three backlight holders (imgRes), a
    // holder's picture, or a user's picture file. showPictureFile returns 0, or the error
    // number of the load (53, 57, 75, 76, 481), leaving the picture as it was.
    virtual void useBuiltInPictures() = 0;
    virtual void showHolderPicture(int mode) = 0;
    virtual int showPictureFile(const QString& path) = 0;

    // Lets pending window events run once (the panel update's step 5).
    virtual void processEvents() = 0;

    // The window: made ready before it is shown, placed, given its round shape, painted
    // at once, shown where it was placed; enabled or not; its place in the settings
    // record (section 8) and its zoom.
    virtual void prepareWindow() = 0;
    virtual void moveTo(const QPoint& topLeft) = 0;
    virtual void applyRoundShape() = 0;
    virtual void repaintNow() = 0;
    virtual void showAtPlace() = 0;
    virtual void setWindowEnabled(bool on) = 0;
    virtual FormInfo GetFormInfo() const = 0;
    virtual void SetFormInfo(const FormInfo& info) = 0;
    virtual qreal zoom() const = 0;
    virtual void setZoom(qreal zoom) = 0;
};
