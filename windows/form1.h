#pragma once
// The fare panel: a borderless, round-cornered picture of the display with 24 fare cells,
// their ticket-number labels, the stop-name line and two (hidden) clock cells.

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>

#include "core/host.h"
#include "core/routecontrol.h"
#include "core/settingsrecord.h"
#include "settings/backlight.h"

class QLabel;
class M_DegitEm;
class ChimeiCtl_KX;

class Form1 : public QWidget, public RoutePanel, public BacklightPanel {
    Q_OBJECT
public:
    // The digit settings dialog comes from the host library.
    explicit Form1(HostLibrary& library, QWidget* parent = nullptr);
    ~Form1() override;

    // Controls, numbered as on the panel (index 0 of the cells and labels is hidden).
    M_DegitEm* Degit(int i) const { return m_degit[i]; }
    QLabel* lblSeiriNum(int i) const { return m_labels[i]; }
    ChimeiCtl_KX* ChimeiCtl() const { return m_chimei; }
    M_DegitEm* TimeDegit(int i) const { return m_time[i]; }
    QTimer& clockTimer() { return m_clock; }
    QImage& imgRes(int i) { return m_imgRes[i]; }

    // The ticket-number label texts in a numbering style (0..11), padded when pad != 0.
    void SeirikenNumSet(int style, int pad);
    void setLabelsVisible(bool on);

    // The rounded window shape over the client area (12 × 12 corner ellipse).
    void applyRoundShape();
    QRegion roundShape() const;

    FormInfo GetFormInfo() const;
    void SetFormInfo(const FormInfo& info);

    // The digit settings of cell k for all cells, as a double-click on cell k runs them.
    void cellDoubleClicked(int k);

    // BacklightPanel
    void setPicture(const QImage& image) override;
    QImage holderImage(int mode) const override { return m_imgRes[mode]; }
    void setLabelColor(qint32 bgr) override;
    QImage picture() const { return m_picture; }

    // RoutePanel
    void setCellValue(int cell, const Value& value) override;
    qint16 tsugiwaMode() const override;
    void setTsugiwaMode(qint16 mode) override;
    void setChimei(const QString& text) override;
    void processEvents() override;
    void resetCells(bool lampTest) override;
    void setCellsZero() override;
    void stopClock() override;
    void restartClockIfVisible() override;

    // Shows the window at a place, putting it back there if the window manager places it
    // elsewhere when it first maps it.
    void showAt(const QPoint& where);

    // Whether the last left-button press moved the window by itself (no window manager).
    bool movingByHand() const { return m_dragging; }

Q_SIGNALS:
    // The control panel is to be disabled (false) and enabled again around the digit
    // settings dialog.
    void controlPanelEnabledRequested(bool enabled);
    // Only the control panel ends the program: closing the panel asks it instead.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void clockTick();

    HostLibrary& m_library;
    std::array<M_DegitEm*, 25> m_degit{};
    std::array<QLabel*, 25> m_labels{};
    ChimeiCtl_KX* m_chimei = nullptr;
    std::array<M_DegitEm*, 2> m_time{};
    QTimer m_clock;
    std::array<QImage, 3> m_imgRes;
    QImage m_picture;
    bool m_dragging = false;
    bool m_placing = false;
    QPoint m_wanted;
    QPoint m_dragOffset;
};
