// SPDX-License-Identifier: GPL-3.0-or-later
// The fare panel's port: what the core asks of the panel, on the panel's controls.
#include <QCoreApplication>

#include "assets/assets.h"
#include "assets/panelpicture.h"
#include "controls/digit/digitcell.h"
#include "controls/stopname/chimeictl.h"
#include "form1.h"

// Carries the core's requests over to the fare panel's controls, holding no state of its own:
// every call works on the form behind f. Cells are numbered from 1, and a number out of range is
// ignored or answered with a default. Values, resets and colours go to the m_cells cells in use,
// while digit settings reach up to MaxPanelCells. The clock, stop name and picture calls pass
// straight to their controls.
void Form1::Port::setCellValue(int cell, const Value& value) {
    if (cell >= 1 && cell <= f.m_cells)
        f.m_degit[cell]->setValue(value);
}

void Form1::Port::resetCells(bool lampTest) {
    for (int i = 1; i <= f.m_cells; ++i)
        f.m_degit[i]->ResetDegit(lampTest);
}

void Form1::Port::setCellsZero() {
    for (int i = 1; i <= f.m_cells; ++i)
        f.m_degit[i]->setValue(Value(0));
}

// The digit settings reach every cell a panel may have, shown or not: the settings file
// keeps them for all.
DegitCellInfo Form1::Port::cellDigits(int cell) const {
    if (cell < 1 || cell > MaxPanelCells)
        return {};
    return f.digitsOf(cell);
}

void Form1::Port::setCellDigits(int cell, const DegitCellInfo& digits) {
    if (cell < 1 || cell > MaxPanelCells)
        return;
    // Only a cell beyond the count in use is flagged: with m_cells at 4, a valid cell 5 is marked
    // and cell 4 is not.
    if (cell > f.m_cells)
        f.m_digitsKept[size_t(cell)] = true;
    // The slot must hold a cell by now even beyond m_cells, since the settings are written to it
    // directly.
    M_DegitEm* d = f.m_degit[cell];
    d->setZeroMode(digits.ZeroMode);
    d->setShift(digits.Shift);
    d->setFillZero(digits.FillZero);
}

void Form1::Port::setDigitColors(const CellColors& colors) {
    const auto paint = [&colors](M_DegitEm* d) {
        d->setBackColor(static_cast<quint32>(colors.back));
        d->setBaseForeColor(static_cast<quint32>(colors.base));
        d->setDegitForeColor(static_cast<quint32>(colors.lit));
    };
    for (int i = 1; i <= f.m_cells; ++i)
        paint(f.m_degit[i]);
    // The two clock fields take the same colours as the fare cells.
    for (M_DegitEm* d : f.m_time)
        paint(d);
}

void Form1::Port::stopClock() {
    // Stopped before the fields are blanked, so that the clock does not write a time back into
    // them.
    f.m_clock.stop();
    f.m_time[0]->setValue(Value(QString()));
    f.m_time[1]->setValue(Value(QString()));
}

void Form1::Port::restartClockIfVisible() {
    // One field not hidden is enough. isHidden() tells a field's own hidden flag, so the clock
    // also starts while the panel itself is not yet on screen.
    if (!f.m_time[0]->isHidden() || !f.m_time[1]->isHidden())
        f.m_clock.start();
}

qint16 Form1::Port::tsugiwaMode() const { return static_cast<qint16>(f.m_chimei->TsugiwaMode()); }
void Form1::Port::setTsugiwaMode(qint16 mode) { f.m_chimei->setTsugiwaMode(mode); }
void Form1::Port::setChimei(const QString& text) { f.m_chimei->SetChimei(text); }
void Form1::Port::setChimeiAlternating(const QString& text, const QString& alternate, int stillMs) {
    f.m_chimei->SetChimeiAlternating(text, alternate, stillMs);
}

void Form1::Port::setLineLook(const LineLook& look) {
    ChimeiCtl_KX* c = f.m_chimei;
    c->setBackColor(static_cast<quint32>(look.back));
    c->setForeColor(static_cast<quint32>(look.fore));
    c->setFontMode(look.fontMode);
    c->setFontBold(look.fontBold);
    c->setTsugiwaMode(look.tsugiwaMode);
    c->setTsugiwaColor(static_cast<quint32>(look.tsugiwaColor));
    c->setTsugiwaFontMode(look.tsugiwaFontMode);
    c->setTsugiwaBold(look.tsugiwaBold);
}

void Form1::Port::setScroll(int speed, int waitMs) {
    f.m_chimei->setSpeed(speed);
    f.m_chimei->setScrollStartWait(waitMs);
}

void Form1::Port::useBuiltInPictures() {
    f.m_imgRes[0] = builtInPanelImage();
    f.setPicture(f.m_imgRes[0]);
    // All three slots hold the same picture, so modes 0 to 2 of showHolderPicture look alike until
    // a slot is replaced.
    f.m_imgRes[1] = f.m_imgRes[0];
    f.m_imgRes[2] = f.m_imgRes[0];
}

void Form1::Port::showHolderPicture(int mode) {
    // A mode without a slot leaves the current picture standing.
    if (mode >= 0 && mode < int(f.m_imgRes.size()))
        f.setPicture(f.m_imgRes[size_t(mode)]);
}

int Form1::Port::showPictureFile(const QString& path) {
    PanelImage loaded = loadPanelImage(path);
    // A failed load keeps the old picture and returns its error code; 0 means shown. The slots in
    // m_imgRes stay as they were.
    if (loaded.error == 0)
        f.setPicture(loaded.image);
    return loaded.error;
}

// Handlers run inside this call, so the panel's state may have changed when it returns.
void Form1::Port::processEvents() { QCoreApplication::processEvents(); }

void Form1::Port::prepareWindow() {
    // Asking for the id makes Qt create the native window now, ahead of the first show.
    f.winId();
    f.ensurePolished();
}

void Form1::Port::setCellCount(int cells) { f.setCellCount(cells); }

void Form1::Port::setPageMark(const QString& text) { f.setPageMark(text); }
