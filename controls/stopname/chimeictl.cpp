// SPDX-License-Identifier: GPL-3.0-or-later
#include "chimeictl.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <QtMath>
#include <algorithm>
#include <limits>

using namespace chimei;

namespace {

// Fields of 16 bits hold what a 16-bit signed value can; wider input is clamped.
int to16(qint64 v) {
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<qint16>::min(),
                                               std::numeric_limits<qint16>::max()));
}

int to32(qint64 v) {
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(),
                                               std::numeric_limits<qint32>::max()));
}

}  // namespace

ChimeiCtl_KX::ChimeiCtl_KX(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_surface = QImage(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    m_surface.fill(rgbFromBgr(m_backColor));
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { onFrame(true); });
    m_altTimer.setSingleShot(true);
    connect(&m_altTimer, &QTimer::timeout, this, &ChimeiCtl_KX::checkAlternation);
}

ChimeiCtl_KX::~ChimeiCtl_KX() = default;

// ---- methods

void ChimeiCtl_KX::SetChimei(const QString& text) {
    m_alt = Alternation{};
    m_altTimer.stop();
    showText(text);
}

void ChimeiCtl_KX::SetChimeiAlternating(const QString& text, const QString& alternate, int stillMs) {
    if (alternate.isEmpty() || text.isEmpty())
        return SetChimei(text);
    m_alt = Alternation{true, {text, alternate}, std::max(stillMs, kFrameMs), 0, 0};
    showAlternatePhase(0);
}

void ChimeiCtl_KX::showAlternatePhase(int phase) {
    m_alt.phase = phase;
    if (phase == 0) {
        showText(m_alt.texts[0]);
    } else {
        // The alternate is laid out without the prefix; the stored mode stays as it is.
        const int mode = m_tsugiwaMode;
        m_tsugiwaMode = 0;
        showText(m_alt.texts[1]);
        m_tsugiwaMode = mode;
    }
    scheduleAlternation();
}

void ChimeiCtl_KX::scheduleAlternation() {
    qint64 left = m_alt.stillMs;
    if (isScrolling()) {
        // To the end of the pass under way and its pause.
        const ScrollPos pos = scrollPosition();
        left = pos.pass >= 1 ? 0
               : pos.paused  ? pos.pauseLeft
                             : stepsToLeave(pos.x, m_surface.width(), m_speed) + std::max(m_scrollStartWait, 0);
    }
    m_alt.dueMs = m_clock->nowMs() + left;
    m_altTimer.start(static_cast<int>(std::clamp<qint64>(left, 0, 1 << 30)));
}

void ChimeiCtl_KX::checkAlternation() {
    if (!m_alt.active)
        return;
    if (m_clock->nowMs() >= m_alt.dueMs)
        showAlternatePhase(1 - m_alt.phase);
    else
        m_altTimer.start(static_cast<int>(std::min<qint64>(m_alt.dueMs - m_clock->nowMs(), 1 << 30)));
}

void ChimeiCtl_KX::showText(const QString& text) {
    eraseSurface();
    if (text.isEmpty()) {
        redraw();
        return;
    }

    m_layout = layoutChimei(text, m_tsugiwaMode != 0);
    if (m_surface.width() != m_layout.surfaceWidth) {
        m_surface = QImage(m_layout.surfaceWidth, kFrameHeight, QImage::Format_RGB32);
        m_surface.fill(rgbFromBgr(m_backColor));
    }
    m_stillLeft = m_layout.surfaceLeft;

    if (m_layout.prefix)
        DrawTsugiwa();
    for (const CellPlace& place : m_layout.places)
        DrawDot40(place.x, 0, place.text, place.code);
    m_blank = false;

    stopScroll();
    if (m_layout.scrolls)
        startScroll();
    else
        m_stillLeft = 0;
    redraw();
}

void ChimeiCtl_KX::Refresh() {
    redraw();
}

void ChimeiCtl_KX::DrawDot40(int x, int y, const QString& cell) {
    DrawDot40(x, y, cell, cellCode(cell));
}

void ChimeiCtl_KX::DrawDot40(int x, int y, const QString& cell, int code) {
    const DotGrid dots = sampleCell(m_picture3, cell, code, m_fontMode, m_fontBold);
    if (cell.isEmpty())
        return;
    stamp(x, y, dots, rgbFromBgr(m_foreColor));
    m_drawn.append({x, cell, dots});
    m_blank = false;
    redraw();
}

void ChimeiCtl_KX::DrawTsugiwa() {
    m_tsugiwa = sampleTsugiwa(m_picture3, m_tsugiwaMode, m_tsugiwaFontMode, m_tsugiwaBold);
    const QRgb color = rgbFromBgr(m_tsugiwaColor);
    stamp(0, 0, m_tsugiwa.tsugi, color);
    stamp(kFullPitch, 0, m_tsugiwa.wa, color);
    m_hasTsugiwa = true;
    m_blank = false;
    redraw();
}

// ---- properties

void ChimeiCtl_KX::setBackColor(quint32 color) {
    m_backColor = color;
    eraseSurface();
    redraw();
    emit propertyChanged(u"BackColor"_qs);
}

void ChimeiCtl_KX::setForeColor(quint32 color) {
    m_foreColor = color;
    emit propertyChanged(u"ForeColor"_qs);
}

void ChimeiCtl_KX::setSpeed(int speed) {
    retime(to16(speed), m_scrollStartWait);
    emit propertyChanged(u"Speed"_qs);
}

void ChimeiCtl_KX::setScrollStartWait(int ms) {
    retime(m_speed, ms);
    emit propertyChanged(u"ScrollStartWait"_qs);
}

void ChimeiCtl_KX::setMode(int mode) {
    m_mode = to16(mode);
    emit propertyChanged(u"Mode"_qs);
}

void ChimeiCtl_KX::setAppearance(int appearance) {
    // The frame has no border, so the look changes nothing on screen.
    m_appearance = to16(appearance);
    emit propertyChanged(u"Appearance"_qs);
}

void ChimeiCtl_KX::setFontMode(int mode) {
    m_fontMode = to16(mode);
    emit propertyChanged(u"FontMode"_qs);
}

void ChimeiCtl_KX::setFontBold(bool bold) {
    m_fontBold = bold;
    m_picture3.setBold(bold);
    emit propertyChanged(u"FontBold"_qs);
}

void ChimeiCtl_KX::setTsugiwaMode(int mode) {
    m_tsugiwaMode = (mode >= 0 && mode <= 2) ? mode : 0;
    emit propertyChanged(u"TsugiwaMode"_qs);
}

void ChimeiCtl_KX::setTsugiwaColor(quint32 color) {
    m_tsugiwaColor = color;
    emit propertyChanged(u"TsugiwaColor"_qs);
}

void ChimeiCtl_KX::setTsugiwaFontMode(int mode) {
    m_tsugiwaFontMode = to16(mode);
    emit propertyChanged(u"TsugiwaFontMode"_qs);
}

void ChimeiCtl_KX::setTsugiwaBold(bool bold) {
    m_tsugiwaBold = bold;
    emit propertyChanged(u"TsugiwaBold"_qs);
}

// ---- property store

const QList<ChimeiCtl_KX::PropDef>& ChimeiCtl_KX::propertyTable() {
    static const QList<PropDef> table = {
        {"BackColor", PropKind::Int32, 8421504},
        {"ForeColor", PropKind::Int32, 48895},
        {"Speed", PropKind::Int16, 5},
        {"ScrollStartWait", PropKind::Int32, 1500},
        {"Mode", PropKind::Int16, 0},
        {"Appearance", PropKind::Int16, 1},
        {"FontMode", PropKind::Int16, 0},
        {"FontBold", PropKind::Bool, 0},
        {"TsugiwaMode", PropKind::Int16, 0},
        {"TsugiwaColor", PropKind::Int32, 7977471},
        {"TsugiwaFontMode", PropKind::Int16, 0},
        {"TsugiwaBold", PropKind::Bool, 0},
    };
    return table;
}

void ChimeiCtl_KX::readProperties(const QVariantMap& bag) {
    auto value = [&](const PropDef& def) -> qint64 {
        const QVariant v = bag.value(QString::fromLatin1(def.name));
        if (!v.isValid())
            return def.defaultValue;
        if (def.kind == PropKind::Bool)
            return v.toBool() ? 1 : 0;
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok)
            return def.defaultValue;
        return def.kind == PropKind::Int16 ? to16(n) : to32(n);
    };
    const auto& t = propertyTable();
    m_backColor = static_cast<quint32>(value(t[0]));
    m_foreColor = static_cast<quint32>(value(t[1]));
    const int speed = static_cast<int>(value(t[2]));
    const int wait = static_cast<int>(value(t[3]));
    m_mode = static_cast<int>(value(t[4]));
    m_appearance = static_cast<int>(value(t[5]));
    m_fontMode = static_cast<int>(value(t[6]));
    m_fontBold = value(t[7]) != 0;
    m_picture3.setBold(m_fontBold);
    m_tsugiwaMode = static_cast<int>(value(t[8]));
    m_tsugiwaColor = static_cast<quint32>(value(t[9]));
    m_tsugiwaFontMode = static_cast<int>(value(t[10]));
    m_tsugiwaBold = value(t[11]) != 0;
    retime(speed, wait);
    eraseSurface();
    redraw();
}

QVariantMap ChimeiCtl_KX::writeProperties() const {
    const qint64 current[] = {
        static_cast<qint32>(m_backColor), static_cast<qint32>(m_foreColor), m_speed,
        m_scrollStartWait, m_mode, m_appearance, m_fontMode, m_fontBold ? 1 : 0,
        m_tsugiwaMode, static_cast<qint32>(m_tsugiwaColor), m_tsugiwaFontMode,
        m_tsugiwaBold ? 1 : 0,
    };
    QVariantMap bag;
    const auto& t = propertyTable();
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (current[i] == t[i].defaultValue)
            continue;
        const QString name = QString::fromLatin1(t[i].name);
        if (t[i].kind == PropKind::Bool)
            bag.insert(name, current[i] != 0);
        else
            bag.insert(name, static_cast<int>(current[i]));
    }
    return bag;
}

// ---- scrolling

void ChimeiCtl_KX::setClock(const Clock* clock) {
    const Clock* next = clock ? clock : &m_steadyClock;
    if (next == m_clock)
        return;
    handBack();
    if (isScrolling()) {
        // Carry the position over to the new time base.
        m_motion = continuedMotion(m_motion, scrollSteps(), m_speed, m_scrollStartWait);
        m_clock = next;
        m_scrollStart = m_clock->nowMs();
        onFrame();
    } else {
        m_clock = next;
    }
    if (m_alt.active)
        scheduleAlternation();
}

qint64 ChimeiCtl_KX::scrollSteps() const {
    return std::max<qint64>(m_clock->nowMs() - m_scrollStart, 0);
}

ScrollPos ChimeiCtl_KX::scrollPosition() const {
    return scrollAfter(m_motion, scrollSteps());
}

int ChimeiCtl_KX::surfaceLeft() const {
    return isScrolling() ? scrollPosition().left : m_stillLeft;
}

void ChimeiCtl_KX::stamp(int x, int y, const DotGrid& dots, QRgb color) {
    drawDots(m_surface, x, y, dots, color);
    m_stamps.append({x, y, dots, color});
    m_scaledFor = 0;
}

void ChimeiCtl_KX::eraseSurface() {
    m_surface.fill(rgbFromBgr(m_backColor));
    m_stamps.clear();
    m_scaledFor = 0;
    m_drawn.clear();
    m_hasTsugiwa = false;
    m_blank = true;
}

void ChimeiCtl_KX::startScroll() {
    if (m_speed == 0)
        setSpeed(1);
    m_motion = ScrollMotion::fresh(m_surface.width(), m_speed, m_scrollStartWait);
    m_scrollStart = m_clock->nowMs();
    m_stopScroll = false;
    onFrame();
}

void ChimeiCtl_KX::stopScroll() {
    m_stopScroll = true;
    m_frameTimer.stop();
    handBack();
}

void ChimeiCtl_KX::retime(int newSpeed, int newWait) {
    const bool changed = newSpeed != m_speed || newWait != m_scrollStartWait;
    if (changed)
        handBack();
    if (changed && isScrolling()) {
        m_motion = continuedMotion(m_motion, scrollSteps(), newSpeed, newWait);
        m_scrollStart = m_clock->nowMs();
    }
    m_speed = newSpeed;
    m_scrollStartWait = newWait;
    if (changed && isScrolling())
        onFrame();
    if (changed && m_alt.active && isScrolling())
        scheduleAlternation();
}

void ChimeiCtl_KX::redraw() {
    handBack();
    m_shownLeft.reset();
    update();
}

void ChimeiCtl_KX::onFrame(bool timed) {
    if (!isScrolling() || m_presenting)
        return;
    if (timed && handOver())
        return;
    const qint64 steps = scrollSteps();
    const int left = scrollAfter(m_motion, steps).left;
    if (left != m_shownLeft) {
        if (timed)
            moveShownLine(left);
        else
            update();
    }
    // Sleep until the shown edge next moves, but never wake more than once a frame.
    const qint64 next = stepsUntilChange(m_motion, steps);
    m_frameTimer.start(static_cast<int>(std::clamp<qint64>(next, kFrameMs, 1 << 30)));
}

void ChimeiCtl_KX::moveShownLine(int left) {
    // Qt first paints what it still owes the window, so that the window's buffer holds
    // the line where m_shownLeft says.
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
    // How far the surface moves on device pixels, as drawLine places it; the window's
    // pixels move by whole logical pixels only (at a device pixel ratio of 1.25 a move of
    // one device pixel cannot be made).
    const qreal dpr = devicePixelRatioF();
    const qreal scale = dpr * width() / kWidth;
    const int moved = m_shownLeft ? qRound(left * scale) - qRound(*m_shownLeft * scale) : 0;
    const int dx = qRound(moved / dpr);
    const bool movable = dx < 0 && -dx < width() && dx * dpr == moved;
    // Otherwise: a new pass, nothing known in the window, or a move that cannot be made.
    if (!movable || !moveInWindow(dx, left, dpr))
        update();
}

bool ChimeiCtl_KX::moveInWindow(int dx, int left, qreal dpr) {
    // What Qt does for an accelerated QWidget::scroll, without its repaint round (a posted
    // request, another pass of the event loop, a walk of the widget tree): move the pixels
    // in the window's buffer, draw the columns that come into view, show the line. Only
    // where nothing else is drawn over the line and the window is on screen.
    QWidget* top = window();
    QBackingStore* store = top->backingStore();
    QWindow* handle = top->windowHandle();
    if (!store || !handle || !handle->isExposed() || !updatesEnabled() || overlapped())
        return false;
    const QRect line(mapTo(top, QPoint()), size());
    // The pixels that stay on the line, moved dx to the left within it.
    if (!store->scroll(line.adjusted(-dx, 0, 0, 0), dx, 0))
        return false;
    const QRect strip(line.right() + 1 + dx, line.top(), -dx, line.height());
    store->beginPaint(strip);
    QPaintDevice* device = store->paintDevice();
    if (!copyColumns(device, strip.translated(-line.topLeft()), line.topLeft(), left, dpr)) {
        QPainter p(device);
        p.setClipRect(strip);
        p.translate(line.topLeft());
        drawLine(p, left, dpr);
    }
    store->endPaint();
    store->flush(line, handle);
    m_shownLeft = left;
    return true;
}

bool ChimeiCtl_KX::copyColumns(QPaintDevice* device, const QRect& columns, QPoint at, int left, qreal dpr) {
    // At 1x on a 32-bit window buffer a pixel of the line is a pixel of Picture1 or of the
    // frame's colour, all opaque: copying them gives what drawLine paints, for a fraction
    // of the cost of a painter. Other buffers and scales take the painter. `columns` are
    // in the line's coordinates, `at` is the line's place in the buffer.
    if (device->devType() != QInternal::Image || dpr != 1.0 || width() != kWidth)
        return false;
    auto* target = static_cast<QImage*>(device);
    const QImage::Format f = target->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return false;
    // Picture1 hangs one pixel above the frame.
    uchar* line = target->scanLine(at.y()) + at.x() * 4;
    composeLineColumns(line, target->bytesPerLine(), columns, m_surface, left, -1, rgbFromBgr(m_backColor));
    return true;
}

bool ChimeiCtl_KX::overlapped() const {
    // A visible widget above the line, or above one of its ancestors, that overlaps it:
    // drawing straight into the window's buffer would paint over it.
    QRect line = rect();
    for (const QWidget* w = this; !w->isWindow(); w = w->parentWidget()) {
        line.translate(w->pos());
        bool above = false;
        for (const QObject* child : w->parentWidget()->children()) {
            const auto* sibling = qobject_cast<const QWidget*>(child);
            if (above && sibling && sibling->isVisible() && !sibling->isWindow()
                && sibling->geometry().intersects(line))
                return true;
            above = above || child == w;
        }
    }
    return false;
}

void ChimeiCtl_KX::paintEvent(QPaintEvent* event) {
    const int left = surfaceLeft();
    const qreal dpr = devicePixelRatioF();
    QPainter p(this);
    // Only a paint into the window's buffer changes what the screen shows (grab() and
    // render() paint elsewhere). The buffer holds the line at one known position when
    // this paint covers the whole line or redraws part of it at the position already
    // there.
    QBackingStore* store = window()->backingStore();
    if (store && p.paintEngine() && p.paintEngine()->paintDevice() == store->paintDevice()) {
        const bool whole = (QRegion(rect()) - event->region()).isEmpty();
        if (whole || m_shownLeft == left)
            m_shownLeft = left;
        else
            m_shownLeft.reset();
    }
    drawLine(p, left, dpr);
}

void ChimeiCtl_KX::drawLine(QPainter& p, int left, qreal dpr) {
    p.fillRect(rect(), rgbFromBgr(m_backColor));
    const qreal scale = dpr * width() / kWidth;  // device pixels per pixel of the line
    if (qFuzzyCompare(scale, 1.0)) {
        // Picture1 hangs one pixel above the frame.
        p.drawImage(QPoint(left, -1), m_surface);
        return;
    }
    p.drawImage(QPointF(qRound(left * scale) / dpr, qRound(-scale) / dpr), scaledSurface(scale, dpr));
}

const QImage& ChimeiCtl_KX::scaledSurface(qreal scale, qreal dpr) {
    // Scaling the surface's image would give dots of uneven sizes (or blurred ones):
    // draw them again, each a square block of whole device pixels, placed on whole pixels.
    if (m_scaledFor != scale) {
        m_scaled = QImage(qCeil(m_surface.width() * scale), qCeil(m_surface.height() * scale), QImage::Format_RGB32);
        m_scaled.fill(rgbFromBgr(m_backColor));
        for (const DotStamp& s : m_stamps)
            drawDotsScaled(m_scaled, s.x, s.y, s.dots, s.color, scale);
        m_scaledFor = scale;
    }
    m_scaled.setDevicePixelRatio(dpr);
    return m_scaled;
}

QImage ChimeiCtl_KX::lineAt(int left) {
    const qreal dpr = devicePixelRatioF();
    QImage line(qRound(width() * dpr), qRound(height() * dpr), QImage::Format_RGB32);
    line.setDevicePixelRatio(dpr);
    QPainter p(&line);
    drawLine(p, left, dpr);
    return line;
}

// ---- the presenter

std::optional<int> ChimeiCtl_KX::presentedLeft() const {
    if (!m_presenting)
        return std::nullopt;
    return m_presenter->shownLeft();
}

bool ChimeiCtl_KX::handOver() {
    // Where there is no presenter (another platform, or one that could not draw this
    // window) a frame pays nothing for asking.
    if (m_presenterTried && !m_presenter)
        return false;
    // Its thread reads the time itself: only the real clock can be read from there. The
    // child window it draws in would cover a widget above the line.
    if (m_clock != &m_steadyClock || !isVisible() || !updatesEnabled() || overlapped())
        return false;
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    const qreal dpr = devicePixelRatioF();
    // A fractional device pixel ratio puts the line's edges between device pixels.
    if (!handle || !handle->isExposed() || dpr != qRound(dpr))
        return false;
    if (!m_presenterTried) {
        m_presenterTried = true;
        m_presenter = createLinePresenter();
        if (m_presenter)
            m_presenter->setOnLost([this] {
                QMetaObject::invokeMethod(this, [this] { handBack(); }, Qt::QueuedConnection);
            });
    }
    if (!m_presenter)
        return false;
    PresentedLine line;
    const qreal scale = dpr * width() / kWidth;
    if (qFuzzyCompare(scale, 1.0)) {
        line.picture = m_surface;
    } else {
        line.picture = scaledSurface(scale, dpr);
        line.picture.setDevicePixelRatio(1);
        line.top = qRound(-scale);
        line.scale = scale;
    }
    line.back = rgbFromBgr(m_backColor);
    line.size = QSize(qRound(width() * dpr), qRound(height() * dpr));
    line.motion = m_motion;
    line.startMs = m_scrollStart;
    line.clock = &m_steadyClock;
    line.frameMs = kFrameMs;
    const QPoint at = mapTo(top, QPoint()) * dpr;
    if (!m_presenter->show(handle->winId(), QRect(at, line.size), line)) {
        // Its pixels are of a kind the presenter does not draw: the frames stay here.
        m_presenter.reset();
        return false;
    }
    m_presenting = true;
    m_frameTimer.stop();
    m_shownLeft.reset();
    return true;
}

void ChimeiCtl_KX::handBack() {
    if (!m_presenting)
        return;
    m_presenting = false;
    m_presenter->hide();
    // What the window's buffer holds of the line is as old as the hand-over.
    m_shownLeft.reset();
    update();
    if (isScrolling())
        m_frameTimer.start(kFrameMs);
}

bool ChimeiCtl_KX::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal)
        handBack();
    return QWidget::event(event);
}

void ChimeiCtl_KX::resizeEvent(QResizeEvent* event) {
    handBack();
    QWidget::resizeEvent(event);
}

void ChimeiCtl_KX::moveEvent(QMoveEvent* event) {
    handBack();
    QWidget::moveEvent(event);
}

void ChimeiCtl_KX::hideEvent(QHideEvent* event) {
    handBack();
    QWidget::hideEvent(event);
}
