#pragma once
// The control panel (集中操作盤): route and section entry by digit lists or keypad,
// "リセット", stepping, display clear, backlight, scroll sliders, late-night fare, the
// announcement group and the buttons for the options and the version box.

#include <QWidget>
#include <array>
#include <functional>

#include "core/routecontrol.h"

class QAbstractButton;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;

// The saved state of the control panel (section 7 of the settings record).
struct CtrlDataInfo {
    qint16 InputMode = 0;
    qint32 scrollSpeed = 1;  // slider "ｽｸﾛｰﾙ速度"
    qint32 scrollWait = 0;   // slider "ｽｸﾛｰﾙ間隔"
    qint16 lateNight = 0;
    qint16 preview = 0;
    qint32 left = 0;  // units of 1/1440 inch
    qint32 top = 0;
    bool operator==(const CtrlDataInfo&) const = default;
};

class frmCtl : public QWidget, public RouteConsole {
    Q_OBJECT
public:
    // What the console asks of the rest of the program.
    struct Hooks {
        std::function<void(int speed, int wait)> scrollChanged;  // Speed and ScrollStartWait
        std::function<void()> showOptions;                       // modal options dialog
        std::function<void()> redrawStopName;                    // after the options dialog
        std::function<void(bool)> setFarePanelEnabled;
        std::function<void(int mode)> backlight;                 // Option4_Click
        std::function<void()> tapeNext, tapeBack, tapeStop, tapeAdjust;
        std::function<void()> blankStopName;                     // first quit step
        std::function<void()> quit;                              // the quit steps after the keypad shapes
        std::function<void(bool)> previewToggled;
    };

    explicit frmCtl(QWidget* parent = nullptr);
    ~frmCtl() override;

    void setRouteControl(RouteControl* control) { m_route = control; }
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const Hooks& hooks() const { return m_hooks; }

    // Load: the fare panel's title, the keypad shapes, then speech (tapeInit).
    void Form_Load(QWidget* farePanel, const std::function<void()>& tapeInit);

    // RouteConsole
    void setStepButtonsEnabled(bool on) override;
    void setClearButtonEnabled(bool on) override;
    void setInputFramesEnabled(bool on) override;
    void setSliderFrameEnabled(bool on) override;
    void setAnnouncementGroupEnabled(bool on) override;
    bool lateNight() const override;

    // The announcement group: its frame, its four buttons and its caption.
    void setTapeButtonsEnabled(bool on);
    void setAnnouncementCaption(const QString& caption);
    QGroupBox* announcementGroup() const { return m_grpM_Tape; }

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

    CtrlDataInfo GetCtrlDataInfo() const;
    void SetCtrlDataInfo(const CtrlDataInfo& info);

    // The version box text.
    static QString versionText(const QString& model, int year);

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
    QLabel* previewPicture() const { return m_previewPicture; }
    std::array<QPushButton*, 3> backlightButtons() const { return m_backlight; }
    std::array<QPushButton*, 4> tapeButtons() const { return m_tape; }
    const std::array<QRegion, 12>& keyShapes() const { return m_keyShapes; }

    // Asks the quit question; true when the program goes on to quit.
    bool confirmQuit();
    // Replaces the question box (tests answer it without a window).
    std::function<bool()> askQuit;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildListFrame();
    void buildKeypadFrame();
    void buildRightSide();
    void refreshKeypadDisplays();
    void sliderChanged(int which);
    void onSettings();
    void onVersion();
    void applyPreviewWidth();

    RouteControl* m_route = nullptr;
    Hooks m_hooks;
    int m_inputMode = 0;
    bool m_quitting = false;
    QRect m_anchorArea;  // while valid, the frame is kept at its bottom right corner
    void keepAnchor();

    std::array<QFrame*, 2> m_frames{};
    std::array<QListWidget*, 5> m_routeLists{};
    std::array<QListWidget*, 3> m_sectionLists{};
    std::array<QPushButton*, 2> m_reset{};
    std::array<QPushButton*, 12> m_keys{};
    std::array<QRegion, 12> m_keyShapes;
    QLabel* m_routeDisplay = nullptr;
    QLabel* m_sectionDisplay = nullptr;
    QPushButton* m_clear = nullptr;
    std::array<QPushButton*, 2> m_step{};
    QGroupBox* m_grpM_Tape = nullptr;
    std::array<QPushButton*, 4> m_tape{};  // 戻し, 送り, ■, 調整
    std::array<QPushButton*, 3> m_backlight{};
    QFrame* m_sliderFrame = nullptr;
    std::array<QSlider*, 2> m_sliders{};
    std::array<QLabel*, 2> m_sliderValues{};
    QCheckBox* m_lateNight = nullptr;
    QPushButton* m_settings = nullptr;
    QPushButton* m_version = nullptr;
    QPushButton* m_previewToggle = nullptr;
    QWidget* m_previewArea = nullptr;
    QLabel* m_previewPicture = nullptr;
};
