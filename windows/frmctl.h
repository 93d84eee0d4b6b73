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

#include "core/announcements.h"
#include "core/routecontrol.h"
#include "core/settingsrecord.h"
#include "ticket/host.h"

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
class QTimer;

class frmCtl : public QWidget, public RouteConsole, public AnnouncementGroup, public TicketPreview, public SeirikenConsole {
    Q_OBJECT
public:
    // The quit question goes to the reporter; the ticket plugins draw the preview.
    frmCtl(Reporter& reporter, TicketPlugins& plugins, QWidget* parent = nullptr);
    ~frmCtl() override;

    // Load: the fare panel's title and the keypad shapes (speech is prepared next).
    void Form_Load(QWidget* farePanel);

    // RouteConsole
    void setStepButtonsEnabled(bool on) override;
    void setClearButtonEnabled(bool on) override;
    void setInputFramesEnabled(bool on) override;
    void setSliderFrameEnabled(bool on) override;
    bool lateNight() const override;
    void showKeypadDisplays(const QString& route, const QString& section) override;
    void setBusy(bool busy) override;

    // AnnouncementGroup: the frame grpM_Tape, its four buttons and its caption.
    void setGroupEnabled(bool on) override;
    void setButtonsEnabled(bool on) override;
    void setCaption(const QString& caption) override;
    void setStatus(const QString& text) override;  // the frame's tooltip
    QGroupBox* announcementGroup() const { return m_grpM_Tape; }

    // TicketPreview: the picture picSeirikenPrev keeps its image between repaints; the
    // plugin draws into that image whether or not the preview area is seen.
    void clear() override;  // white
    void draw(const QString& pluginPath, const QString& stopName, const QString& dateText, const QString& timeText,
              qint32 route, qint16 ticket, qint16 row, int company) override;
    void repaint() override;
    int companyIndex() const override;

    // SeirikenConsole: the picture's size and the company list under it. Filling an empty
    // list chooses its first company.
    void setPreviewSize(int width, int height) override;
    void clearCompanyList() override;
    void addCompanies(const QStringList& names) override;

    // The picture's menu item "コピー(&C)": the image onto the clipboard.
    void copyPreview();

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
    void sliderChanged(int which);
    void applyPreviewWidth();
    void placeCompanyList();
    void applyUsable();

    Reporter& m_reporter;
    TicketPlugins& m_plugins;
    int m_inputMode = 0;
    bool m_busy = false;
    // The usable state each control was given, shown while not busy.
    bool m_wantSteps = false, m_wantClear = false, m_wantInput = true, m_wantSliders = true;
    bool m_wantGroup = false, m_wantTapeButtons = false;
    bool m_quitting = false;
    QRect m_anchorArea;  // while valid, the frame is kept at its bottom right corner
    std::optional<QPoint> m_wantedTopLeft;  // while set, the frame is kept there
    QTimer* m_placePoll = nullptr;
    void keepAnchor();
    void keepPlaceForAWhile();

    std::vector<QShortcut*> m_shortcuts;  // the keyboard's keys, resting while the company list is open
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
    QWidget* m_previewPicture = nullptr;
    QImage m_previewImage;
    QComboBox* m_companyList = nullptr;
    QMenu* m_previewMenu = nullptr;
};
