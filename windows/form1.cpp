// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QImageWriter>
#include <QPainterPath>
#include <QSaveFile>
#include <QScreen>
#include <QTime>
#include <QWindow>
#include <cmath>

#include "assets/assets.h"
#include "assets/panelface.h"
#include "controls/digit/digitcell.h"
#include "controls/digit/digitfaces.h"
#include "controls/digit/digitrender.h"
#include "controls/stopname/chimeictl.h"
#include "controls/stopname/fontsubst.h"
#include "core/seiriken.h"
#include "faces.h"
#include "core/units.h"
#include "core/onscreen.h"
#include "screens.h"

namespace {

// The cells' and labels' places (units) on the standard four rows; the rows below
// continue RowPitch apart, on the taller faces' grid.
constexpr int CellX0 = 750, CellPitch = 1458;
constexpr int CellY[4] = {1860, 2745, 3630, 4500};
constexpr int LabelX0 = 1020;
constexpr int LabelY[4] = {1560, 2445, 3330, 4200};
constexpr int RowPitch = 885;
static_assert(px(RowPitch) == kPanelFaceRowPitch && RowPitch % 15 == 0);
constexpr int PanelWidth = 9660, PanelHeight = 5265;  // the standard panel
static_assert(px(PanelWidth) == kPanelFaceWidth && px(PanelHeight) == kPanelFaceHeight);

int rowY(const int (&standard)[4], int row) {
    return row < 4 ? standard[row] : standard[3] + RowPitch * (row - 3);
}

int rowsOf(int cells) { return (cells + CellsPerRow - 1) / CellsPerRow; }

// The page mark's place, right of the stop-name line and level with it.
const QRect kPageMarkAt = unitRect(8040, 570, 1260, 450);

// The window's own background, seen where a smaller user picture leaves space.
const QColor kWindowGrey(192, 192, 192);

QFont labelFont(const QString& family, double pt) {
    QFont f(family);
    f.setPointSizeF(pt);
    f.setBold(true);
    return f;
}

}  // namespace

Form1::Form1(HostLibrary& library, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_library(library),
      m_desktopPlaces(desktopPlacesWindows()) {
    setObjectName(QStringLiteral("Form1"));
    // Where the window's shape only limits where the mouse reaches it (Wayland), the cut
    // corners are left unpainted on a translucent window: the shape shows as on X11.
    if (m_desktopPlaces)
        setAttribute(Qt::WA_TranslucentBackground);
    installWindowFaces();
    registerDigitFaces();
    chimei::installFontSubstitutes();
    setFixedSize(px(PanelWidth), px(PanelHeight));

    // What the panel's layout keeps for its fare cells; everything else takes the defaults.
    DegitPropertyStore cellStore;
    cellStore.write(QStringLiteral("DegitStyle"), 2);
    cellStore.write(QStringLiteral("Keta"), 4);
    cellStore.write(QStringLiteral("UserSet"), true);

    for (int k = 0; k <= MaxPanelCells; ++k) {
        const int r = (k - 1) / CellsPerRow, c = (k - 1) % CellsPerRow;
        auto* cell = new M_DegitEm(this);
        cell->setObjectName(QStringLiteral("Degit%1").arg(k));
        cell->ReadProperties(cellStore);
        auto* lbl = new QLabel(this);
        lbl->setObjectName(QStringLiteral("lblSeiriNum%1").arg(k));
        lbl->setAlignment(Qt::AlignCenter);
        lbl->setAttribute(Qt::WA_TranslucentBackground);
        m_labelFonts[k] = labelFont(QString::fromUtf16(kNumberFace), 12.75);
        lbl->setFont(m_labelFonts[k]);
        QPalette lp = lbl->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        lbl->setPalette(lp);
        lbl->installEventFilter(this);
        if (k == 0) {
            cell->setGeometry(px(CellX0), px(CellY[0]), px(1320), px(510));
            cell->hide();
            lbl->hide();
        } else {
            cell->setGeometry(px(CellX0 + CellPitch * c), px(rowY(CellY, r)), px(1320), px(510));
            lbl->setGeometry(px(LabelX0 + CellPitch * c), px(rowY(LabelY, r)), px(780), px(330));
            connect(cell, &DegitControl::DblClick, this, [this, k] { cellDoubleClicked(k); });
            if (k > m_cells) {
                cell->hide();
                lbl->hide();
            }
        }
        m_placed.append({cell, cell->geometry()});
        m_placed.append({lbl, lbl->geometry()});
        m_degit[k] = cell;
        m_labels[k] = lbl;
    }

    m_pageMark = new QLabel(this);
    m_pageMark->setObjectName(QStringLiteral("pageMark"));
    m_pageMark->setAlignment(Qt::AlignCenter);
    m_pageMark->setAttribute(Qt::WA_TranslucentBackground);
    m_pageMarkFont = labelFont(QString::fromUtf16(kNumberFace), 15);
    m_pageMark->setFont(m_pageMarkFont);
    QPalette mp = m_pageMark->palette();
    mp.setColor(QPalette::WindowText, Qt::white);
    m_pageMark->setPalette(mp);
    m_pageMark->installEventFilter(this);
    m_pageMark->setGeometry(kPageMarkAt);
    m_pageMark->hide();
    m_placed.append({m_pageMark, m_pageMark->geometry()});

    m_chimei = new ChimeiCtl_KX(this);
    m_chimei->setObjectName(QStringLiteral("ChimeiCtl"));
    m_chimei->readProperties({});
    m_chimei->setGeometry(unitRect(2085, 495, 5850, 585));
    m_placed.append({m_chimei, m_chimei->geometry()});

    const int timeX[2] = {5595, 5985};
    const int timeKeta[2] = {4, 2};
    for (int i = 0; i < 2; ++i) {
        m_time[i] = new M_DegitEm(this);
        m_time[i]->setObjectName(QStringLiteral("TimeDegit%1").arg(i));
        DegitPropertyStore timeStore;
        timeStore.write(QStringLiteral("Keta"), timeKeta[i]);
        m_time[i]->ReadProperties(timeStore);
        m_time[i]->setGeometry(unitRect(timeX[i], 30, 345, 330));
        m_time[i]->hide();
        m_placed.append({m_time[i], m_time[i]->geometry()});
    }
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &Form1::clockTick);
    createActions();
    whenScreensChange(this, [this] { keepOnScreen(); });
}

Form1::~Form1() = default;

void Form1::clockTick() {
    const QTime now = QTime::currentTime();
    m_time[0]->setValue(Value(now.hour()));
    m_time[1]->setValue(Value(now.minute()));
}

void Form1::setCellCount(int cells) {
    const int n = qBound(StandardCells, rowsOf(cells) * CellsPerRow, MaxPanelCells);
    if (n == m_cells)
        return;
    const int old = m_cells;
    m_cells = n;
    for (int k = old + 1; k <= n; ++k)
        bringIn(k);
    // A cell that goes keeps its digit settings for when it comes back.
    for (int k = n + 1; k <= old; ++k) {
        m_digitsKept[size_t(k)] = true;
        m_degit[k]->hide();
        m_labels[k]->hide();
    }
    if (n > old && m_numbering)
        SeirikenNumSet(m_numbering->style, m_numbering->pad, m_numbering->firstTicket);
    if (m_fullScreen) {
        m_scale = fullScreenScale(size(), n);
    } else {
        setFixedSize(windowSizeAt(m_zoom));
        if (m_rounded)
            setMask(roundShape());
    }
    layoutPanel();
    update();
}

void Form1::bringIn(int k) {
    M_DegitEm* cell = m_degit[k];
    const M_DegitEm* first = m_degit[1];
    if (!m_digitsKept[k]) {
        cell->setZeroMode(first->ZeroMode());
        cell->setShift(first->Shift());
        cell->setFillZero(first->FillZero());
    }
    m_digitsKept[k] = false;
    cell->setBackColor(first->BackColor());
    cell->setBaseForeColor(first->BaseForeColor());
    cell->setDegitForeColor(first->DegitForeColor());
    cell->setValue(Value(0));
    cell->show();
    QLabel* lbl = m_labels[k];
    QPalette p = lbl->palette();
    p.setColor(QPalette::WindowText, m_labels[1]->palette().color(QPalette::WindowText));
    lbl->setPalette(p);
    lbl->setVisible(m_labelsOn);
}

DegitCellInfo Form1::digitsOf(int k) const {
    // A hidden cell that never had settings of its own has the defaults: it takes cell 1's
    // when it comes, and a standard panel keeps nothing for it.
    if (k > m_cells && !m_digitsKept[k])
        return {};
    const M_DegitEm* d = m_degit[k];
    return {d->Shift(), d->ZeroMode(), d->FillZero()};
}

void Form1::setPageMark(const QString& text) {
    m_pageMark->setText(text);
    m_pageMark->setVisible(!text.isEmpty());
}

void Form1::SeirikenNumSet(int style, int pad, int firstTicket) {
    m_numbering = Numbering{style, pad, firstTicket};
    const SeirikenLabels l = seirikenLabels(style, pad != 0, firstTicket, m_cells);
    if (l.label1Face == LabelFace::Gothic)
        setLabelFont(1, labelFont(QString::fromUtf16(kPGothicFace), m_labelFonts[1].pointSizeF()));
    else if (l.label1Face == LabelFace::Number)
        setLabelFont(1, labelFont(QString::fromUtf16(kNumberFace), m_labelFonts[1].pointSizeF()));
    for (int k = 1; k <= m_cells; ++k)
        if (l.texts[k - 1])
            m_labels[k]->setText(*l.texts[k - 1]);
    QFont f = m_labelFonts[1];
    f.setPointSizeF(13);
    setLabelFont(1, f);
}

void Form1::setLabelFont(int k, const QFont& font) {
    m_labelFonts[k] = font;
    QFont shown = font;
    shown.setPointSizeF(font.pointSizeF() * m_scale);
    m_labels[k]->setFont(shown);
}

void Form1::setLabelsVisible(bool on) {
    m_labelsOn = on;
    for (int k = 1; k <= m_cells; ++k)
        m_labels[k]->setVisible(on);
}

void Form1::setLabelColor(qint32 color) {
    const QColor c = colorFromBgr(static_cast<quint32>(color));
    const auto paint = [&c](QLabel* lbl) {
        QPalette p = lbl->palette();
        p.setColor(QPalette::WindowText, c);
        lbl->setPalette(p);
    };
    for (int k = 1; k <= m_cells; ++k)
        paint(m_labels[k]);
    paint(m_pageMark);
}

void Form1::setPicture(const QImage& image) {
    m_picture = image;
    // The built-in picture is asked for only here, when a picture is set: the program's
    // start decodes it on another thread while the windows are built.
    m_pictureBuiltIn = !image.isNull() && image == builtInPanelImage();
    update();
}

QRegion Form1::roundShape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), 6 * m_scale, 6 * m_scale);
    return QRegion(path.toFillPolygon().toPolygon());
}

void Form1::applyRoundShape() {
    m_rounded = true;
    if (!m_fullScreen)
        setMask(roundShape());
    update();
}

void Form1::paintEvent(QPaintEvent*) {
    // The picture is drawn from the panel's top left at the panel's scale; a larger one is
    // cut at the edges, a smaller one leaves the window's grey around it.
    QPainter p(this);
    const QRect panel = panelRect();
    // The cut corners stay transparent where the shape does not cut the window (Wayland).
    if (m_desktopPlaces && m_rounded && !m_fullScreen)
        p.setClipRegion(roundShape());
    if (m_fullScreen)
        p.fillRect(rect(), Qt::black);
    p.fillRect(panel, kWindowGrey);
    if (m_picture.isNull())
        return;
    const qreal dpr = devicePixelRatioF();
    const qreal device = m_scale * dpr;
    const int rows = panelRows();
    if (m_pictureBuiltIn && (!qFuzzyCompare(device, 1.0) || rows != kPanelFaceRows)) {
        // The built-in face is drawn again for the device pixels, by the code that made
        // the image, so that its lines and letters stay sharp; a taller face has only the
        // drawing.
        if (m_faceFor != device || m_faceRows != rows) {
            m_face = panelFaceImage(device, rows);
            m_face.setDevicePixelRatio(dpr);
            m_faceFor = device;
            m_faceRows = rows;
        }
        p.drawImage(panel.topLeft(), m_face);
        return;
    }
    p.setClipRect(panel, Qt::IntersectClip);
    if (m_scale == 1.0)
        p.drawImage(panel.topLeft(), m_picture);
    else
        p.drawImage(QRectF(panel.topLeft(), QSizeF(m_picture.size()) * m_scale), m_picture);
}

qreal Form1::zoomStep(qreal zoom) {
    if (!std::isfinite(zoom))
        return MinZoom;
    return qBound(MinZoom, std::round(zoom * 2) / 2, MaxZoom);
}

QSize Form1::windowSizeAt(qreal zoom) const {
    return QSize(qRound(kPanelFaceWidth * zoom), qRound(panelFaceHeight(panelRows()) * zoom));
}

qreal Form1::largestZoomFitting(const QSize& area, int rows) {
    const QSize at1x(kPanelFaceWidth, panelFaceHeight(rows));
    for (qreal z = MaxZoom; z > MinZoom; z -= 0.5) {
        if (qRound(at1x.width() * z) <= area.width() && qRound(at1x.height() * z) <= area.height())
            return z;
    }
    return MinZoom;
}

qreal Form1::largestZoom() const {
    // A window that does not know its place knows its screen.
    const QScreen* s = m_desktopPlaces ? screen() : nullptr;
    const QRect area = s ? s->availableGeometry() : screenAreaAt(frameGeometry().center());
    return largestZoomFitting(area.size(), panelRows());
}

void Form1::setZoom(qreal zoom) {
    // The window never grows past its screen's available area.
    const qreal z = qMin(zoomStep(zoom), largestZoom());
    if (z == m_zoom) {
        updateActions();
        return;
    }
    m_zoom = z;
    if (!m_fullScreen) {
        m_scale = z;
        setFixedSize(windowSizeAt(z));
        layoutPanel();
        if (m_rounded)
            setMask(roundShape());
    }
    updateActions();
    update();
}

qreal Form1::fullScreenScale(const QSize& screen, int cells) {
    const int height = panelFaceHeight(rowsOf(qBound(StandardCells, cells, MaxPanelCells)));
    const qreal fit = qMin(qreal(screen.width()) / kPanelFaceWidth, qreal(screen.height()) / height);
    return qMax(0.5, std::floor(fit * 2) / 2);
}

void Form1::setPanelFullScreen(bool on) {
    if (on == m_fullScreen)
        return;
    m_placing = false;
    m_dragging = false;
    if (on) {
        m_normalPos = pos();
        m_fullScreen = true;
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        clearMask();
        showFullScreen();
        // The window manager may size the window later; resizeEvent lays it out again then.
        m_scale = fullScreenScale(size(), m_cells);
        layoutPanel();
    } else {
        m_fullScreen = false;
        showNormal();
        m_scale = m_zoom;
        m_origin = QPoint();
        setFixedSize(windowSizeAt(m_zoom));
        if (!m_desktopPlaces)
            move(m_normalPos);
        layoutPanel();
        if (m_rounded)
            setMask(roundShape());
    }
    updateActions();
    update();
    Q_EMIT fullScreenChanged(on);
}

QRect Form1::panelRect() const {
    const QSize at1x(kPanelFaceWidth, panelFaceHeight(panelRows()));
    return QRect(m_origin, QSize(qRound(at1x.width() * m_scale), qRound(at1x.height() * m_scale)));
}

QRect Form1::scaled(const QRect& at1x) const {
    // Edges are scaled, not sizes, so that controls that meet at 1× still meet.
    const int left = qRound(at1x.left() * m_scale);
    const int top = qRound(at1x.top() * m_scale);
    const int right = qRound((at1x.left() + at1x.width()) * m_scale);
    const int bottom = qRound((at1x.top() + at1x.height()) * m_scale);
    return QRect(m_origin + QPoint(left, top), QSize(right - left, bottom - top));
}

void Form1::layoutPanel() {
    if (m_fullScreen) {
        const QSize panel = panelRect().size();
        m_origin = QPoint((width() - panel.width()) / 2, (height() - panel.height()) / 2);
    }
    for (const Placed& p : m_placed) {
        const QRect r = scaled(p.at1x);
        if (p.widget == m_chimei)
            m_chimei->setFixedSize(r.size());
        p.widget->setGeometry(r);
    }
    // Every label, shown or not, so that one that comes has the size of the others.
    for (int k = 0; k <= MaxPanelCells; ++k)
        setLabelFont(k, m_labelFonts[k]);
    QFont mark = m_pageMarkFont;
    mark.setPointSizeF(m_pageMarkFont.pointSizeF() * m_scale);
    m_pageMark->setFont(mark);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_fullScreen)
        return;
    m_scale = fullScreenScale(size(), m_cells);
    layoutPanel();
    update();
}

QString Form1::savePanelImage(const QString& path) {
    const QImage image = grab().toImage();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        return writer.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

void Form1::createActions() {
    const auto make = [this](const QString& text, const QList<QKeySequence>& keys, auto slot) {
        auto* a = new QAction(text, this);
        a->setShortcuts(keys);
        // Also from the control panel, which usually has the focus; a held key acts once.
        a->setShortcutContext(Qt::ApplicationShortcut);
        a->setAutoRepeat(false);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    m_fullScreenAction = make(QStringLiteral("全画面表示"), {QKeySequence(Qt::Key_F11)},
                              [this] { setPanelFullScreen(!m_fullScreen); });
    m_fullScreenAction->setCheckable(true);
    m_zoomInAction = make(QStringLiteral("拡大"), {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                          [this] { zoomIn(); });
    m_zoomOutAction = make(QStringLiteral("縮小"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { zoomOut(); });
    m_zoomResetAction = make(QStringLiteral("等倍"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { setZoom(1.0); });
    m_leaveAction = make(QStringLiteral("全画面表示を終了"), {QKeySequence(Qt::Key_Escape)},
                         [this] { setPanelFullScreen(false); });
    m_recordAction = make(QStringLiteral("録画..."), {}, [this] { emit recordRequested(); });
    m_saveImageAction = make(QStringLiteral("画像を保存..."), {}, [this] { emit saveImageRequested(); });
    updateActions();
}

void Form1::updateActions() {
    m_fullScreenAction->setChecked(m_fullScreen);
    m_zoomInAction->setEnabled(!m_fullScreen && m_zoom < largestZoom());
    m_zoomOutAction->setEnabled(!m_fullScreen && m_zoom > MinZoom);
    m_zoomResetAction->setEnabled(!m_fullScreen && m_zoom != 1.0);
    m_leaveAction->setEnabled(m_fullScreen);
}

QList<QAction*> Form1::menuActions() const {
    return {m_fullScreenAction, m_zoomInAction, m_zoomOutAction, m_zoomResetAction};
}

void Form1::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(m_fullScreenAction);
    menu.addSeparator();
    menu.addAction(m_zoomInAction);
    menu.addAction(m_zoomOutAction);
    menu.addAction(m_zoomResetAction);
    menu.addSeparator();
    menu.addAction(m_recordAction);
    menu.addAction(m_saveImageAction);
    menu.exec(event->globalPos());
}

QPoint Form1::onScreen(const QPoint& where) const {
    return pullOntoScreens(QRect(where, frameGeometry().size()), screenAreas());
}

void Form1::keepOnScreen() {
    if (m_fullScreen || m_desktopPlaces)
        return;
    const QPoint at = onScreen(pos());
    if (m_placing)
        m_wanted = at;
    if (at != pos())
        move(at);
    updateActions();
}

void Form1::placeAt(const QPoint& topLeft) {
    if (m_desktopPlaces)
        m_keptPlace = topLeft;
    else
        move(topLeft);
}

void Form1::showAt(const QPoint& where) {
    if (m_desktopPlaces) {
        show();
        return;
    }
    m_wanted = onScreen(where);
    m_placing = true;
    move(m_wanted);
    show();
    // Only the window manager's first placement is corrected.
    QTimer::singleShot(4000, this, [this] { m_placing = false; });
}

void Form1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    updateActions();  // "拡大" as far as the screen it is now on allows
    if (m_placing && pos() != m_wanted) {
        m_placing = false;
        move(m_wanted);
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    event->ignore();
    Q_EMIT closeRequested();
}

void Form1::mousePressEvent(QMouseEvent* event) {
    m_placing = false;
    // Only a left press on the background itself moves the window, as a title bar would;
    // a full screen panel stays where it is.
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint()) || m_fullScreen)
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QWindow* w = windowHandle();
    if (w && w->startSystemMove()) {
        m_dragging = false;
        return;
    }
    // A window that cannot move itself is not followed either.
    if (m_desktopPlaces)
        return;
    // Without a window manager the system move is refused: follow the mouse ourselves.
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void Form1::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // A press on a label does not start a drag.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        qobject_cast<QLabel*>(watched))
        return true;
    return QWidget::eventFilter(watched, event);
}

void Form1::cellDoubleClicked(int k) {
    M_DegitEm* cell = m_degit[k];
    if (!cell->UserSet())
        return;
    Q_EMIT controlPanelEnabledRequested(false);
    const auto dialog = [this](QWidget* owner, qint16 keta, qint16& zero, qint16& shift, qint16& fill) {
        return m_library.Call_dlg100(owner, keta, zero, shift, fill);
    };
    if (cell->ShowSetDlg(dialog) == 1) {
        const qint16 zero = cell->ZeroMode(), shift = cell->Shift(), fill = cell->FillZero();
        for (int i = 1; i <= m_cells; ++i) {
            const Value kept = m_degit[i]->Value();
            m_degit[i]->setShift(shift);
            m_degit[i]->setFillZero(fill);
            m_degit[i]->setZeroMode(zero);
            m_degit[i]->setValue(kept);
        }
        // The hidden cells take these too when they come.
        m_digitsKept.fill(false);
    }
    Q_EMIT controlPanelEnabledRequested(true);
}

FormInfo Form1::GetFormInfo() const {
    // Where the desktop places the window, the place it was given goes back unchanged.
    const QPoint at = m_desktopPlaces ? m_keptPlace : m_fullScreen ? m_normalPos : pos();
    return {toUnits(at.x()), toUnits(at.y())};
}

void Form1::SetFormInfo(const FormInfo& info) {
    if (m_desktopPlaces) {
        m_keptPlace = QPoint(px(info.left), px(info.top));
        return;
    }
    // A place from another screen layout comes back on the screens there are now.
    const QPoint where = onScreen(QPoint(px(info.left), px(info.top)));
    if (m_fullScreen) {
        m_normalPos = where;  // taken up when full screen ends
        return;
    }
    m_wanted = where;  // while the first placement is watched, this is the place to keep
    move(where);
}
