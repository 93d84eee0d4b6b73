// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmctl.h"

#include "core/onscreen.h"
#include "screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>

#include "controls/digit/digitrender.h"
#include "core/optionvalues.h"
#include "core/osinfo.h"
#include "core/report.h"
#include "core/units.h"
#include "windows/faces.h"

namespace {

constexpr int ClientW = 5295, ClientH = 2595;
constexpr int OuterNarrow = 5385, OuterWide = 9000;
constexpr int FrameBorder = OuterNarrow - ClientW;  // what the dialog border takes of the outer width

QFont face(const char16_t* family, double pt, bool bold = false) {
    QFont f(QString::fromUtf16(family));
    f.setPointSizeF(pt);
    f.setBold(bold);
    return f;
}

// A push button with a flat coloured face, a dark grey line round it and its caption in
// the middle: darker while pressed or checked, the caption grey while disabled. Painted by
// the button itself: a style sheet on each of these buttons made every console start
// parse, apply and polish one style per button.
class FaceButton : public QPushButton {
public:
    FaceButton(const QString& caption, const QColor& face, const QColor& text, QWidget* parent)
        : QPushButton(caption, parent), m_face(face), m_text(text) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), isDown() || isChecked() ? m_face.darker(130) : m_face);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(isEnabled() ? m_text : QColor(0x80, 0x80, 0x80));
        p.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }

private:
    QColor m_face;
    QColor m_text;
};

// A list of the digits "0".."9" that shows one entry at a time; the wheel, the arrow keys
// or a typed digit choose the entry, and nothing is chosen at start.
QListWidget* digitList(QWidget* parent, const QRect& r) {
    auto* list = new QListWidget(parent);
    list->setGeometry(r);
    for (int d = 0; d <= 9; ++d) {
        auto* item = new QListWidgetItem(QString::number(d), list);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(r.width(), r.height() - 2));
    }
    list->setFont(face(kGothicFaceName, 12.75));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape(QFrame::Box);
    list->setStyleSheet(QStringLiteral("QListWidget { background: white; color: black; padding: 0; }"
                                       "QListWidget::item { padding: 0; margin: 0; }"
                                       "QListWidget::item:selected { background: #000080; color: white; }"));
    list->setCurrentRow(-1);
    list->clearSelection();
    return list;
}

// The digit chosen in a list, -1 when none is selected.
int selectedDigit(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}

QLabel* label(QWidget* parent, const QString& text, const QRect& r, const QColor& color, const QFont& font) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QFrame* blackFrame(QWidget* parent, const QRect& r) {
    auto* f = new QFrame(parent);
    f->setGeometry(r);
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(128, 128, 128));
    f->setPalette(p);
    return f;
}

}  // namespace

frmCtl::frmCtl(Reporter& reporter, TicketPlugins& plugins, QWidget* farePanel, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_reporter(reporter),
      m_plugins(plugins),
      m_farePanel(farePanel),
      m_desktopPlaces(desktopPlacesWindows()) {
    setObjectName(QStringLiteral("frmCtl"));
    setWindowTitle(QStringLiteral("集中操作盤"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    installWindowFaces();
    build();
    applyPreviewWidth();
    whenScreensChange(this, [this] { keepOnScreen(); });
}

void frmCtl::keepOnScreen() {
    if (m_placePoll || m_desktopPlaces)
        return;  // the place being kept is pulled on as it is kept
    const QPoint at = pullOntoScreens(frameGeometry(), screenAreas());
    if (at != pos())
        move(at);
}

frmCtl::~frmCtl() {
    // The watch goes first: the windows' teardown still sends events, and the held keys
    // it feeds are a member that goes before the widget does.
    delete m_keyWatch;
}

namespace {

// Feeds the console's key events to its held keys. A press is taken where the shortcuts
// are checked, before any of them acts: from the window system at the console's window
// (then passed on to its focus widget, not taken again), or sent straight to one of its
// widgets (as tests do). A release counts wherever it goes in the console; when the
// console loses the keyboard its keys count as up.
class KeyHoldWatch final : public QObject {
public:
    KeyHoldWatch(QWidget& console, HeldKeys& keys) : QObject(&console), m_console(console), m_keys(keys) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            const auto* k = static_cast<QKeyEvent*>(event);
            const bool atWindow = watched == m_console.windowHandle();
            if (!atWindow && (!inConsole(watched) || isWindowPress(k)))
                break;
            m_keys.press(k->key(), k->timestamp(), k->isAutoRepeat());
            m_windowPress = atWindow ? k : nullptr;
            m_windowPressKey = k->key();
            m_windowPressAt = k->timestamp();
            break;
        }
        case QEvent::KeyRelease:
            if (watched == m_console.windowHandle() || inConsole(watched)) {
                const auto* k = static_cast<QKeyEvent*>(event);
                m_keys.release(k->key(), k->timestamp(), k->isAutoRepeat());
            }
            break;
        case QEvent::WindowDeactivate:
            if (watched == &m_console)
                m_keys.clear();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The press the window took, passed on to its widgets.
    bool isWindowPress(const QKeyEvent* k) const {
        return k == m_windowPress && k->key() == m_windowPressKey && k->timestamp() == m_windowPressAt;
    }
    bool inConsole(QObject* o) const {
        const auto* w = qobject_cast<QWidget*>(o);
        return w && w->window() == &m_console;
    }

    QWidget& m_console;
    HeldKeys& m_keys;
    const QKeyEvent* m_windowPress = nullptr;
    int m_windowPressKey = 0;
    quint64 m_windowPressAt = 0;
};

}  // namespace

void frmCtl::build() {
    buildListFrame();
    buildKeypadFrame();
    buildRightSide();
    // At start the keypad frame lies in front.
    m_frames[0]->lower();
    for (QFrame* f : m_frames)
        f->installEventFilter(this);

    // Keyboard: Space or → steps forward, ← back; digits and Enter drive the keypad.
    // A held key is one press: a route setting or a step is never repeated by the
    // keyboard's auto-repeat. The shortcuts' own check (setAutoRepeat) is not enough on
    // X11, where a busy machine delivers the repeats as new presses: each shortcut acts
    // only on a press that starts a hold (HeldKeys).
    m_keyWatch = new KeyHoldWatch(*this, m_heldKeys);
    qApp->installEventFilter(m_keyWatch);
    const auto shortcut = [this](const QKeySequence& key, auto fn) {
        auto* s = new QShortcut(key, this);
        s->setContext(Qt::WindowShortcut);
        s->setAutoRepeat(false);
        m_shortcuts.push_back(s);
        connect(s, &QShortcut::activated, this, [this, fn] {
            if (m_heldKeys.lastPressStartedHold())
                fn();
        });
    };
    shortcut(QKeySequence(Qt::Key_Space), [this] { if (m_step[1]->isEnabled()) m_step[1]->click(); });
    shortcut(QKeySequence(Qt::Key_Right), [this] { if (m_step[1]->isEnabled()) m_step[1]->click(); });
    shortcut(QKeySequence(Qt::Key_Left), [this] { if (m_step[0]->isEnabled()) m_step[0]->click(); });
    for (int d = 0; d <= 9; ++d) {
        shortcut(QKeySequence(Qt::Key_0 + d), [this, d] {
            if (keypadInFront()) {
                if (m_frames[1]->isEnabled())
                    m_keys[d]->click();
                return;
            }
            // With the digit lists in front, a digit chooses it in the focused list.
            for (QListWidget* l : m_routeLists)
                if (l->hasFocus()) l->setCurrentRow(d);
            for (QListWidget* l : m_sectionLists)
                if (l->hasFocus()) l->setCurrentRow(d);
        });
    }
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)})
        shortcut(QKeySequence(key), [this] {
            const int mode = keypadInFront() ? 1 : 0;
            if (m_reset[mode]->isEnabled() && m_frames[mode == 1 ? 1 : 0]->isEnabled())
                m_reset[mode]->click();
        });
}

void frmCtl::buildListFrame() {
    QFrame* f = blackFrame(this, unitRect(30, -60, 1995, 2625));
    m_frames[0] = f;
    f->setObjectName(QStringLiteral("listFrame"));
    label(f, QStringLiteral("系統設定"), unitRect(225, 255, 1530, 375), Qt::white, face(kPGothicFace, 14.25));
    label(f, QStringLiteral("系　統"), unitRect(240, 705, 600, 210), Qt::white, face(kPGothicFace, 9));
    label(f, QStringLiteral("区間"), unitRect(1425, 705, 400, 210), Qt::white, face(kPGothicFace, 9));
    // The route lists stand at a pitch of 195 units; each is as wide as its pitch so that
    // the five lists sit side by side without covering one another.
    const int routeX[5] = {90, 285, 480, 675, 870};
    for (int i = 0; i < 5; ++i) {
        m_routeLists[i] = digitList(f, unitRect(routeX[i], 915, 195, 315));
        // The selection counts, not the current row: a list the operator has deselected
        // (Ctrl+click) adds no digit.
        connect(m_routeLists[i], &QListWidget::itemSelectionChanged, this, [this, i] {
            Q_EMIT routeListChanged(i, selectedDigit(m_routeLists[i]));
        });
        connect(m_routeLists[i], &QListWidget::itemClicked, this, &frmCtl::routeListClicked);
    }
    const int sectionX[3] = {1230, 1470, 1710};
    for (int i = 0; i < 3; ++i) {
        m_sectionLists[i] = digitList(f, unitRect(sectionX[i], 915, 225, 315));
        connect(m_sectionLists[i], &QListWidget::itemSelectionChanged, this, [this, i] {
            Q_EMIT sectionListChanged(i, selectedDigit(m_sectionLists[i]));
        });
        connect(m_sectionLists[i], &QListWidget::itemClicked, this, &frmCtl::sectionListClicked);
    }
    m_reset[0] = new QPushButton(QStringLiteral("リセット"), f);
    m_reset[0]->setGeometry(unitRect(105, 1455, 1845, 315));
    connect(m_reset[0], &QPushButton::clicked, this, [this] { Q_EMIT resetClicked(0); });
}

void frmCtl::buildKeypadFrame() {
    QFrame* f = blackFrame(this, unitRect(30, -60, 1995, 2625));
    m_frames[1] = f;
    f->setObjectName(QStringLiteral("keypadFrame"));

    auto* box = new QFrame(f);
    box->setFrameShape(QFrame::Box);
    box->setGeometry(QRect(px(225) - 3, px(180) - 2, px(1995) - 2 * px(225) + 10, 26));
    QPalette bp = box->palette();
    bp.setColor(QPalette::WindowText, QColor(160, 160, 160));
    box->setPalette(bp);
    const QColor orange(255, 128, 0);
    const QFont displayFont = face(kGothicFaceName, 14.25);
    m_routeDisplay = label(f, QString(), QRect(px(225), px(180), px(1125) - px(225) - 2, 22), orange, displayFont);
    m_routeDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(f, QStringLiteral("-"), QRect(px(1125), px(180), px(1290) - px(1125), 22), orange, displayFont)
        ->setAlignment(Qt::AlignCenter);
    m_sectionDisplay = label(f, QString(), QRect(px(1290), px(180), 34, 22), orange, displayFont);
    m_sectionDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const int colX[3] = {330, 810, 1290};
    const int rowY[4] = {570, 975, 1395, 1815};
    const int layout[4][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}, {0, 10, 11}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int key = layout[r][c];
            const QString caption = key < 10 ? QString::number(key) : key == 10 ? QStringLiteral("系統") : QStringLiteral("区間");
            auto* b = new FaceButton(caption, key < 10 ? QColor(212, 212, 212) : QColor(255, 255, 0), Qt::black, f);
            b->setGeometry(unitRect(colX[c], rowY[r], 450, 390));
            b->setFocusPolicy(Qt::NoFocus);
            b->setFont(key < 10 ? face(kPGothicFace, 15.75, true) : face(kPGothicFace, 8.25));
            connect(b, &QPushButton::clicked, this, [this, key] { Q_EMIT keypadClicked(key); });
            m_keys[key] = b;
        }
    }
    m_reset[1] = new QPushButton(QStringLiteral("リセット"), f);
    m_reset[1]->setGeometry(unitRect(330, 2250, 1380, 315));
    connect(m_reset[1], &QPushButton::clicked, this, [this] { Q_EMIT resetClicked(1); });
}

void frmCtl::buildRightSide() {
    buildStepButtons();
    buildAnnouncementGroup();
    buildBacklight();
    buildSliderFrame();
    buildDialogButtons();
    buildPreview();
}

void frmCtl::buildStepButtons() {
    m_clear = new QPushButton(QStringLiteral("表示消去"), this);
    m_clear->setGeometry(unitRect(2130, 75, 1275, 375));
    m_clear->setCheckable(true);
    m_clear->setEnabled(false);
    connect(m_clear, &QPushButton::toggled, this, &frmCtl::clearToggled);

    const QStringList stepCaptions{QStringLiteral("データ\n戻し"), QStringLiteral("データ\n送り")};
    const QRect stepRects[2] = {unitRect(2070, 495, 645, 750), unitRect(2730, 495, 690, 750)};
    for (int d = 0; d < 2; ++d) {
        m_step[d] = new FaceButton(stepCaptions[d], QColor(255, 255, 0), Qt::black, this);
        m_step[d]->setObjectName(d == 0 ? QStringLiteral("データ戻し") : QStringLiteral("データ送り"));
        m_step[d]->setGeometry(stepRects[d]);
        m_step[d]->setEnabled(false);
        m_step[d]->setFocusPolicy(Qt::NoFocus);
        connect(m_step[d], &QPushButton::clicked, this, [this, d] { Q_EMIT stepClicked(d); });
    }
}

void frmCtl::buildAnnouncementGroup() {
    // Announcement group: a grey frame with yellow caption, two tall green keys and two small ones.
    m_grpM_Tape = new QGroupBox(QStringLiteral("音合使用不可"), this);
    m_grpM_Tape->setObjectName(QStringLiteral("grpM_Tape"));
    m_grpM_Tape->setGeometry(unitRect(2085, 1260, 1290, 1275));
    m_grpM_Tape->setStyleSheet(QStringLiteral("QGroupBox { background-color: %1; color: %2; border: 1px solid #606060; margin-top: 0px; }"
                                              "QGroupBox::title { subcontrol-origin: padding; left: 4px; top: 1px; }")
                                   .arg(colorFromBgr(0x969696).name(), colorFromBgr(0x00FFFF).name()));
    const QStringList tapeCaptions{QStringLiteral("戻し"), QStringLiteral("送り"), QStringLiteral("■"), QStringLiteral("調整")};
    const QRect tapeRects[4] = {QRect(5, 16, 37, 44), QRect(44, 16, 37, 44), QRect(5, 63, 37, 18), QRect(44, 63, 37, 18)};
    for (int i = 0; i < 4; ++i) {
        m_tape[i] = i < 2 ? new FaceButton(tapeCaptions[i], colorFromBgr(0x00C000), Qt::black, m_grpM_Tape)
                          : new QPushButton(tapeCaptions[i], m_grpM_Tape);
        m_tape[i]->setGeometry(tapeRects[i]);
        m_tape[i]->setFocusPolicy(Qt::NoFocus);
        m_tape[i]->setEnabled(false);
    }
    connect(m_tape[0], &QPushButton::clicked, this, &frmCtl::tapeBackClicked);
    connect(m_tape[1], &QPushButton::clicked, this, &frmCtl::tapeNextClicked);
    connect(m_tape[2], &QPushButton::clicked, this, &frmCtl::tapeStopClicked);
    connect(m_tape[3], &QPushButton::clicked, this, &frmCtl::tapeAdjustClicked);
    m_grpM_Tape->setEnabled(false);
}

void frmCtl::buildBacklight() {
    // Backlight: three toggle buttons, exactly one down; "OFF" at start.
    auto* light = new QGroupBox(QStringLiteral("バックライト"), this);
    light->setGeometry(unitRect(3465, 60, 1695, 720));
    light->setStyleSheet(QStringLiteral("QGroupBox { color: white; border: 1px solid #808080; margin-top: 6px; }"
                                        "QGroupBox::title { subcontrol-origin: margin; left: 6px; }"));
    const QStringList lightCaptions{QStringLiteral("OFF"), QStringLiteral("ON1"), QStringLiteral("ON2")};
    const QColor lightColors[3] = {Qt::black, colorFromBgr(0x0000FF), colorFromBgr(0xFF0000)};
    for (int i = 0; i < 3; ++i) {
        m_backlight[i] = new FaceButton(lightCaptions[i], QColor(212, 208, 200), lightColors[i], light);
        m_backlight[i]->setGeometry(6 + i * 35, 16, 33, 26);
        m_backlight[i]->setCheckable(true);
        m_backlight[i]->setAutoExclusive(true);
        m_backlight[i]->setFocusPolicy(Qt::NoFocus);
        connect(m_backlight[i], &QPushButton::clicked, this, [this, i] { Q_EMIT backlightClicked(i); });
    }
    m_backlight[0]->setChecked(true);
}

void frmCtl::buildSliderFrame() {
    // Sliders: left end the largest value, right end the smallest.
    m_sliderFrame = blackFrame(this, unitRect(3450, 780, 1725, 1410));
    const QStringList headings{QStringLiteral("ｽｸﾛｰﾙ速度"), QStringLiteral("ｽｸﾛｰﾙ間隔")};
    const QRect sliderRects[2] = {unitRect(120, 405, 1440, 180), unitRect(135, 900, 1410, 180)};
    const int ranges[2][2] = {{ScrollSpeedMin, ScrollSpeedMax}, {ScrollWaitMin, ScrollWaitMax}};
    for (int i = 0; i < 2; ++i) {
        const QRect r = sliderRects[i];
        label(m_sliderFrame, headings[i], QRect(r.left(), r.top() - 17, 60, 15), Qt::white, face(kPGothicFace, 9));
        m_sliderValues[i] = label(m_sliderFrame, QString::number(ranges[i][0]), QRect(r.right() - 38, r.top() - 17, 40, 15),
                                  Qt::white, face(kPGothicFace, 9));
        m_sliderValues[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_sliderValues[i]->setObjectName(i == 0 ? QStringLiteral("speedValue") : QStringLiteral("waitValue"));
        auto* s = new QSlider(Qt::Horizontal, m_sliderFrame);
        s->setGeometry(r);
        s->setRange(ranges[i][0], ranges[i][1]);
        s->setInvertedAppearance(true);
        s->setInvertedControls(true);
        s->setValue(ranges[i][0]);
        s->setFocusPolicy(Qt::NoFocus);
        connect(s, &QSlider::valueChanged, this, [this, i] { sliderChanged(i); });
        m_sliders[i] = s;
    }
    m_lateNight = new QCheckBox(QStringLiteral("深夜料金"), m_sliderFrame);
    m_lateNight->setGeometry(unitRect(105, 1125, 1515, 270));
    m_lateNight->setStyleSheet(QStringLiteral("QCheckBox { color: #FFFFC0; background-color: #000080; padding-left: 3px; }"));
    m_lateNight->setFocusPolicy(Qt::NoFocus);
    connect(m_lateNight, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showingState)
            Q_EMIT lateNightToggled(on);
    });
}

void frmCtl::buildDialogButtons() {
    m_settings = new QPushButton(QStringLiteral("設定..."), this);
    m_settings->setGeometry(unitRect(3450, 2250, 840, 300));
    connect(m_settings, &QPushButton::clicked, this, &frmCtl::optionsRequested);
    m_version = new QPushButton(QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), this);
    m_version->setGeometry(unitRect(4290, 2250, 870, 300));
    connect(m_version, &QPushButton::clicked, this, &frmCtl::versionRequested);
    for (QPushButton* b : {m_settings, m_version, m_clear, m_reset[0], m_reset[1]})
        b->setFocusPolicy(Qt::NoFocus);
}

void frmCtl::buildPreview() {
    m_previewToggle = new QPushButton(QStringLiteral(">>"), this);
    m_previewToggle->setGeometry(unitRect(4935, 45, 330, 300));
    m_previewToggle->setCheckable(true);
    m_previewToggle->setFocusPolicy(Qt::NoFocus);
    m_previewToggle->setToolTip(QStringLiteral("整理券プレビューを開きます"));
    connect(m_previewToggle, &QPushButton::toggled, this, [this](bool on) {
        m_previewToggle->setText(on ? QStringLiteral("<<") : QStringLiteral(">>"));
        m_previewToggle->setToolTip(on ? QStringLiteral("整理券プレビューを隠します") : QStringLiteral("整理券プレビューを開きます"));
        applyPreviewWidth();
        if (!m_showingState)
            Q_EMIT previewToggled(on);
    });

    // The ticket preview area, right of the console; seen only in the wide state.
    m_previewArea = new QWidget(this);
    m_previewArea->setGeometry(px(5370), 0, px(OuterWide - FrameBorder) - px(5370) - 4, px(ClientH));
    m_previewHeading = label(m_previewArea, QStringLiteral("整理券プレビュー"), QRect(0, 3, 170, 16), Qt::white, face(kPGothicFace, 9));
    // The picture shows its image (painted through the event filter); the image is what
    // the plugin draws into and what "コピー(&C)" copies.
    auto* pic = m_previewPicture = new QWidget(m_previewArea);
    pic->setObjectName(QStringLiteral("picSeirikenPrev"));
    pic->setAttribute(Qt::WA_OpaquePaintEvent);
    pic->installEventFilter(this);
    m_companyList = new QComboBox(m_previewArea);
    m_companyList->setObjectName(QStringLiteral("companyList"));
    m_companyList->setFocusPolicy(Qt::NoFocus);
    m_companyList->view()->window()->installEventFilter(this);
    connect(m_companyList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showingState)
            Q_EMIT companyChanged(index);
    });
    m_previewMenu = new QMenu(this);
    m_previewMenu->addAction(QStringLiteral("コピー(&C)"), this, &frmCtl::copyPreview);
    setPreviewSize(m_previewArea->width(), 120);
    buildDrivePage();
}

void frmCtl::buildDrivePage() {
    // The page button at the area's top right turns between the preview and the drive.
    m_drivePageButton = new QPushButton(QStringLiteral("運行"), m_previewArea);
    m_drivePageButton->setObjectName(QStringLiteral("drivePageButton"));
    m_drivePageButton->setGeometry(m_previewArea->width() - 52, 1, 50, 19);
    m_drivePageButton->setCheckable(true);
    m_drivePageButton->setFocusPolicy(Qt::NoFocus);
    m_drivePageButton->setToolTip(QStringLiteral("時刻表のとおりに運行します"));
    connect(m_drivePageButton, &QPushButton::toggled, this, &frmCtl::showDrivePage);

    auto* page = m_drivePage = new QWidget(m_previewArea);
    page->setObjectName(QStringLiteral("drivePage"));
    const int w = m_previewArea->width();
    page->setGeometry(0, 0, w, m_previewArea->height());
    label(page, QStringLiteral("運行"), QRect(0, 3, 100, 16), Qt::white, face(kPGothicFace, 9));
    m_drivePageButton->raise();

    m_drivePlay = new FaceButton(QStringLiteral("▶ 運行"), colorFromBgr(0x00C000), Qt::black, page);
    m_drivePlay->setObjectName(QStringLiteral("drivePlay"));
    m_drivePlay->setGeometry(0, 22, 86, 26);
    m_drivePlay->setCheckable(true);
    m_drivePlay->setFocusPolicy(Qt::NoFocus);
    m_drivePlay->setFont(face(kPGothicFace, 9, true));
    connect(m_drivePlay, &QPushButton::clicked, this, [this](bool on) {
        if (!m_showingState)
            Q_EMIT drivePlayToggled(on);
    });
    m_driveClock = label(page, QString(), QRect(92, 22, w - 94, 26), QColor(255, 128, 0), face(kGothicFaceName, 14.25));
    m_driveClock->setObjectName(QStringLiteral("driveClock"));
    m_driveClock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const QStringList speeds{QStringLiteral("×1"), QStringLiteral("×2"), QStringLiteral("×5"), QStringLiteral("×10"),
                             QStringLiteral("×60")};
    for (int i = 0; i < 5; ++i) {
        auto* b = m_driveSpeed[size_t(i)] = new FaceButton(speeds[i], QColor(212, 208, 200), Qt::black, page);
        b->setGeometry(i * (w / 5), 52, w / 5 - 2, 22);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, i] {
            if (!m_showingState)
                Q_EMIT driveSpeedChosen(i);
        });
    }
    m_driveSpeed[0]->setChecked(true);

    m_driveSoon = new QCheckBox(QStringLiteral("まもなく"), page);
    m_driveSoon->setGeometry(0, 78, 84, 22);
    m_driveSoon->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
    m_driveSoon->setFocusPolicy(Qt::NoFocus);
    m_driveSoon->setToolTip(QStringLiteral("到着の前に「まもなく、<停留所>です。」と放送します"));
    m_driveSoonSeconds = new QSpinBox(page);
    m_driveSoonSeconds->setGeometry(86, 78, 84, 22);
    m_driveSoonSeconds->setRange(DriveSoonSecondsMin, DriveSoonSecondsMax);
    m_driveSoonSeconds->setValue(DriveSoonSecondsDefault);
    m_driveSoonSeconds->setSuffix(QStringLiteral(" 秒前"));
    m_driveSoonSeconds->setFocusPolicy(Qt::ClickFocus);
    const auto soonChanged = [this] {
        if (!m_showingState)
            Q_EMIT driveSoonChanged(m_driveSoon->isChecked(), m_driveSoonSeconds->value());
    };
    connect(m_driveSoon, &QCheckBox::toggled, this, soonChanged);
    connect(m_driveSoonSeconds, &QSpinBox::valueChanged, this, soonChanged);

    label(page, QStringLiteral("間隔"), QRect(0, 104, 40, 20), Qt::white, face(kPGothicFace, 9))
        ->setToolTip(QStringLiteral("経路ファイルに時刻がないとき、この間隔で進みます"));
    m_driveInterval = new QSpinBox(page);
    m_driveInterval->setGeometry(86, 102, 84, 22);
    m_driveInterval->setRange(DriveIntervalMin, DriveIntervalMax);
    m_driveInterval->setValue(DriveIntervalDefault);
    m_driveInterval->setSuffix(QStringLiteral(" 秒"));
    m_driveInterval->setFocusPolicy(Qt::ClickFocus);
    connect(m_driveInterval, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_showingState)
            Q_EMIT driveIntervalChanged(v);
    });

    m_driveNote = label(page, QStringLiteral("系統を設定すると運行できます"), QRect(0, 127, w, m_previewArea->height() - 129),
                        QColor(0xFF, 0xFF, 0xC0), face(kPGothicFace, 9));
    m_driveNote->setObjectName(QStringLiteral("driveNote"));
    m_driveNote->setWordWrap(true);
    m_driveNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_drivePlay->setEnabled(false);
    page->hide();
}

void frmCtl::showDrivePage(bool on) {
    if (m_drivePageButton->isChecked() != on)
        m_drivePageButton->setChecked(on);
    m_drivePage->setVisible(on);
    for (QWidget* w : {static_cast<QWidget*>(m_previewHeading), m_previewPicture, static_cast<QWidget*>(m_companyList)})
        w->setVisible(!on);
    m_drivePageButton->raise();
}

void frmCtl::showDrive(const DriveView& v) {
    m_showingState = true;
    const bool playing = v.state == DriveState::Playing;
    m_drivePlay->setChecked(playing);
    m_drivePlay->setText(playing ? QStringLiteral("❚❚ 一時停止") : QStringLiteral("▶ 運行"));
    m_drivePlay->setEnabled(v.state == DriveState::Ready || playing);
    if (v.speed >= 0 && v.speed < 5)
        m_driveSpeed[size_t(v.speed)]->setChecked(true);
    m_driveClock->setText(v.clock);
    m_driveSoon->setChecked(v.soon);
    m_driveSoonSeconds->setValue(v.soonSeconds);
    m_driveInterval->setValue(v.intervalSeconds);
    m_driveNote->setText(v.note);
    m_driveNote->setToolTip(v.note);
    m_showingState = false;
}

void frmCtl::setPreviewSize(int width, int height) {
    m_previewPicture->setGeometry(0, 22, width, height);
    m_previewImage = QImage(width, height, QImage::Format_RGB32);
    m_previewImage.fill(Qt::white);
    placeCompanyList();
    m_previewPicture->update();
}

void frmCtl::placeCompanyList() {
    // Under the picture; a picture taller than the area leaves the list at its foot, where
    // it can still be reached.
    const int h = m_companyList->sizeHint().height();
    const int w = qBound(140, m_previewPicture->width(), m_previewArea->width());
    const int y = qMin(m_previewPicture->geometry().bottom() + 5, m_previewArea->height() - h - 4);
    m_companyList->setGeometry(0, y, w, h);
    m_companyList->raise();
}

int frmCtl::companyIndex() const { return m_companyList->currentIndex(); }

void frmCtl::copyPreview() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(m_previewImage);
}

void frmCtl::applyPreviewWidth() {
    const int outer = m_previewToggle && m_previewToggle->isChecked() ? OuterWide : OuterNarrow;
    const int oldWidth = width();
    setFixedSize(px(outer - FrameBorder), px(ClientH));
    // A console at the screen's right edge (where the start puts it) would open its
    // preview beyond the edge: a window that no longer fits moves left by what it grew.
    if (!isVisible() || width() <= oldWidth || m_desktopPlaces)
        return;
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const int overhang = frameGeometry().left() + frameGeometry().width() - (area.right() + 1);
        if (overhang > 0) {
            m_anchorArea = QRect();
            m_wantedTopLeft.reset();
            move(qMax(area.left(), x() - overhang), y());
        }
    }
}

void frmCtl::Form_Load(QWidget* farePanel) {
    if (farePanel)
        farePanel->setWindowTitle(QStringLiteral("Zelmora - 型番:") + programBaseName());
    // Keypad keys take a rounded shape, (2, 2)–(28, 25) with a 2 × 2 corner, kept until quit.
    for (int i = 0; i < 12; ++i) {
        QPainterPath path;
        path.addRoundedRect(QRectF(2, 2, 26, 23), 1, 1);
        m_keyShapes[i] = QRegion(path.toFillPolygon().toPolygon());
        m_keys[i]->setMask(m_keyShapes[i]);
        m_keys[i]->update();
    }
}

void frmCtl::applyUsable() {
    // While busy, what would start another route setting or step is unusable; each control
    // keeps the state it was given and shows it again afterwards.
    const bool free = !m_busy;
    m_step[0]->setEnabled(m_wantSteps && free);
    m_step[1]->setEnabled(m_wantSteps && free);
    m_clear->setEnabled(m_wantClear && free);
    m_frames[0]->setEnabled(m_wantInput && free);
    m_frames[1]->setEnabled(m_wantInput && free);
    m_grpM_Tape->setEnabled(m_wantGroup && free);
    m_sliderFrame->setEnabled(m_wantSliders);
    for (QPushButton* b : m_tape)
        b->setEnabled(m_wantTapeButtons);
}

void frmCtl::inputFrameDoubleClicked(int f) {
    if (f < 0 || f > 1)
        return;
    m_inputMode = f;
    m_frames[f]->lower();
    if (!m_showingState)
        Q_EMIT inputModeChanged(f);
}

bool frmCtl::keypadInFront() const {
    // The frame created last is on top unless lowered; compare the stacking order.
    const QObjectList& kids = children();
    return kids.indexOf(m_frames[1]) > kids.indexOf(m_frames[0]);
}

bool frmCtl::eventFilter(QObject* watched, QEvent* event) {
    // The panel is shown: the console waiting for it follows once the panel is on screen.
    if (watched == m_farePanel && event->type() == QEvent::Show) {
        m_farePanel->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            show();
            raise();
        });
    }
    // While the company list is open its keys are the list's (Return chooses a company):
    // the console's shortcuts, where Return would start a route setting, rest meanwhile,
    // and until the key that closed the list has been handled.
    if (QWidget* list = m_companyList->view()->window(); watched == list) {
        if (event->type() == QEvent::Show) {
            for (QShortcut* s : m_shortcuts)
                s->setEnabled(false);
        } else if (event->type() == QEvent::Hide) {
            QTimer::singleShot(0, this, [this, list] {
                if (!list->isVisible())
                    for (QShortcut* s : m_shortcuts)
                        s->setEnabled(true);
            });
        }
    }
    if (watched == m_previewPicture) {
        if (event->type() == QEvent::Paint) {
            QPainter g(m_previewPicture);
            g.drawImage(0, 0, m_previewImage);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::RightButton) {
                m_previewMenu->popup(me->globalPosition().toPoint());
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int f = 0; f < 2; ++f)
            if (watched == m_frames[f]) {
                inputFrameDoubleClicked(f);
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

int frmCtl::backlightMode() const {
    if (m_backlight[0]->isChecked()) return 0;
    if (m_backlight[1]->isChecked()) return 1;
    return 2;
}

int frmCtl::scrollSpeed() const { return m_sliders[0]->value(); }
int frmCtl::scrollWait() const { return m_sliders[1]->value(); }
void frmCtl::setScrollSpeed(int v) { m_sliders[0]->setValue(v); }
void frmCtl::setScrollWait(int v) { m_sliders[1]->setValue(v); }
QString frmCtl::scrollSpeedText() const { return m_sliderValues[0]->text(); }
QString frmCtl::scrollWaitText() const { return m_sliderValues[1]->text(); }

void frmCtl::sliderChanged(int which) {
    m_sliderValues[which]->setText(QString::number(m_sliders[which]->value()));
    if (!m_showingState)
        Q_EMIT scrollChanged(m_sliders[0]->value(), m_sliders[1]->value());
}

void frmCtl::placeAtBottomRight(const QRect& area) {
    if (m_desktopPlaces) {
        // The place the corner would be, kept for the settings: nothing waits for a frame.
        m_keptPlace = QPoint(area.right() + 1 - frameGeometry().width(), area.bottom() + 1 - frameGeometry().height());
        return;
    }
    m_anchorArea = area;
    m_wantedTopLeft.reset();
    keepPlaceForAWhile();
}

void frmCtl::placeFrameAt(const QPoint& topLeft) {
    if (m_desktopPlaces) {
        m_keptPlace = topLeft;
        return;
    }
    m_anchorArea = QRect();
    m_wantedTopLeft = topLeft;
    keepPlaceForAWhile();
}

void frmCtl::keepPlaceForAWhile() {
    keepAnchor();
    // The window manager frames the window a little later, and may tell its frame's size
    // in steps; the place is kept for the first seconds, checked on every move and resize
    // and a few times a second in between.
    if (m_placePoll)
        m_placePoll->deleteLater();
    auto* poll = m_placePoll = new QTimer(this);
    poll->setInterval(200);
    connect(poll, &QTimer::timeout, this, [this, poll, started = QDateTime::currentMSecsSinceEpoch()] {
        keepAnchor();
        if (QDateTime::currentMSecsSinceEpoch() - started > 4000) {
            m_anchorArea = QRect();
            m_wantedTopLeft.reset();
            poll->deleteLater();
            if (m_placePoll == poll)
                m_placePoll = nullptr;
        }
    });
    poll->start();
}

void frmCtl::keepAnchor() {
    QPoint target;
    if (m_wantedTopLeft) {
        // A restored place comes back on the screens there are now, with the frame's size
        // as the window manager tells it.
        target = pullOntoScreens(QRect(*m_wantedTopLeft, frameGeometry().size()), screenAreas());
    } else if (m_anchorArea.isValid()) {
        const QSize outer = frameGeometry().size();
        target = QPoint(m_anchorArea.right() + 1 - outer.width(), m_anchorArea.bottom() + 1 - outer.height());
    } else {
        return;
    }
    if (frameGeometry().topLeft() != target)
        move(target);
}

void frmCtl::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    keepAnchor();
}

void frmCtl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    keepAnchor();
}

void frmCtl::showState(const ConsoleState& state) {
    // The order a user's settings come back in: sliders, input mode, preview, late-night
    // fare, then the input frame brought behind.
    m_showingState = true;
    setScrollSpeed(state.scrollSpeed);
    setScrollWait(state.scrollWait);
    m_inputMode = state.inputMode;
    m_previewToggle->setChecked(state.previewOpen);
    m_lateNight->setChecked(state.lateNight);
    if (state.backlight >= 0 && state.backlight <= 2)
        m_backlight[static_cast<size_t>(state.backlight)]->setChecked(true);
    if (state.companyIndex >= 0 && state.companyIndex < m_companyList->count())
        m_companyList->setCurrentIndex(state.companyIndex);
    inputFrameDoubleClicked(m_inputMode);
    m_showingState = false;
}

void frmCtl::closeEvent(QCloseEvent* event) {
    if (m_quitting) {
        event->accept();
        return;
    }
    if (!m_reporter.ask(this, QStringLiteral("Zelmoraの終了確認"), QStringLiteral("Zelmoraを終了しますか？"))) {
        event->ignore();
        return;
    }
    m_quitting = true;
    // Quit, in order: blank the stop name, release the keypad shapes, then the sound
    // slots, the speech engine and the settings file.
    Q_EMIT quitStarted();
    for (int i = 0; i < 12; ++i) {
        m_keys[i]->clearMask();
        m_keyShapes[i] = QRegion();
    }
    Q_EMIT quitting();
    event->accept();
    QCoreApplication::exit(0);
}
