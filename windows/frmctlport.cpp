// SPDX-License-Identifier: GPL-3.0-or-later
// The control panel's port: what the core asks of the console, on the console's controls.
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "frmctl.h"

void frmCtl::Port::setStepButtonsEnabled(bool on) {
    c.m_wantSteps = on;
    c.applyUsable();
}

void frmCtl::Port::setClearButtonEnabled(bool on) {
    c.m_wantClear = on;
    c.applyUsable();
}

void frmCtl::Port::setInputFramesEnabled(bool on) {
    c.m_wantInput = on;
    c.applyUsable();
}

void frmCtl::Port::setSliderFrameEnabled(bool on) {
    c.m_wantSliders = on;
    c.applyUsable();
}

void frmCtl::Port::setBusy(bool busy) {
    c.m_busy = busy;
    c.applyUsable();
}

void frmCtl::Port::showClearPressed(bool pressed) {
    // The toggle would report the press again; the route control has already acted on it.
    const QSignalBlocker quiet(c.m_clear);
    c.m_clear->setChecked(pressed);
}

void frmCtl::Port::showKeypadDisplays(const QString& route, const QString& section) {
    c.m_routeDisplay->setText(route);
    c.m_sectionDisplay->setText(section);
}

void frmCtl::Port::setGroupEnabled(bool on) {
    c.m_wantGroup = on;
    c.applyUsable();
}

void frmCtl::Port::setTapeButtonsEnabled(bool on) {
    c.m_wantTapeButtons = on;
    c.applyUsable();
}

void frmCtl::Port::setGroupCaption(const QString& caption) { c.m_grpM_Tape->setTitle(caption); }

void frmCtl::Port::setGroupStatus(const QString& text) { c.m_grpM_Tape->setToolTip(text); }

void frmCtl::Port::clearPreview() {
    c.m_previewImage.fill(Qt::white);
    c.m_previewPicture->update();
}

void frmCtl::Port::drawTicket(const QString& pluginPath, const QString& stopName, const QString& dateText,
                              const QString& timeText, qint32 route, qint16 ticket, qint16 row, int company) {
    c.m_plugins.Zelmora4_DrawSeiriken(pluginPath, c.m_previewImage, stopName, dateText, timeText, route, ticket, row,
                                      static_cast<qint16>(company));
}

void frmCtl::Port::repaintPreview() { c.m_previewPicture->repaint(); }

void frmCtl::Port::clearCompanyList() { c.m_companyList->clear(); }

void frmCtl::Port::addCompanies(const QStringList& names) {
    c.m_companyList->addItems(names);
    if (c.m_companyList->currentIndex() < 0 && c.m_companyList->count() > 0)
        c.m_companyList->setCurrentIndex(0);
}

void frmCtl::Port::prepareWindow() {
    // The native window, hidden, and the widgets polished: work its showing would do,
    // done ahead of the load steps. It belongs to the panel's window, so it gets no task
    // bar entry of its own.
    c.winId();
    if (c.m_farePanel && c.windowHandle() && c.m_farePanel->windowHandle())
        c.windowHandle()->setTransientParent(c.m_farePanel->windowHandle());
    c.ensurePolished();
}

void frmCtl::Port::showRaised() {
    // Where the desktop stacks the windows itself, the one shown last comes in front, and a
    // window stays above its parent only when the parent is on screen first: the console
    // follows the panel there.
    if (c.m_desktopPlaces && c.m_farePanel && !c.m_farePanel->isVisible()) {
        c.m_farePanel->installEventFilter(&c);
        return;
    }
    c.show();
    c.raise();
}

void frmCtl::Port::placeAtBottomRight() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        c.placeAtBottomRight(screen->geometry());
}
