// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fare panel: a borderless, round-cornered picture of the display with its fare cells
// (24, or 30, 36 or 48 on a taller panel, in rows of six), their ticket-number labels, the
// page mark, the stop-name line and two (hidden) clock cells.
//
// The panel can be zoomed (1× to 4× by halves) and shown full screen; its right-click menu
// and keys do both. Every control is laid out at the scale and draws itself sharp at it,
// and so does the built-in panel face.

#include <QFont>
#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>

#include "core/host.h"
#include "core/panelport.h"
#include "core/settingsrecord.h"
#include "core/ticketlayout.h"

class QAction;
class QLabel;
class M_DegitEm;
class ChimeiCtl_KX;

class Form1 : public QWidget {
    Q_OBJECT
public:
    // The digit settings dialog comes from the host library.
    explicit Form1(HostLibrary& library, QWidget* parent = nullptr);
    ~Form1() override;

    // The port the core drives the panel through.
    PanelPort& port() { return m_port; }

    // The fare cells shown, numbered 1..cellCount(): 24 at the start. setCellCount lays out
    // 24, 30, 36 or 48 (any other count is taken into 24..48 and up to whole rows of six):
    // the rows below the fourth continue the standard grid, and the window's height follows
    // at the zoom (or the full screen factor), keeping its top left and width. A cell that
    // comes takes cell 1's digit settings (unless it has its own from the port or from when
    // it was shown before)
    // and colours and the value 0, its label cell 1's label colour and the last label texts'
    // style; cells beyond the count are hidden, and nothing writes to them.
    int cellCount() const { return m_cells; }
    void setCellCount(int cells);

    // Controls, numbered as on the panel 1..MaxPanelCells (index 0 of the cells and labels
    // is hidden).
    M_DegitEm* Degit(int i) const { return m_degit[i]; }
    QLabel* lblSeiriNum(int i) const { return m_labels[i]; }
    ChimeiCtl_KX* ChimeiCtl() const { return m_chimei; }
    M_DegitEm* TimeDegit(int i) const { return m_time[i]; }
    QTimer& clockTimer() { return m_clock; }
    // imgRes(0..2): the picture holders of the backlight modes OFF, ON1, ON2 (the built-in
    // face in each unless the user chooses pictures of their own).
    QImage& imgRes(int i) { return m_imgRes[i]; }

    // The ticket-number label texts in a numbering style (0..11), padded when pad != 0.
    void SeirikenNumSet(int style, int pad, int firstTicket = 1);
    void setLabelsVisible(bool on);

    // The page mark ("1/2"): which page of tickets the labels show, right of the stop-name
    // line in the labels' colour; hidden while its text is empty.
    void setPageMark(const QString& text);
    QLabel* pageMark() const { return m_pageMark; }

    // The rounded window shape over the client area (12 × 12 corner ellipse at 1×, scaled
    // with the zoom); none while full screen.
    void applyRoundShape();
    QRegion roundShape() const;

    FormInfo GetFormInfo() const;
    void SetFormInfo(const FormInfo& info);

    // The digit settings of cell k for all cells, as a double-click on cell k runs them.
    void cellDoubleClicked(int k);

    // The panel picture (imgRes holds the three backlight modes' built-in pictures) and
    // the ticket-number labels' colour (0x00BBGGRR).
    void setPicture(const QImage& image);
    QImage picture() const { return m_picture; }
    void setLabelColor(qint32 bgr);

    // Moves the window's top left to a place; where the desktop places the window itself
    // (desktopPlacesWindows), only keeps the place for the settings.
    void placeAt(const QPoint& topLeft);
    // Shows the window at a place, putting it back there if the window manager places it
    // elsewhere when it first maps it; where the desktop places the window, only shows it.
    void showAt(const QPoint& where);
    // The window pulled back onto the screens (pullOntoScreens), as when a screen goes.
    void keepOnScreen();

    // Whether the last left-button press moved the window by itself (no window manager).
    bool movingByHand() const { return m_dragging; }

    // Zoom of the window: 1 to 4 by halves; any other value is taken to the nearest step
    // in that range (zoomStep). The window keeps its top left corner.
    static constexpr qreal MinZoom = 1.0, MaxZoom = 4.0;
    static qreal zoomStep(qreal zoom);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    // The largest step at which a panel of `rows` rows fits an area (at least MinZoom),
    // and that step for the available area of the screen the window is on: setZoom and
    // "拡大" stop there.
    static qreal largestZoomFitting(const QSize& area, int rows);
    qreal largestZoom() const;
    void zoomIn() { setZoom(m_zoom + 0.5); }
    void zoomOut() { setZoom(m_zoom - 0.5); }

    // Full screen: the panel on its screen at the largest whole or half factor that fits
    // (fullScreenScale, for a panel of `cells` cells), centred on black. Leaving it restores
    // the window's place and zoom; the settings keep the place the window had before.
    static qreal fullScreenScale(const QSize& screen, int cells = StandardCells);
    bool isPanelFullScreen() const { return m_fullScreen; }
    void setPanelFullScreen(bool on);

    // The scale the panel is drawn at now (the zoom, or the full screen factor), and the
    // rectangle it takes in the window.
    qreal panelScale() const { return m_scale; }
    QRect panelRect() const;

    // The panel menu's actions, with their keys working in every window of the program:
    // "全画面表示" F11, "拡大" Ctrl++, "縮小" Ctrl+-, "等倍" Ctrl+0, and Esc leaving full screen.
    QList<QAction*> menuActions() const;
    QAction* fullScreenAction() const { return m_fullScreenAction; }
    QAction* zoomInAction() const { return m_zoomInAction; }
    QAction* zoomOutAction() const { return m_zoomOutAction; }
    QAction* zoomResetAction() const { return m_zoomResetAction; }
    QAction* leaveFullScreenAction() const { return m_leaveAction; }
    // "画像を保存...": asks for saveImageRequested; the menu's last entry.
    QAction* saveImageAction() const { return m_saveImageAction; }
    // "録画...": asks for recordRequested.
    QAction* recordAction() const { return m_recordAction; }
    // The panel as it is now, at its scale, written as a PNG file in one step (a failure
    // leaves an existing file whole); the cause of a failure, or an empty text.
    QString savePanelImage(const QString& path);

Q_SIGNALS:
    // The control panel is to be disabled (false) and enabled again around the digit
    // settings dialog.
    void controlPanelEnabledRequested(bool enabled);
    // Only the control panel ends the program: closing the panel asks it instead.
    void closeRequested();
    // Full screen began or ended; the control panel is to be kept in front of the panel.
    void fullScreenChanged(bool on);
    // "画像を保存..." was chosen: where to save the panel is to be asked.
    void saveImageRequested();
    // "録画..." was chosen: the recording window is to be shown.
    void recordRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void clockTick();
    void createActions();
    void updateActions();
    // Places every control at the current scale and origin.
    void layoutPanel();
    QRect scaled(const QRect& at1x) const;
    QSize windowSizeAt(qreal zoom) const;
    QPoint onScreen(const QPoint& where) const;  // the window's top left at `where`, pulled on
    int panelRows() const { return m_cells / CellsPerRow; }
    void setLabelFont(int k, const QFont& font);
    // A cell and its label taken onto the panel as it comes.
    void bringIn(int k);
    // A cell's digit settings as the port reads them: a hidden cell's own when it has them
    // (set by the port, or kept from when it was shown), else the defaults; such a cell
    // takes cell 1's when it comes.
    DegitCellInfo digitsOf(int k) const;

    HostLibrary& m_library;
    // The desktop places the window (Wayland): the place given is kept for the settings.
    const bool m_desktopPlaces;
    QPoint m_keptPlace;
    int m_cells = StandardCells;
    std::array<M_DegitEm*, MaxPanelCells + 1> m_degit{};
    std::array<QLabel*, MaxPanelCells + 1> m_labels{};
    // The hidden cells with digit settings of their own (the settings file's, or theirs
    // from when they were shown): they keep them when they come.
    std::array<bool, MaxPanelCells + 1> m_digitsKept{};
    bool m_labelsOn = true;
    // The last label texts' style, pad and first ticket, written again for labels that come.
    struct Numbering {
        int style, pad, firstTicket;
    };
    std::optional<Numbering> m_numbering;
    QLabel* m_pageMark = nullptr;
    QFont m_pageMarkFont;
    ChimeiCtl_KX* m_chimei = nullptr;
    std::array<M_DegitEm*, 2> m_time{};
    QTimer m_clock;
    std::array<QImage, 3> m_imgRes;  // imgRes: one picture holder per backlight mode
    QImage m_picture;
    bool m_dragging = false;
    bool m_placing = false;
    QPoint m_wanted;
    QPoint m_dragOffset;

    // Each control's place at 1× (in pixels) and the label fonts at 1×.
    struct Placed {
        QWidget* widget;
        QRect at1x;
    };
    QList<Placed> m_placed;
    std::array<QFont, MaxPanelCells + 1> m_labelFonts;
    // Whether the picture is the built-in image rather than a user's: the built-in face is
    // drawn afresh at scales other than 1× and for a taller panel (m_face, made for m_faceFor
    // device pixels per pixel and m_faceRows rows).
    bool m_pictureBuiltIn = false;
    QImage m_face;
    qreal m_faceFor = 0;
    int m_faceRows = 0;

    qreal m_zoom = 1.0;
    qreal m_scale = 1.0;
    QPoint m_origin;
    bool m_fullScreen = false;
    bool m_rounded = false;
    QPoint m_normalPos;
    QAction* m_fullScreenAction = nullptr;
    QAction* m_zoomInAction = nullptr;
    QAction* m_zoomOutAction = nullptr;
    QAction* m_zoomResetAction = nullptr;
    QAction* m_saveImageAction = nullptr;
    QAction* m_recordAction = nullptr;
    QAction* m_leaveAction = nullptr;

    // What the core asks of the panel, on the panel's controls (form1port.cpp).
    class Port final : public PanelPort {
    public:
        explicit Port(Form1& panel) : f(panel) {}
        int cellCount() const override { return f.m_cells; }
        void setCellValue(int cell, const Value& value) override;
        void resetCells(bool lampTest) override;
        void setCellsZero() override;
        DegitCellInfo cellDigits(int cell) const override;
        void setCellDigits(int cell, const DegitCellInfo& digits) override;
        void setDigitColors(const CellColors& colors) override;
        void stopClock() override;
        void restartClockIfVisible() override;
        void setLabelsVisible(bool on) override { f.setLabelsVisible(on); }
        void SeirikenNumSet(int style, int pad, int firstTicket) override { f.SeirikenNumSet(style, pad, firstTicket); }
        void setCellCount(int cells) override;
        void setPageMark(const QString& text) override;
        void setLabelColor(qint32 bgr) override { f.setLabelColor(bgr); }
        qint16 tsugiwaMode() const override;
        void setTsugiwaMode(qint16 mode) override;
        void setChimei(const QString& text) override;
        void setChimeiAlternating(const QString& text, const QString& alternate, int stillMs) override;
        void setLineLook(const LineLook& look) override;
        void setScroll(int speed, int waitMs) override;
        void useBuiltInPictures() override;
        void showHolderPicture(int mode) override;
        int showPictureFile(const QString& path) override;
        void processEvents() override;
        void prepareWindow() override;
        void moveTo(const QPoint& topLeft) override { f.placeAt(topLeft); }
        void applyRoundShape() override { f.applyRoundShape(); }
        void repaintNow() override { f.repaint(); }
        void showAtPlace() override { f.showAt(f.pos()); }
        void setWindowEnabled(bool on) override { f.setEnabled(on); }
        FormInfo GetFormInfo() const override { return f.GetFormInfo(); }
        void SetFormInfo(const FormInfo& info) override { f.SetFormInfo(info); }
        qreal zoom() const override { return f.zoom(); }
        void setZoom(qreal zoom) override { f.setZoom(zoom); }

    private:
        Form1& f;
    };
    Port m_port{*this};
};
