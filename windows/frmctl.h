// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The control panel (集中操作盤): route and section entry by digit lists or keypad,
// "リセット", stepping, display clear, backlight, scroll sliders, late-night fare, the
// announcement group, the buttons for the options and the version box, and the ticket
// preview.

#include <QImage>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "core/consoleport.h"
#include "core/heldkeys.h"
#include "ticket/plugins.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QShortcut;
class QSlider;
class QSpinBox;
class QTimer;
class Reporter;

class frmCtl : public QWidget {
    Q_OBJECT
public:
    // The quit question goes to the reporter; the ticket plugins draw the preview. The
    // console belongs to the fare panel's window (no task bar entry of its own), and its
    // load step gives the panel its title.
    frmCtl(Reporter& reporter, TicketPlugins& plugins, QWidget* farePanel = nullptr, QWidget* parent = nullptr);
    ~frmCtl() override;

    // The port the core drives the console through.
    ConsolePort& port() { return m_port; }

    // Load: the fare panel's title and the keypad shapes (speech is prepared next).
    void Form_Load(QWidget* farePanel);

    // The announcement frame grpM_Tape: its four buttons, its caption, its tooltip (why
    // the last load failed).
    QGroupBox* announcementGroup() const { return m_grpM_Tape; }

    // The ticket preview picSeirikenPrev keeps its image between repaints; the plugin
    // draws into that image whether or not the preview area is seen. Its menu item
    // "コピー(&C)" puts the image onto the clipboard.
    void copyPreview();
    int companyIndex() const;  // chosen entry of the company list, -1 for none

    // The input frame last sent behind (0 digit lists, 1 keypad), as the settings keep it.
    int InputMode() const { return m_inputMode; }
    // A double-click on the background of input frame f: it goes behind the other.
    void inputFrameDoubleClicked(int f);
    QFrame* inputFrame(int f) const { return m_frames[f]; }
    bool keypadInFront() const;

    int backlightMode() const;  // 0 OFF, 1 ON1, 2 ON2
    int scrollSpeed() const;
    int scrollWait() const;
    void setScrollSpeed(int v);
    void setScrollWait(int v);
    QString scrollSpeedText() const;
    QString scrollWaitText() const;

    // Puts the window's frame at the bottom right corner of the area, and again once the
    // window manager has framed it (the frame's size is known only then).
    void placeAtBottomRight(const QRect& area);
    // Puts the window's frame at a place, and again once the window manager has framed it.
    void placeFrameAt(const QPoint& topLeft);
    // The frame's place; where the desktop places the window itself (desktopPlacesWindows),
    // the place last given, as the settings keep it.
    QPoint place() const { return m_desktopPlaces ? m_keptPlace : pos(); }
    // The window pulled back onto the screens (pullOntoScreens), as when a screen goes.
    void keepOnScreen();

    // The controls take the state's values, reporting none of them back.
    void showState(const ConsoleState& state);

    // The "運行" page of the ">>" area, in place of the ticket preview while its button is
    // down: play/pause, the speeds, the trip's clock, "まもなく" with its seconds, the fixed
    // interval and a note on how the route drives. showDrive reports nothing back.
    void showDrive(const DriveView& view);
    void showDrivePage(bool on);
    QPushButton* drivePageButton() const { return m_drivePageButton; }
    QWidget* drivePage() const { return m_drivePage; }
    QPushButton* drivePlayButton() const { return m_drivePlay; }
    std::array<QPushButton*, 5> driveSpeedButtons() const { return m_driveSpeed; }
    QLabel* driveClock() const { return m_driveClock; }
    QCheckBox* driveSoonBox() const { return m_driveSoon; }
    QSpinBox* driveSoonSeconds() const { return m_driveSoonSeconds; }
    QSpinBox* driveInterval() const { return m_driveInterval; }
    QLabel* driveNote() const { return m_driveNote; }

    // Widgets, for tests and the start sequence.
    QPushButton* resetButton(int mode) const { return m_reset[mode]; }
    QPushButton* stepButton(int dir) const { return m_step[dir]; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* keypadKey(int i) const { return m_keys[i]; }
    QListWidget* routeList(int i) const { return m_routeLists[i]; }
    QListWidget* sectionList(int i) const { return m_sectionLists[i]; }
    QLabel* routeDisplay() const { return m_routeDisplay; }
    QLabel* sectionDisplay() const { return m_sectionDisplay; }
    QFrame* sliderFrame() const { return m_sliderFrame; }
    QCheckBox* lateNightBox() const { return m_lateNight; }
    QPushButton* previewToggle() const { return m_previewToggle; }
    QPushButton* settingsButton() const { return m_settings; }
    QPushButton* versionButton() const { return m_version; }
    QWidget* previewPicture() const { return m_previewPicture; }
    const QImage& previewImage() const { return m_previewImage; }
    QComboBox* companyList() const { return m_companyList; }
    QMenu* previewMenu() const { return m_previewMenu; }
    std::array<QPushButton*, 3> backlightButtons() const { return m_backlight; }
    std::array<QPushButton*, 4> tapeButtons() const { return m_tape; }
    const std::array<QRegion, 12>& keyShapes() const { return m_keyShapes; }

Q_SIGNALS:
    void resetClicked(int mode);          // the two "リセット"
    void stepClicked(int direction);      // "データ戻し" 0, "データ送り" 1
    void clearToggled(bool pressed);      // "表示消去"
    void keypadClicked(int key);          // 0..9, 10 "系統", 11 "区間"
    void routeListClicked();
    void sectionListClicked();
    void routeListChanged(int list, int row);    // the entry chosen in a route digit list, -1 none
    void sectionListChanged(int list, int row);
    void scrollChanged(int speed, int wait);     // both slider values, after either changed
    void backlightClicked(int mode);      // 0 OFF, 1 ON1, 2 ON2
    void tapeNextClicked();               // "送り"
    void tapeBackClicked();               // "戻し"
    void tapeStopClicked();               // "■"
    void tapeAdjustClicked();             // "調整"
    void previewToggled(bool open);       // ">>"
    void lateNightToggled(bool on);       // "深夜料金"
    void inputModeChanged(int mode);      // an input frame sent behind by a double-click
    void companyChanged(int index);       // the preview's company list, -1 none
    void drivePlayToggled(bool play);     // "▶ 運行" / "❚❚ 一時停止"
    void driveSpeedChosen(int index);     // 0..4: ×1, ×2, ×5, ×10, ×60
    void driveSoonChanged(bool on, int seconds);
    void driveIntervalChanged(int seconds);
    void optionsRequested();              // "設定..."
    void versionRequested();              // "ﾊﾞｰｼﾞｮﾝ"
    void quitStarted();                   // quit confirmed: before the keypad shapes go
    void quitting();                      // after them: sound, speech, settings file

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildListFrame();
    void buildKeypadFrame();
    void buildRightSide();  // one group after the other:
    void buildStepButtons();        // "表示消去", "データ戻し", "データ送り"
    void buildAnnouncementGroup();  // grpM_Tape
    void buildBacklight();
    void buildSliderFrame();        // sliders and "深夜料金"
    void buildDialogButtons();      // "設定...", "ﾊﾞｰｼﾞｮﾝ"
    void buildPreview();            // ">>" and the ticket preview area
    void buildDrivePage();          // the "運行" page of that area
    void sliderChanged(int which);
    // The preview picture's size, in pixels, with the company list placed under it.
    void setPreviewSize(int width, int height);
    void applyPreviewWidth();
    void placeCompanyList();
    void applyUsable();

    Reporter& m_reporter;
    TicketPlugins& m_plugins;
    QWidget* m_farePanel = nullptr;
    bool m_showingState = false;  // showState is setting the controls: nothing is reported
    int m_inputMode = 0;
    bool m_busy = false;
    // The usable state each control was given, shown while not busy.
    bool m_wantSteps = false, m_wantClear = false, m_wantInput = true, m_wantSliders = true;
    bool m_wantGroup = false, m_wantTapeButtons = false;
    bool m_quitting = false;
    // The desktop places the window (Wayland): the place given is kept for the settings.
    const bool m_desktopPlaces;
    QPoint m_keptPlace;
    QRect m_anchorArea;  // while valid, the frame is kept at its bottom right corner
    std::optional<QPoint> m_wantedTopLeft;  // while set, the frame is kept there
    QTimer* m_placePoll = nullptr;
    void keepAnchor();
    void keepPlaceForAWhile();

    std::vector<QShortcut*> m_shortcuts;  // the keyboard's keys, resting while the company list is open
    HeldKeys m_heldKeys;                  // a shortcut acts on the press that starts a hold only
    QObject* m_keyWatch = nullptr;        // feeds the console's key events to m_heldKeys
    std::array<QFrame*, 2> m_frames{};  // input frames: 0 digit lists, 1 keypad
    std::array<QListWidget*, 5> m_routeLists{};  // 系統 digit lists, left to right
    std::array<QListWidget*, 3> m_sectionLists{};  // 区間 digit lists
    std::array<QPushButton*, 2> m_reset{};  // "リセット" of each input frame
    std::array<QPushButton*, 12> m_keys{};  // keypad: digits 0..9, 10 "系統", 11 "区間"
    std::array<QRegion, 12> m_keyShapes;
    QLabel* m_routeDisplay = nullptr;
    QLabel* m_sectionDisplay = nullptr;
    QPushButton* m_clear = nullptr;  // "表示消去"
    std::array<QPushButton*, 2> m_step{};  // "データ戻し", "データ送り"
    QGroupBox* m_grpM_Tape = nullptr;  // the announcement group (grpM_Tape)
    std::array<QPushButton*, 4> m_tape{};  // 戻し, 送り, ■, 調整
    std::array<QPushButton*, 3> m_backlight{};  // "OFF", "ON1", "ON2"
    QFrame* m_sliderFrame = nullptr;
    std::array<QSlider*, 2> m_sliders{};  // "ｽｸﾛｰﾙ速度", "ｽｸﾛｰﾙ間隔"
    std::array<QLabel*, 2> m_sliderValues{};
    QCheckBox* m_lateNight = nullptr;
    QPushButton* m_settings = nullptr;
    QPushButton* m_version = nullptr;
    QPushButton* m_previewToggle = nullptr;  // ">>" / "<<"
    QWidget* m_previewArea = nullptr;
    QWidget* m_previewPicture = nullptr;  // picSeirikenPrev
    QImage m_previewImage;
    QComboBox* m_companyList = nullptr;
    QMenu* m_previewMenu = nullptr;
    QLabel* m_previewHeading = nullptr;
    QPushButton* m_drivePageButton = nullptr;
    QWidget* m_drivePage = nullptr;
    QPushButton* m_drivePlay = nullptr;
    std::array<QPushButton*, 5> m_driveSpeed{};
    QLabel* m_driveClock = nullptr;
    QCheckBox* m_driveSoon = nullptr;
    QSpinBox* m_driveSoonSeconds = nullptr;
    QSpinBox* m_driveInterval = nullptr;
    QLabel* m_driveNote = nullptr;

    // What the core asks of the console, on the console's controls (frmctlport.cpp).
    class Port final : public ConsolePort {
    public:
        explicit Port(frmCtl& console) : c(console) {}
        void Form_Load() override { c.Form_Load(c.m_farePanel); }
        void setStepButtonsEnabled(bool on) override;
        void setClearButtonEnabled(bool on) override;
        void setInputFramesEnabled(bool on) override;
        void setSliderFrameEnabled(bool on) override;
        void showKeypadDisplays(const QString& route, const QString& section) override;
        void setBusy(bool busy) override;
        void showClearPressed(bool pressed) override;
        void setGroupEnabled(bool on) override;
        void setTapeButtonsEnabled(bool on) override;
        void setGroupCaption(const QString& caption) override;
        void setGroupStatus(const QString& text) override;
        void clearPreview() override;
        void drawTicket(const QString& pluginPath, const QString& stopName, const QString& dateText,
                        const QString& timeText, qint32 route, qint16 ticket, qint16 row, int company) override;
        void repaintPreview() override;
        void setPreviewSize(int width, int height) override { c.setPreviewSize(width, height); }
        void clearCompanyList() override;
        void addCompanies(const QStringList& names) override;
        void showState(const ConsoleState& state) override { c.showState(state); }
        void showDrive(const DriveView& view) override { c.showDrive(view); }
        void prepareWindow() override;
        void showRaised() override;
        void placeAtBottomRight() override;
        void placeFrameAt(const QPoint& topLeft) override { c.placeFrameAt(topLeft); }
        QPoint place() const override { return c.place(); }
        void setWindowEnabled(bool on) override { c.setEnabled(on); }
        QWidget* dialogOwner() override { return &c; }

    private:
        frmCtl& c;
    };
    Port m_port{*this};
};
