#include "form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTime>
#include <QWindow>

#include "controls/digit/digitcell.h"
#include "controls/digit/digitfaces.h"
#include "controls/digit/digitrender.h"
#include "controls/stopname/chimeictl.h"
#include "controls/stopname/fontsubst.h"
#include "core/seiriken.h"
#include "faces.h"
#include "core/units.h"

namespace {

constexpr int CellX0 = 750, CellPitch = 1458;
constexpr int CellY[4] = {1860, 2745, 3630, 4500};
constexpr int LabelX0 = 1020;
constexpr int LabelY[4] = {1560, 2445, 3330, 4200};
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
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_library(library) {
    setObjectName(QStringLiteral("Form1"));
    installWindowFaces();
    registerDigitFaces();
    chimei::installFontSubstitutes();
    setFixedSize(px(9660), px(5265));

    // What the panel's layout keeps for its fare cells; everything else takes the defaults.
    DegitPropertyStore cellStore;
    cellStore.write(QStringLiteral("DegitStyle"), 2);
    cellStore.write(QStringLiteral("Keta"), 4);
    cellStore.write(QStringLiteral("UserSet"), true);

    for (int k = 0; k <= 24; ++k) {
        const int r = (k - 1) / 6, c = (k - 1) % 6;
        auto* cell = new M_DegitEm(this);
        cell->setObjectName(QStringLiteral("Degit%1").arg(k));
        cell->ReadProperties(cellStore);
        auto* lbl = new QLabel(this);
        lbl->setObjectName(QStringLiteral("lblSeiriNum%1").arg(k));
        lbl->setAlignment(Qt::AlignCenter);
        lbl->setAttribute(Qt::WA_TranslucentBackground);
        lbl->setFont(labelFont(QString::fromUtf16(kNumberFace), 12.75));
        QPalette lp = lbl->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        lbl->setPalette(lp);
        lbl->installEventFilter(this);
        if (k == 0) {
            cell->setGeometry(px(CellX0), px(CellY[0]), px(1320), px(510));
            cell->hide();
            lbl->hide();
        } else {
            cell->setGeometry(px(CellX0 + CellPitch * c), px(CellY[r]), px(1320), px(510));
            lbl->setGeometry(px(LabelX0 + CellPitch * c), px(LabelY[r]), px(780), px(330));
            connect(cell, &DegitControl::DblClick, this, [this, k] { cellDoubleClicked(k); });
        }
        m_degit[k] = cell;
        m_labels[k] = lbl;
    }

    m_chimei = new ChimeiCtl_KX(this);
    m_chimei->setObjectName(QStringLiteral("ChimeiCtl"));
    m_chimei->readProperties({});
    m_chimei->setGeometry(unitRect(2085, 495, 5850, 585));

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
    }
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &Form1::clockTick);
}

Form1::~Form1() = default;

void Form1::clockTick() {
    const QTime now = QTime::currentTime();
    m_time[0]->setValue(Value(now.hour()));
    m_time[1]->setValue(Value(now.minute()));
}

void Form1::SeirikenNumSet(int style, int pad) {
    const SeirikenLabels l = seirikenLabels(style, pad != 0);
    if (l.label1Face == LabelFace::Gothic)
        m_labels[1]->setFont(labelFont(QString::fromUtf16(kPGothicFace), m_labels[1]->font().pointSizeF()));
    else if (l.label1Face == LabelFace::Number)
        m_labels[1]->setFont(labelFont(QString::fromUtf16(kNumberFace), m_labels[1]->font().pointSizeF()));
    for (int k = 1; k <= 24; ++k)
        if (l.texts[k - 1])
            m_labels[k]->setText(*l.texts[k - 1]);
    QFont f = m_labels[1]->font();
    f.setPointSizeF(13);
    m_labels[1]->setFont(f);
}

void Form1::setLabelsVisible(bool on) {
    for (int k = 1; k <= 24; ++k)
        m_labels[k]->setVisible(on);
}

void Form1::setLabelColor(qint32 color) {
    for (int k = 1; k <= 24; ++k) {
        QPalette p = m_labels[k]->palette();
        p.setColor(QPalette::WindowText, colorFromBgr(static_cast<quint32>(color)));
        m_labels[k]->setPalette(p);
    }
}

void Form1::setPicture(const QImage& image) {
    m_picture = image;
    update();
}

QRegion Form1::roundShape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), 6, 6);
    return QRegion(path.toFillPolygon().toPolygon());
}

void Form1::applyRoundShape() {
    setMask(roundShape());
    update();
}

void Form1::paintEvent(QPaintEvent*) {
    // The picture is drawn unscaled from the top left; a larger one is cut at the edges,
    // a smaller one leaves the window's grey around it.
    QPainter p(this);
    p.fillRect(rect(), kWindowGrey);
    if (!m_picture.isNull())
        p.drawImage(0, 0, m_picture);
}

void Form1::showAt(const QPoint& where) {
    m_wanted = where;
    m_placing = true;
    move(where);
    show();
    // Only the window manager's first placement is corrected.
    QTimer::singleShot(4000, this, [this] { m_placing = false; });
}

void Form1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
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
    // Only a left press on the background itself moves the window, as a title bar would.
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint()))
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QWindow* w = windowHandle();
    if (w && w->startSystemMove()) {
        m_dragging = false;
        return;
    }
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
        for (int i = 1; i <= 24; ++i) {
            const Value kept = m_degit[i]->Value();
            m_degit[i]->setShift(shift);
            m_degit[i]->setFillZero(fill);
            m_degit[i]->setZeroMode(zero);
            m_degit[i]->setValue(kept);
        }
    }
    Q_EMIT controlPanelEnabledRequested(true);
}

FormInfo Form1::GetFormInfo() const { return {toUnits(x()), toUnits(y())}; }

void Form1::SetFormInfo(const FormInfo& info) {
    const QPoint where(px(info.left), px(info.top));
    m_wanted = where;  // while the first placement is watched, this is the place to keep
    move(where);
}

void Form1::setCellValue(int cell, const Value& value) {
    if (cell >= 1 && cell <= 24)
        m_degit[cell]->setValue(value);
}

qint16 Form1::tsugiwaMode() const { return static_cast<qint16>(m_chimei->TsugiwaMode()); }
void Form1::setTsugiwaMode(qint16 mode) { m_chimei->setTsugiwaMode(mode); }
void Form1::setChimei(const QString& text) { m_chimei->SetChimei(text); }
void Form1::processEvents() { QCoreApplication::processEvents(); }

void Form1::resetCells(bool lampTest) {
    for (int i = 1; i <= 24; ++i)
        m_degit[i]->ResetDegit(lampTest);
}

void Form1::setCellsZero() {
    for (int i = 1; i <= 24; ++i)
        m_degit[i]->setValue(Value(0));
}

void Form1::stopClock() {
    m_clock.stop();
    m_time[0]->setValue(Value(QString()));
    m_time[1]->setValue(Value(QString()));
}

void Form1::restartClockIfVisible() {
    if (!m_time[0]->isHidden() || !m_time[1]->isHidden())
        m_clock.start();
}
