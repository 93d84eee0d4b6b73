// SPDX-License-Identifier: GPL-3.0-or-later
#include "digitcell.h"

#include <QOperatingSystemVersion>
#include <QPainter>
#include <QResizeEvent>

#include "controls/digit/digitfaces.h"
#include "controls/digit/digitgeometry.h"
#include "core/digittext.h"

// Keeps drawing in two steps: DrawDegit turns the fields into lit text plus a snapshot of colours,
// style and sizes, and renderedImage builds the picture from that snapshot when a paint asks for
// it. Setters that do not redraw only raise the stale flag, which lets the next setter with an
// equality check through even for an unchanged value. The two kinds of cell supply the lit text,
// the rendering and the size rules through virtual functions.
DegitControl::DegitControl(QWidget* parent) : QWidget(parent) {
    registerDigitFaces();
    // Qt no longer clears the control before a paint, so paintEvent has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DegitControl::markChanged(const QString& name) {
    m_changed.insert(name);
    Q_EMIT propertyChanged(name);
}

void DegitControl::setUserSet(bool v) {
    m_userSet = v;
    markChanged(QStringLiteral("UserSet"));
}

void DegitControl::setBaseForeColor(quint32 v) {
    // An equal colour still redraws while the drawing is stale, so this call also brings out a
    // pending FillZero or ZeroMode.
    if (v == m_baseForeColor && upToDate())
        return;
    m_baseForeColor = v;
    markChanged(QStringLiteral("BaseForeColor"));
    DrawDegit();
}

void DegitControl::setDegitForeColor(quint32 v) {
    if (v == m_degitForeColor && upToDate())
        return;
    m_degitForeColor = v;
    markChanged(QStringLiteral("DegitForeColor"));
    DrawDegit();
}

void DegitControl::setBackColor(quint32 v) {
    if (v == m_backColor && upToDate())
        return;
    m_backColor = v;
    markChanged(QStringLiteral("BackColor"));
    DrawDegit();
}

void DegitControl::setFillZero(qint16 v) {
    // The limit is the Keta of this moment: with four positions 9 becomes 4, and a later
    // setKeta(2) leaves that 4 in place.
    m_fillZero = qMin(v, m_keta);
    m_stale = true;
    markChanged(QStringLiteral("FillZero"));
}

void DegitControl::setZeroMode(qint16 v) {
    m_zeroMode = v < 4 ? v : qint16(0);
    m_stale = true;
    markChanged(QStringLiteral("ZeroMode"));
}

void DegitControl::setDegitStyle(qint16 v) {
    if (v == m_degitStyle && upToDate())
        return;
    m_degitStyle = v;
    markChanged(QStringLiteral("DegitStyle"));
    DrawDegit();
}

void DegitControl::setValue(const ::Value& v) {
    if (v == m_value && upToDate())
        return;
    m_value = v;
    markChanged(QStringLiteral("Value"));
    DrawDegit();
}

void DegitControl::ResetDegit(bool nMode) {
    const qint16 shift = m_shift;
    const qint16 zeroMode = m_zeroMode;
    const qint16 fillZero = m_fillZero;
    // These three calls come before setValue because it draws with the fields as they are then.
    // They also raise the stale flag, so the pattern is drawn even if the cell already holds that
    // text.
    setShift(0);
    setZeroMode(0);
    setFillZero(0);
    // Keta 4 gives "8888", and a negative Keta counts as 0. The pattern replaces the cell's value,
    // so a caller who wants the old one back must keep it.
    setValue(nMode ? ::Value(QString(qMax<int>(0, m_keta), u'8')) : ::Value(QString()));
    // Put back without the setters: restoring must not redraw the pattern shifted.
    m_shift = shift;
    m_zeroMode = zeroMode;
    m_fillZero = fillZero;
}

qint32 DegitControl::ShowSetDlg(const SetDlgFunction& dialog) {
    qint16 zeroMode = m_zeroMode;
    qint16 shift = m_shift;
    qint16 fillZero = m_fillZero;
    // The dialog works on local copies passed by reference, so the fields change only after it has
    // returned. An empty function gives 0 and leaves the copies as they were.
    const qint32 result = dialog ? dialog(this, m_keta, zeroMode, shift, fillZero) : 0;
    m_zeroMode = zeroMode;
    m_shift = shift;
    m_fillZero = fillZero;
    DrawDegit();
    return result;
}

void DegitControl::ReadProperties(const DegitPropertyStore& store) {
    m_baseForeColor = store.readColor(QStringLiteral("BaseForeColor"));
    m_degitForeColor = store.readColor(QStringLiteral("DegitForeColor"));
    m_fillZero = store.readInt16(QStringLiteral("FillZero"));
    m_zeroMode = store.readInt16(QStringLiteral("ZeroMode"));
    m_shift = store.readInt16(QStringLiteral("Shift"));
    m_keta = store.readInt16(QStringLiteral("Keta"));
    m_degitSize = store.readInt16(QStringLiteral("DegitSize"));
    m_degitStyle = store.readInt16(QStringLiteral("DegitStyle"));
    m_value = store.readValue(QStringLiteral("Value"));
    m_userSet = store.readBool(QStringLiteral("UserSet"));
    m_backColor = store.readColor(QStringLiteral("BackColor"));
    // The drawing still shows the former fields; the flag makes the next colour, style or value
    // setter redraw even if it is given the value just read.
    m_stale = true;
}

void DegitControl::WriteProperties(DegitPropertyStore& store) const {
    store.write(QStringLiteral("BaseForeColor"), uint(m_baseForeColor));
    store.write(QStringLiteral("DegitForeColor"), uint(m_degitForeColor));
    store.write(QStringLiteral("FillZero"), int(m_fillZero));
    store.write(QStringLiteral("ZeroMode"), int(m_zeroMode));
    store.write(QStringLiteral("Shift"), int(m_shift));
    store.write(QStringLiteral("Keta"), int(m_keta));
    store.write(QStringLiteral("DegitSize"), int(m_degitSize));
    store.write(QStringLiteral("DegitStyle"), int(m_degitStyle));
    store.write(QStringLiteral("Value"), variantFromValue(m_value));
    store.write(QStringLiteral("UserSet"), m_userSet);
    store.write(QStringLiteral("BackColor"), uint(m_backColor));
}

void DegitControl::DrawDegit() {
    // The prepared text comes first because litFrom works on it. The fields are then copied, so a
    // picture rebuilt later, for instance after ReadProperties, still matches the text prepared
    // here.
    m_prepared = prepareDigitText(m_value, m_zeroMode, m_fillZero, m_shift);
    m_lit = litFrom(m_prepared);
    m_drawnColors = DigitColors{m_backColor, m_baseForeColor, m_degitForeColor};
    m_drawnKeta = m_keta;
    m_drawnStyle = m_degitStyle;
    m_drawnSize = m_degitSize;
    m_drawnClient = size();
    m_stale = false;
    m_imageValid = false;
    // This only schedules a paint, so several setters in a row normally cost one rendering.
    update();
}

QImage DegitControl::renderedImage() {
    // A size not yet seen by the resize handler (a hidden control) counts as a resize.
    if (m_drawnClient != size() && redrawsOnResize())
        DrawDegit();
    const qreal dpr = devicePixelRatioF();
    // A move to a screen with another pixel ratio rebuilds the picture from the same snapshot
    // without preparing the text again.
    if (!m_imageValid || m_image.devicePixelRatio() != dpr) {
        render(m_image, m_drawnClient, dpr);
        m_imageValid = true;
    }
    return m_image;
}

void DegitControl::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const QImage image = renderedImage();
    QPainter p(this);
    p.drawImage(QPoint(0, 0), image);
    // A surface larger than its image (the preview after an outside resize) shows background.
    const QSize shown = image.deviceIndependentSize().toSize();
    // With a 60 by 20 image in an 80 by 30 control, this strip covers x 60 to 79 and the next one
    // y 20 to 29.
    if (shown.width() < width())
        p.fillRect(QRect(shown.width(), 0, width() - shown.width(), height()), colorFromBgr(m_drawnColors.back));
    if (shown.height() < height())
        p.fillRect(QRect(0, shown.height(), width(), height() - shown.height()), colorFromBgr(m_drawnColors.back));
}

void DegitControl::mouseDoubleClickEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    Q_EMIT DblClick();
}

// --- M_DegitEm ---

M_DegitEm::M_DegitEm(QWidget* parent) : DegitControl(parent) {
    // The first drawing waits for this constructor, since litFrom is still pure virtual while the
    // base constructor runs.
    DrawDegit();
}

void M_DegitEm::setShift(qint16 v) {
    // With Keta 4 a shift of 7 becomes 3. With Keta 0 the upper limit is -1, and the outer qMax
    // still gives 0.
    m_shift = qMax<qint16>(0, qMin<qint16>(v, qint16(m_keta - 1)));
    DrawDegit();
    // The signal follows the redraw, so a directly connected receiver finds litText already
    // renewed; the colour and value setters emit first.
    markChanged(QStringLiteral("Shift"));
}

void M_DegitEm::setKeta(qint16 v) {
    m_keta = v;
    DrawDegit();
    markChanged(QStringLiteral("Keta"));
}

void M_DegitEm::setDegitSize(qint16 v) {
    m_degitSize = v;
    markChanged(QStringLiteral("DegitSize"));
    DrawDegit();
}

QString M_DegitEm::litFrom(const QString& prepared) const {
    return digitPositions(prepared, m_keta);
}

void M_DegitEm::render(QImage& image, QSize size, qreal dpr) const {
    renderScaledCell(image, size, dpr, litText(), drawnStyle(), drawnColors());
}

bool M_DegitEm::redrawsOnResize() const {
    // Lets renderedImage catch up with a new size when Qt has held back the resize event of a
    // hidden control.
    return true;
}

void M_DegitEm::resizeEvent(QResizeEvent* event) {
    DegitControl::resizeEvent(event);
    DrawDegit();
}

// --- M_Degit ---

M_Degit::TextStyle M_Degit::textStyleFor(int platformId, int majorVersion) {
    // Platform 2 with major version 10 fails both tests and gets no spacing and bold; with major
    // version 4 it gets 1 pixel and regular.
    if (platformId == 1 || majorVersion == 4)
        return {1, false};
    return {0, true};
}

M_Degit::M_Degit(QWidget* parent) : DegitControl(parent) {
    const auto os = QOperatingSystemVersion::current();
    // Every Windows that runs this program is of the NT family (platform 2).
    m_textStyle = os.type() == QOperatingSystemVersion::Windows ? textStyleFor(2, os.majorVersion())
                                                                 : TextStyle{0, true};
    DrawDegit();
}

void M_Degit::setShift(qint16 v) {
    m_shift = qMax<qint16>(0, qMin<qint16>(v, qint16(m_keta - 1)));
    m_stale = true;
    markChanged(QStringLiteral("Shift"));
}

void M_Degit::setKeta(qint16 v) {
    m_keta = v < 1 || v > 15 ? qint16(4) : v;
    markChanged(QStringLiteral("Keta"));
    // The resize must come before DrawDegit, which records the current size for the picture. This
    // kind does not redraw on a resize, so the other order would keep a picture of the old size.
    resizeSelf();
    DrawDegit();
}

void M_Degit::setDegitSize(qint16 v) {
    m_degitSize = v == 1 || v == 2 || v == 3 ? v : qint16(0);
    markChanged(QStringLiteral("DegitSize"));
    resizeSelf();
    DrawDegit();
}

QSize M_Degit::sizeFor(int keta, int degitSize) {
    const auto c = digitgeometry::textSizeClass(degitSize);
    // Four positions of class 0 give 13 * 4 = 52 by 20 pixels.
    return QSize(c.digitWidth * keta, c.height);
}

void M_Degit::resizeSelf() {
    // ReadProperties does not come here, so a preview just loaded gets its size from a call to
    // setKeta or setDegitSize.
    resize(sizeFor(m_keta, m_degitSize));
}

QString M_Degit::litFrom(const QString& prepared) const {
    return lastDigits(prepared, m_keta);
}

void M_Degit::render(QImage& image, QSize size, qreal dpr) const {
    // Style and size come from the snapshot, while spacing and weight are set once in the
    // constructor and need none.
    const TextCellFont font{drawnStyle(), drawnSize(), m_textStyle.spacing, m_textStyle.bold};
    renderTextCell(image, size, dpr, drawnKeta(), litText(), font, drawnColors());
}
