// SPDX-License-Identifier: GPL-3.0-or-later
// The six pages of the options dialog: their controls, places and connections. Places
// are in units of 1/1440 inch inside each page (8000 × 5000).
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

#include "controls/digit/digitcell.h"
#include "controls/digit/digitprops.h"
#include "core/units.h"
#include "settings/frmoption.h"
#include "settings/optionwidgets.h"

namespace {

// Gives one control of a numbered set its object name: indexed("Text2", 1) yields "Text2(1)".
// Where the control is also kept in a member array, the callers pass its array index, so name and
// slot agree.
QString indexed(const char* name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

// A wrapped label starts at the top of its rectangle, as the number of lines depends on the font.
// A single line is centred instead, so that it lines up with the box beside it.
QLabel* label(QWidget* parent, const QString& text, const QRect& r, bool wrap = false) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignLeft | (wrap ? Qt::AlignTop : Qt::AlignVCenter));
    return l;
}

QGroupBox* frame(QWidget* parent, const QString& title, const QRect& r) {
    auto* g = new QGroupBox(title, parent);
    g->setGeometry(r);
    return g;
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QRect& r) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setGeometry(r);
    return t;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& r) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(r);
    // In a QDialog a push button is auto-default unless told otherwise, and Return typed in a text
    // box could then press a button such as "..." instead of the dialog's own default.
    b->setAutoDefault(false);
    return b;
}

ColorButton* colorButton(QWidget* parent, const QString& name, const QRect& r) {
    auto* b = new ColorButton(parent);
    b->setObjectName(name);
    b->setGeometry(r);
    b->setAutoDefault(false);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, const QRect& r) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setGeometry(r);
    return c;
}

QRadioButton* option(QWidget* parent, const QString& name, const QString& caption, const QRect& r) {
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(name);
    o->setGeometry(r);
    return o;
}

// A drop-down list whose entries cannot be edited, with no entry chosen.
QComboBox* list(QWidget* parent, const QString& name, const QRect& r, const QStringList& entries = {}) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(r);
    c->setEditable(false);
    c->addItems(entries);
    // QComboBox selects its first entry by itself when entries go into an empty list, so the
    // choice is taken back after addItems. Entries added later to a list that is still empty
    // select the first one again.
    c->setCurrentIndex(-1);
    return c;
}

// A list placed over gap `gap` of a caption, a little taller than the caption's line.
template <class Control>
void placeInGap(QComboBox* combo, const Control* control, int gap) {
    // captionGap answers in the coordinates of the control's parent, so the list must be a sibling
    // of the control. The control needs its final text, font and geometry before this call,
    // because the gap is measured once and does not follow later changes.
    const QRect r = captionGap(control, gap);
    const int h = px(330);
    // The list keeps 2 pixels clear on both sides of the gap, but is not made narrower than
    // px(600). In a font with narrow blanks that minimum wins, and the list can then cover part of
    // the words after the gap.
    combo->setGeometry(r.x() + 2, r.center().y() - h / 2, qMax(r.width() - 4, px(600)), h);
    // The list lies inside the rectangle of the check box or label. It has to be above it in the
    // stacking order to be seen and to receive the clicks.
    combo->raise();
}

}  // namespace

// Controls are created as children of the page or of a group box on it, so Qt deletes them with
// their parents and the member pointers own nothing. A control gets a member pointer when code
// outside its own lines needs it; the others stay local.
void frmOption::buildPage0(QWidget* page) {
    static const char16_t* const kLabels[2] = {u"運賃データ(*.hy3)のあるフォルダー：", u"放送用データ(*****Tp.csv)のあるフォルダー："};
    static const char16_t* const kOpen[2] = {u"上記運賃データの場所をエクスプローラで開く", u"上記放送用データの場所をエクスプローラで開く"};
    for (int i = 0; i < 2; ++i) {
        // Two blocks of caption, text box and open button, 1320 units apart: the captions are at
        // 360 and 1680, the text boxes at 630 and 1950. The second open button ends at 2700, above
        // the ticket layout group at 3000.
        const int y = 360 + 1320 * i;
        label(page, QString::fromUtf16(kLabels[i]), unitRect(180, y, 6000, 240));
        m_Text2[static_cast<size_t>(i)] = textBox(page, indexed("Text2", i), unitRect(180, y + 270, 7050, 315));
        QPushButton* pick = button(page, indexed("Command3", i), QStringLiteral("..."), unitRect(7290, y + 270, 480, 315));
        QPushButton* open = button(page, indexed("Command10", i), QString::fromUtf16(kOpen[i]), unitRect(180, y + 660, 4500, 360));
        // The index is captured by value, since the loop variable is gone when the button is
        // clicked. An empty answer from GetPathString leaves the folder in the text box as it was.
        connect(pick, &QPushButton::clicked, this, [this, i] {
            const QString folder = GetPathString();
            if (!folder.isEmpty())
                m_Text2[static_cast<size_t>(i)]->setText(folder);
        });
        connect(open, &QPushButton::clicked, this, [this, i] { openFolder(i); });
    }
    // A bind call pairs a control with a function that finds its field in whatever OptionValues
    // object it is given. It returns a reference that can be written through, so one function can
    // serve both for filling the control and for storing its value. The control must exist before
    // it is bound.
    bindText(m_Text2[0], [](OptionValues& v) -> QString& { return v.fareFolder; });
    bindText(m_Text2[1], [](OptionValues& v) -> QString& { return v.announcementFolder; });

    // The ticket layout: the 24-cell layouts in the first row, the page time beside the
    // one that turns pages; the taller panels in the second row.
    m_ticketLayoutGroup = frame(page, QStringLiteral("運賃表示の枠"), unitRect(120, 3000, 7755, 1080));
    m_ticketLayoutGroup->setObjectName(QStringLiteral("ticketLayoutGroup"));
    // Places are relative to the group box and follow the numbering of TicketLayout. A layout
    // added to the enumeration without a place here still compiles: the array fills up with empty
    // rectangles, and the new option would have no size.
    const QRect places[TicketLayoutCount] = {unitRect(150, 300, 1950, 270), unitRect(2250, 300, 2250, 270),
                                             unitRect(150, 660, 1950, 270), unitRect(2250, 660, 2250, 270),
                                             unitRect(4650, 660, 1950, 270)};
    // Radio buttons with the same parent exclude each other by default in Qt, so having
    // m_ticketLayoutGroup as the common parent is what makes the layouts a single choice.
    for (int i = 0; i < TicketLayoutCount; ++i)
        m_optTicketLayout[static_cast<size_t>(i)] = option(m_ticketLayoutGroup, indexed("optTicketLayout", i),
                                                           ticketLayoutCaption(static_cast<TicketLayout>(i)), places[i]);
    m_lblPageSeconds = label(m_ticketLayoutGroup, QStringLiteral("ページ切替"), unitRect(4650, 315, 1050, 240));
    m_lblPageSeconds->setObjectName(QStringLiteral("lblPageSeconds"));
    m_spnPageSeconds = new QSpinBox(m_ticketLayoutGroup);
    m_spnPageSeconds->setObjectName(QStringLiteral("spnPageSeconds"));
    m_spnPageSeconds->setGeometry(unitRect(5700, 270, 900, 315));
    // The range comes before the value: setValue clamps to the range in force, and a new spin box
    // has 0 to 99.
    m_spnPageSeconds->setRange(PageSecondsMin, PageSecondsMax);
    m_spnPageSeconds->setSuffix(QStringLiteral("秒"));
    m_spnPageSeconds->setValue(PageSecondsDefault);
    m_spnPageSeconds->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblPageSeconds->setBuddy(m_spnPageSeconds);
    // All the layout options are passed at once, so this call has to follow the loop that fills
    // m_optTicketLayout.
    bindLayout(m_optTicketLayout);
    bindSpin(m_spnPageSeconds, [](OptionValues& v) -> qint16& { return v.tickets.pageSeconds; });

    // Other programs of the user may work the console through the control socket
    // (zelmora-ctl); it opens or closes when the dialog closes.
    m_chkControl = checkBox(page, QStringLiteral("chkControl"), QStringLiteral("外部からの操作を許可する"),
                            unitRect(180, 4230, 4500, 300));
    bindCheck(m_chkControl, [](OptionValues& v) -> qint16& { return v.control.enabled; });
}

void frmOption::buildPage1(QWidget* page) {
    // The ticket-number group, headed by the check box that enables it.
    m_ticketGroup = frame(page, QString(), unitRect(120, 405, 7755, 1860));
    m_ticketGroup->setObjectName(QStringLiteral("ticketGroup"));
    // The check box belongs to the page and not to the group. Qt disables children along with
    // their parent, so inside the group it would be greyed together with it and could not switch
    // it on again. From 270 to 540 its middle is at 405, exactly on the top edge of the frame.
    m_Check1 = checkBox(page, QStringLiteral("Check1"), QStringLiteral("整理券番号自動表示機能を使用"), unitRect(240, 270, 2850, 270));
    // The check box fills its own background so that the frame's top line does not run through the
    // caption.
    m_Check1->setAutoFillBackground(true);
    m_Check1->raise();
    QGroupBox* g = m_ticketGroup;
    label(g, QStringLiteral("整理券番号のバックライトカラー(文字色)"), unitRect(150, 240, 3750, 240));
    static const char* const kModes[3] = {"OFF：", "ON1：", "ON2："};
    // The index m means the same backlight mode in kModes, Command5 and look.labelColor: 0 is OFF,
    // 1 is ON1 and 2 is ON2. Columns are 1200 units apart, which puts the colour buttons at 660,
    // 1860 and 3060.
    for (int m = 0; m < 3; ++m) {
        label(g, QString::fromUtf8(kModes[m]), unitRect(150 + 1200 * m, 570, 510, 240));
        m_Command5[static_cast<size_t>(m)] = colorButton(g, indexed("Command5", m), unitRect(660 + 1200 * m, 510, 540, 330));
        bindColor(m_Command5[static_cast<size_t>(m)], [m](OptionValues& v) -> qint32& { return v.look.labelColor[static_cast<size_t>(m)]; });
    }
    label(g, QStringLiteral("整理券番号表示設定"), unitRect(4050, 240, 3000, 240));
    // No entries are passed here, so the list is still empty, with no choice, when it is bound
    // below.
    m_Combo2 = list(g, QStringLiteral("Combo2"), unitRect(4050, 510, 3540, 330));
    QCheckBox* check2 = checkBox(g, QStringLiteral("Check2"), QStringLiteral("数字が1桁の番号は頭に0を付け足す"), unitRect(4050, 900, 3600, 270));
    label(g, QStringLiteral("※ユーザーパネルに直接番号をデザインしている場合には上記チェックをOFFにしてください。"),
          unitRect(150, 1260, 7455, 600), true);
    bindCheck(m_Check1, [](OptionValues& v) -> qint16& { return v.look.labelsOn; });
    bindList(m_Combo2, [](OptionValues& v) -> ListIndex& { return v.look.labelStyle; });
    bindCheck(check2, [](OptionValues& v) -> qint16& { return v.look.labelPad; });

    // The panel pictures: automatic, or one group per backlight mode.
    QGroupBox* panels = frame(page, QStringLiteral("本体パネル"), unitRect(120, 2340, 7755, 1875));
    // These two options have the panels group as parent, while the picture options below sit in a
    // group box per mode. That makes four independent choices, though all eight buttons share the
    // Option3 numbering.
    m_Option3[0] = option(panels, indexed("Option3", 0), QStringLiteral("内蔵しているパネルを自動で割り当てる"), unitRect(150, 270, 3600, 270));
    m_Option3[1] = option(panels, indexed("Option3", 1), QStringLiteral("個別に設定する"), unitRect(3900, 270, 2250, 270));
    bindOptions<2>({m_Option3[0], m_Option3[1]}, [](OptionValues& v) -> OptionGroup<2>& { return v.look.panelAssign; });
    static const char16_t* const kGroups[3] = {u"バックライトOFF時の画像：", u"ON1の画像：", u"ON2の画像："};
    // The "内蔵" and "ユーザーパネル" options of each mode, as numbered in the layout.
    const int builtIn[3] = {7, 3, 4};
    const int user[3] = {6, 2, 5};
    for (int m = 0; m < 3; ++m) {
        // The three groups start at 120, 2655 and 5190 and are 2445 wide, so the last one ends at
        // 7635, inside the 7755 of the surrounding frame.
        QGroupBox* pg = frame(panels, QString::fromUtf16(kGroups[m]), unitRect(120 + 2535 * m, 600, 2445, 1260));
        pg->setObjectName(indexed("panelGroup", m));
        m_panelGroups[static_cast<size_t>(m)] = pg;
        QRadioButton* b = option(pg, indexed("Option3", builtIn[m]), QStringLiteral("内蔵"), unitRect(120, 270, 900, 270));
        QRadioButton* u = option(pg, indexed("Option3", user[m]), QStringLiteral("ユーザーパネル"), unitRect(120, 570, 2175, 270));
        m_Option3[static_cast<size_t>(builtIn[m])] = b;
        m_Option3[static_cast<size_t>(user[m])] = u;
        // The built-in option is passed first and the user panel second, in all three modes,
        // whatever their Option3 numbers are. Swapping them would swap the meaning of
        // look.panelKind for that mode.
        bindOptions<2>({b, u}, [m](OptionValues& v) -> OptionGroup<2>& { return v.look.panelKind[static_cast<size_t>(m)]; });
        QLineEdit* path = textBox(pg, indexed("txtSelectPanel", m), unitRect(120, 870, 1770, 315));
        m_txtSelectPanel[static_cast<size_t>(m)] = path;
        bindText(path, [m](OptionValues& v) -> QString& { return v.look.panelPath[static_cast<size_t>(m)]; });
        QPushButton* pick = button(pg, indexed("Command6", m), QStringLiteral("..."), unitRect(1920, 870, 420, 315));
        connect(pick, &QPushButton::clicked, this, [this, m] { pickPanel(m); });
    }

    // The note at the bottom, its first line on a yellow strip.
    auto* strip = new QWidget(page);
    strip->setObjectName(QStringLiteral("noteStrip"));
    // The strip has the left and top of the note and is one line high. It is created before the
    // label, so it lies beneath it, and the label shows it through because a QLabel paints no
    // background of its own by default.
    strip->setGeometry(unitRect(120, 4275, 5040, 195));
    // A plain QWidget does not paint the Window colour of its palette unless this is switched on.
    strip->setAutoFillBackground(true);
    QPalette sp = strip->palette();
    sp.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0x00));
    strip->setPalette(sp);
    label(page,
          QStringLiteral("※ユーザーパネルには、現在の機種に対応の画像をご使用ください。大きいパネルの場合、はみ出た部分（右・下）"
                         "が切り取られます。逆に小さいパネルの場合は左上から表示され、余白部分はグレーになりますのでご注意ください。"),
          unitRect(120, 4275, 7755, 660), true);
}

void frmOption::buildPage2(QWidget* page) {
    QGroupBox* colors = frame(page, QStringLiteral("デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）"),
                              unitRect(120, 300, 7755, 1440));
    static const char16_t* const kColors[3] = {u"背景色：", u"未発光時の文字色：", u"発光時の文字色："};
    // The index gives the row and the button number: 0 is the background, 1 the unlit and 2 the
    // lit colour. The three bindColor calls below rely on that order. The buttons start 60 units
    // above their captions, so that the two line up by their middles.
    for (int i = 0; i < 3; ++i) {
        label(colors, QString::fromUtf16(kColors[i]), unitRect(180, 360 + 360 * i, 1650, 240));
        m_Command8[static_cast<size_t>(i)] = colorButton(colors, indexed("Command8", i), unitRect(1875, 300 + 360 * i, 600, 330));
    }
    bindColor(m_Command8[0], [](OptionValues& v) -> qint32& { return v.look.digitBack; });
    bindColor(m_Command8[1], [](OptionValues& v) -> qint32& { return v.look.digitBase; });
    bindColor(m_Command8[2], [](OptionValues& v) -> qint32& { return v.look.digitLit; });
    // After the picker, whatever it answered, the preview shows the three colours.
    for (ColorButton* b : m_Command8)
        connect(b, &QPushButton::clicked, this, [this] { refreshPreviewDigit(); });
    label(colors, QStringLiteral("プレビュー"), unitRect(3300, 360, 1200, 240));
    m_M_Degit1 = new M_Degit(colors);
    m_M_Degit1->setObjectName(QStringLiteral("M_Degit1"));
    // The sample digit gets its state the way a stored one does, through ReadProperties. The store
    // holds just the value 123, and the colours come from refreshPreviewDigit.
    DegitPropertyStore preview;
    preview.write(QStringLiteral("Value"), 123);
    m_M_Degit1->ReadProperties(preview);
    m_M_Degit1->move(px(3300), px(660));

    QGroupBox* info = frame(page, QStringLiteral("情報用数字の設定"), unitRect(120, 1860, 7755, 3000));
    // The run of blanks in a caption is the room for a list, found by captionGap as two or more
    // blanks together. Changing the number of blanks moves or resizes the list, and a second run
    // placed before it would take over gap number 0.
    m_Check3[0] = checkBox(info, indexed("Check3", 0), QStringLiteral("停留所の順番（区間・個数）を、　　　　　　  コマ目に表示する。"),
                           unitRect(180, 330, 5850, 300));
    // Check box 4 belongs to the first row: check box 0 ends at 6030 and this one starts at 6075.
    // It is kept short so that it does not cover the list in the first caption.
    m_Check3[4] = checkBox(info, indexed("Check3", 4), QStringLiteral("0から数える"), unitRect(6075, 330, 1500, 300));
    m_Check3[1] = checkBox(info, indexed("Check3", 1), QStringLiteral("整理券番号を、  　　　　　　コマ目に表示する。"),
                           unitRect(180, 750, 5850, 300));
    m_Check3[2] = checkBox(info, indexed("Check3", 2), QStringLiteral("系統番号を、  　　　　　　コマ目に表示する。"),
                           unitRect(180, 1170, 5850, 300));
    m_Check3[3] = checkBox(info, indexed("Check3", 3),
                           QStringLiteral("データの　　　  　　　　　列目の値を、  　　　　　　コマ目に表示する。"),
                           unitRect(180, 1590, 7455, 300));
    // The lists start with an empty rectangle, since their places depend on the measured captions.
    // They are children of the same group as the check boxes, as placeInGap requires.
    for (int i = 0; i < 5; ++i)
        m_Combo4[static_cast<size_t>(i)] = list(info, indexed("Combo4", i), QRect());
    placeInGap(m_Combo4[0], m_Check3[0], 0);
    placeInGap(m_Combo4[1], m_Check3[1], 0);
    placeInGap(m_Combo4[2], m_Check3[2], 0);
    // The last caption has two gaps, and the list numbers run against their order: Combo4 4, the
    // data column, goes into gap 0, and Combo4 3, the cell that shows it, into gap 1. The bindings
    // at the end of the page follow the same crossing.
    placeInGap(m_Combo4[4], m_Check3[3], 0);
    placeInGap(m_Combo4[3], m_Check3[3], 1);
    label(info,
          QStringLiteral("デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして設定してください。また、これら情報用数字は運賃の表示よりも優先されます。"),
          unitRect(180, 2040, 7455, 840), true);
    bindCheck(m_Check3[0], [](OptionValues& v) -> qint16& { return v.info.stopOrderOn; });
    bindList(m_Combo4[0], [](OptionValues& v) -> ListIndex& { return v.info.stopOrderCell; });
    // Check3 4 changes how the stop order is counted, so its binding stands with those of the
    // first row and not in number order.
    bindCheck(m_Check3[4], [](OptionValues& v) -> qint16& { return v.info.countFromZero; });
    bindCheck(m_Check3[1], [](OptionValues& v) -> qint16& { return v.info.ticketNumberOn; });
    bindList(m_Combo4[1], [](OptionValues& v) -> ListIndex& { return v.info.ticketNumberCell; });
    bindCheck(m_Check3[2], [](OptionValues& v) -> qint16& { return v.info.routeNumberOn; });
    bindList(m_Combo4[2], [](OptionValues& v) -> ListIndex& { return v.info.routeNumberCell; });
    bindCheck(m_Check3[3], [](OptionValues& v) -> qint16& { return v.info.dataColumnOn; });
    bindList(m_Combo4[4], [](OptionValues& v) -> ListIndex& { return v.info.dataColumn; });
    bindList(m_Combo4[3], [](OptionValues& v) -> ListIndex& { return v.info.dataColumnCell; });
}

void frmOption::buildPage3(QWidget* page) {
    QGroupBox* name = frame(page, QStringLiteral("停名部分の設定"), unitRect(120, 300, 7755, 1650));
    label(name, QStringLiteral("背景色："), unitRect(180, 390, 900, 240));
    m_Command9[0] = colorButton(name, indexed("Command9", 0), unitRect(1125, 330, 600, 330));
    label(name, QStringLiteral("文字色："), unitRect(2100, 390, 900, 240));
    m_Command9[1] = colorButton(name, indexed("Command9", 1), unitRect(3045, 330, 600, 330));
    label(name, QStringLiteral("フォントオプション："), unitRect(180, 840, 1950, 240));
    // The setting is kept as a ListIndex and not as text, so the position of an entry carries its
    // meaning. A new entry belongs at the end: put in the middle, it would shift the choices
    // already stored. The same holds for Combo6 and Combo5 below.
    m_Combo3 = list(name, QStringLiteral("Combo3"), unitRect(2175, 780, 3750, 330),
                    {QStringLiteral("ゴシック体"), QStringLiteral("明朝体"), QStringLiteral("漢字はゴシック、それ以外は明朝"),
                     QStringLiteral("漢字は明朝、それ以外はゴシック"), QStringLiteral("英数字はゴシック、それ以外は明朝")});
    QCheckBox* check4 = checkBox(name, QStringLiteral("Check4"), QStringLiteral("太字（表示の不具合はサポート対象外）"), unitRect(180, 1230, 4500, 300));

    QGroupBox* prefix = frame(page, QStringLiteral("「次は」の表示設定(データの最初は「次は」は表示されません)"), unitRect(120, 2100, 7755, 2100));
    label(prefix, QStringLiteral("「次は」表示オプション："), unitRect(180, 390, 2250, 240));
    m_Combo6 = list(prefix, QStringLiteral("Combo6"), unitRect(2475, 330, 3750, 330),
                    {QStringLiteral("「次は」表示なし"), QStringLiteral("「次は」を表示（「は」が小さい）"),
                     QStringLiteral("「次は」を表示（同じ大きさ）")});
    label(prefix, QStringLiteral("「次は」の文字色："), unitRect(180, 840, 2250, 240));
    // Command9 runs across both groups: 0 and 1 are the background and text colour of the stop
    // name, 2 is the colour of the prefix.
    m_Command9[2] = colorButton(prefix, indexed("Command9", 2), unitRect(2475, 780, 600, 330));
    label(prefix, QStringLiteral("フォントオプション："), unitRect(180, 1290, 2250, 240));
    m_Combo5 = list(prefix, QStringLiteral("Combo5"), unitRect(2475, 1230, 3750, 330),
                    {QStringLiteral("すべてゴシック体"), QStringLiteral("「は」だけ明朝体"), QStringLiteral("すべて明朝体"),
                     QStringLiteral("「は」だけゴシック体")});
    QCheckBox* check5 = checkBox(prefix, QStringLiteral("Check5"), QStringLiteral("太字（表示の不具合はサポート対象外）"), unitRect(180, 1680, 4500, 300));

    bindColor(m_Command9[0], [](OptionValues& v) -> qint32& { return v.look.chimeiBack; });
    bindColor(m_Command9[1], [](OptionValues& v) -> qint32& { return v.look.chimeiFore; });
    bindList(m_Combo3, [](OptionValues& v) -> ListIndex& { return v.look.fontMode; });
    bindCheck(check4, [](OptionValues& v) -> qint16& { return v.look.fontBold; });
    // The display mode of the prefix is a field of OptionValues itself, while its colour, font
    // mode and bold flag are in look.
    bindList(m_Combo6, [](OptionValues& v) -> ListIndex& { return v.tsugiwaMode; });
    bindColor(m_Command9[2], [](OptionValues& v) -> qint32& { return v.look.tsugiwaColor; });
    bindList(m_Combo5, [](OptionValues& v) -> ListIndex& { return v.look.tsugiwaFontMode; });
    bindCheck(check5, [](OptionValues& v) -> qint16& { return v.look.tsugiwaBold; });

    // English names, for routes whose route file has them.
    QGroupBox* english = frame(page, QStringLiteral("英語の停名（経路ファイルに英語名のある停留所）"), unitRect(120, 4290, 7755, 660));
    english->setObjectName(QStringLiteral("englishLineGroup"));
    m_chkEnglishLine = checkBox(english, QStringLiteral("chkEnglishLine"), QStringLiteral("英語の停名を交互に表示"), unitRect(180, 285, 3600, 300));
    QLabel* seconds = label(english, QStringLiteral("収まる停名の表示時間："), unitRect(3900, 315, 2250, 240));
    m_spnEnglishSeconds = new QSpinBox(english);
    m_spnEnglishSeconds->setObjectName(QStringLiteral("spnEnglishSeconds"));
    m_spnEnglishSeconds->setGeometry(unitRect(6150, 270, 900, 315));
    // Set before the value for the same reason as with the page time: setValue clamps to the
    // current range.
    m_spnEnglishSeconds->setRange(BilingualSecondsMin, BilingualSecondsMax);
    m_spnEnglishSeconds->setSuffix(QStringLiteral("秒"));
    m_spnEnglishSeconds->setValue(BilingualSecondsDefault);
    m_spnEnglishSeconds->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    seconds->setBuddy(m_spnEnglishSeconds);
    bindCheck(m_chkEnglishLine, [](OptionValues& v) -> qint16& { return v.bilingual.line; });
    bindSpin(m_spnEnglishSeconds, [](OptionValues& v) -> qint16& { return v.bilingual.lineSeconds; });
}

void frmOption::buildPage4(QWidget* page) {
    static const char16_t* const kTop[2] = {u"系統設定時のサウンド：", u"リセット時のサウンド："};
    // Sound boxes 0 and 1 are made here, and buildSoundSubPage makes 7 to 10 for stepping and 3 to
    // 6 for announcements. Number 2 is given to no box, so code that walks m_txtSelectSound must
    // not count on finding one there.
    for (int i = 0; i < 2; ++i) {
        const int y = 270 + 330 * i;
        label(page, QString::fromUtf16(kTop[i]), unitRect(180, y + 45, 2070, 240));
        m_txtSelectSound[static_cast<size_t>(i)] = textBox(page, indexed("txtSelectSound", i), unitRect(2250, y, 4950, 315));
        QPushButton* pick = button(page, indexed("cmdSelectSound", i), QStringLiteral("..."), unitRect(7260, y, 480, 315));
        connect(pick, &QPushButton::clicked, this, [this, i] { pickSound(i); });
    }
    // The two toggles in front of the sub-pages: "送り・戻し時のサウンド..." is Option5 1.
    m_Option5[1] = new QPushButton(QStringLiteral("送り・戻し時のサウンド..."), page);
    m_Option5[0] = new QPushButton(QStringLiteral("放送前のサウンド..."), page);
    m_optEnglishSpeech = new QPushButton(QStringLiteral("英語の放送..."), page);
    m_Option5[1]->setGeometry(unitRect(180, 975, 2700, 300));
    m_Option5[0]->setGeometry(unitRect(2940, 975, 2250, 300));
    m_optEnglishSpeech->setGeometry(unitRect(5250, 975, 1800, 300));
    // Checkable push buttons do not exclude each other by themselves. The button group, exclusive
    // by default, keeps one of the three pressed, and a click on the pressed one does not release
    // it.
    auto* toggles = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = i < 2 ? m_Option5[static_cast<size_t>(i)] : m_optEnglishSpeech;
        b->setObjectName(i < 2 ? indexed("Option5", i) : QStringLiteral("optEnglishSpeech"));
        b->setCheckable(true);
        b->setAutoDefault(false);
        toggles->addButton(b);
    }
    m_soundPages = new QStackedWidget(page);
    m_soundPages->setObjectName(QStringLiteral("soundPages"));
    m_soundPages->setGeometry(unitRect(120, 1320, 7755, 3180));
    // The order of these calls gives the page numbers used by setCurrentIndex below: 0 stepping, 1
    // announcements, 2 English. Option5 runs the other way round, so button 1 opens page 0 and
    // button 0 opens page 1.
    m_soundPages->addWidget(buildSoundSubPage(m_soundPages, 0));
    m_soundPages->addWidget(buildSoundSubPage(m_soundPages, 1));
    m_soundPages->addWidget(buildEnglishSpeechPage(m_soundPages));
    connect(m_Option5[1], &QPushButton::clicked, this, [this] { m_soundPages->setCurrentIndex(0); });
    connect(m_Option5[0], &QPushButton::clicked, this, [this] { m_soundPages->setCurrentIndex(1); });
    connect(m_optEnglishSpeech, &QPushButton::clicked, this, [this] { m_soundPages->setCurrentIndex(2); });
    // setChecked emits toggled but not clicked, so the connection above does not run and the page
    // is chosen separately.
    m_Option5[1]->setChecked(true);
    m_soundPages->setCurrentIndex(0);
    label(page, QStringLiteral("「放送前のサウンド」再生時は、停名のスクロールが停止することがありますので、あらかじめご了承ください。"),
          unitRect(180, 4530, 7635, 420), true);

    // The bindings stand at the end because most of these controls, such as Combo1, Option2,
    // Option6, Option7 and sound boxes 3 to 10, come into being inside buildSoundSubPage.
    bindText(m_txtSelectSound[0], [](OptionValues& v) -> QString& { return v.sound.routeSetting; });
    bindText(m_txtSelectSound[1], [](OptionValues& v) -> QString& { return v.sound.reset; });
    bindText(m_txtSelectSound[7], [](OptionValues& v) -> QString& { return v.sound.stepFixed; });
    bindText(m_txtSelectSound[3], [](OptionValues& v) -> QString& { return v.sound.announceFixed; });
    // k is the data value less one: for the value 1, k is 0 and the boxes are 8 for stepping and 4
    // for announcements; for the value 3 they are 10 and 6.
    for (int k = 0; k < 3; ++k) {
        bindText(m_txtSelectSound[static_cast<size_t>(8 + k)], [k](OptionValues& v) -> QString& { return v.sound.step[static_cast<size_t>(k)]; });
        bindText(m_txtSelectSound[static_cast<size_t>(4 + k)], [k](OptionValues& v) -> QString& { return v.sound.announce[static_cast<size_t>(k)]; });
    }
    bindOptions<2>(m_Option6, [](OptionValues& v) -> OptionGroup<2>& { return v.sound.stepPlaying; });
    // Option2 numbers four buttons on two sub-pages. The first pair is the stepping choice and the
    // second pair the announcement choice, so the array is split and not passed whole as Option6
    // and Option7 are.
    bindOptions<2>({m_Option2[0], m_Option2[1]}, [](OptionValues& v) -> OptionGroup<2>& { return v.sound.stepChoice; });
    bindList(m_Combo1, [](OptionValues& v) -> ListIndex& { return v.sound.stepColumn; });
    bindOptions<2>(m_Option7, [](OptionValues& v) -> OptionGroup<2>& { return v.sound.announcePlaying; });
    bindOptions<2>({m_Option2[2], m_Option2[3]}, [](OptionValues& v) -> OptionGroup<2>& { return v.sound.announceChoice; });
}

// Sub-page 2: an English announcement after each Japanese one, from two templates.
QWidget* frmOption::buildEnglishSpeechPage(QWidget* parent) {
    auto* sub = new QGroupBox(QStringLiteral("英語の放送：※経路ファイルに英語名のある停留所だけが対象です。"), parent);
    sub->setObjectName(QStringLiteral("englishSounds"));
    m_chkEnglishSpeech = checkBox(sub, QStringLiteral("chkEnglishSpeech"), QStringLiteral("英語の放送も行う"), unitRect(120, 300, 4500, 300));
    label(sub, QStringLiteral("停留所の放送："), unitRect(120, 795, 1800, 240));
    m_txtEnglishNext = textBox(sub, QStringLiteral("txtEnglishNext"), unitRect(1920, 750, 5730, 315));
    label(sub, QStringLiteral("始発の放送："), unitRect(120, 1215, 1800, 240));
    m_txtEnglishBound = textBox(sub, QStringLiteral("txtEnglishBound"), unitRect(1920, 1170, 5730, 315));
    // QLineEdit counts UTF-16 units, and one unit takes at most three bytes in UTF-8. With a limit
    // of 600 bytes, for example, the box would accept 200 units, which come to 600 bytes at worst.
    for (QLineEdit* box : {m_txtEnglishNext, m_txtEnglishBound})
        box->setMaxLength(BilingualTemplateBytes / 3);  // fits the settings file whatever its letters
    label(sub,
          QStringLiteral("{name_en} は次の停留所の英語名、{headsign_en} は行き先の英語名に置き換わります。"
                         "英語の声の速さ・高さ・音量は放送グループの「調整」で設定します。"),
          unitRect(120, 1620, 7530, 660), true);
    bindCheck(m_chkEnglishSpeech, [](OptionValues& v) -> qint16& { return v.bilingual.speech; });
    bindText(m_txtEnglishNext, [](OptionValues& v) -> QString& { return v.bilingual.nextTemplate; });
    bindText(m_txtEnglishBound, [](OptionValues& v) -> QString& { return v.bilingual.boundTemplate; });
    return sub;
}

// Sub-page 0 "送り・戻し時のサウンド" (stepping) or 1, the one beginning "放送前のサウンド："
// (announcements).
QWidget* frmOption::buildSoundSubPage(QWidget* parent, int which) {
    const bool step = which == 0;
    auto* sub = new QGroupBox(step ? QStringLiteral("送り・戻し時のサウンド")
                                   : QStringLiteral("放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。"),
                              parent);
    sub->setObjectName(step ? QStringLiteral("stepSounds") : QStringLiteral("announceSounds"));
    QGroupBox* playing = frame(sub, QStringLiteral("再生方法"), unitRect(120, 210, 7515, 705));
    const QString what = step ? QStringLiteral("運賃切り替え") : QStringLiteral("放送開始");
    // This must be a reference: the buttons are stored through it into m_Option6 or m_Option7, and
    // a copy would leave the member array unfilled.
    auto& playingOptions = step ? m_Option6 : m_Option7;
    const char* playingName = step ? "Option6" : "Option7";
    playingOptions[0] = option(playing, indexed(playingName, 0),
                               QStringLiteral("同期再生(サウンドが完全に再生された後で%1)").arg(what), unitRect(120, 195, 7275, 240));
    playingOptions[1] = option(playing, indexed(playingName, 1),
                               QStringLiteral("非同期再生(サウンドを再生しながら%1)").arg(what), unitRect(120, 435, 7275, 240));

    // "常に右記のサウンドを鳴らす" with its sound box, then the choice by data.
    const int first = step ? 0 : 2;
    const int fixedBox = step ? 7 : 3;
    m_Option2[static_cast<size_t>(first)] =
        option(sub, indexed("Option2", first), QStringLiteral("常に右記のサウンドを鳴らす"), unitRect(120, 975, 2700, 270));
    // The caption is too long for one line, and a plain QRadioButton does not wrap. Its parent is
    // `sub`, like that of the option above, so the two exclude each other but leave the playing
    // options alone.
    auto* byData = new WrapRadioButton(
        step ? QStringLiteral("運賃データ(*.hy3)の特定の列のデータから判断して、以下の指定したサウンドを鳴らす（指定した列のデータの内容が1～3以外の場合はサウンドは鳴りません）")
             : QStringLiteral("放送データ(*.Tp.csv)内のフラグから判断して、以下の指定したサウンドを鳴らす（フラグの内容が1～3以外の場合はサウンドは鳴りません）"),
        sub);
    byData->setObjectName(indexed("Option2", first + 1));
    byData->setGeometry(unitRect(120, 1290, 7530, 420));
    m_Option2[static_cast<size_t>(first + 1)] = byData;

    // The rows are collected first and the controls made in one loop below. Stepping gives box 7
    // at 945 and boxes 8 to 10 at 2070, 2400 and 2730; announcements give box 3 at 945 and boxes 4
    // to 6 at 1770, 2100 and 2430.
    std::vector<std::pair<int, int>> boxes;  // sound box and its row's top
    boxes.push_back({fixedBox, 945});
    int rowTop = 1770;
    if (step) {
        QLabel* caption = label(sub, QStringLiteral("運賃データの                        　　　　　　　　　列目                     のデータが、"),
                                unitRect(390, 1740, 7260, 300));
        m_Combo1 = list(sub, QStringLiteral("Combo1"), QRect());
        // The caption has a second run of blanks after "列目", but gap 0 is the one in front of it,
        // where the column is chosen.
        placeInGap(m_Combo1, caption, 0);
        // The extra line with the column list pushes the three flag rows down by 300 units on the
        // stepping page.
        rowTop = 2070;
    }
    const int firstFlagBox = step ? 8 : 4;
    for (int k = 0; k < 3; ++k) {
        const int y = rowTop + 330 * k;
        label(sub, QStringLiteral("「%1」の場合").arg(k + 1), unitRect(600, y + 45, 1050, 240));
        boxes.push_back({firstFlagBox + k, y});
    }
    for (const auto& [i, y] : boxes) {
        // The fixed box starts further right, beside its option, and the others beside their short
        // captions. The width 7200 - x ends all of them at 7200: 4350 wide for the fixed box and
        // 5520 for the rest.
        const int x = i == fixedBox ? 2850 : 1680;
        m_txtSelectSound[static_cast<size_t>(i)] = textBox(sub, indexed("txtSelectSound", i), unitRect(x, y, 7200 - x, 315));
        QPushButton* pick = button(sub, indexed("cmdSelectSound", i), QStringLiteral("..."), unitRect(7230, y, 420, 315));
        // The capture is written i = i because i is a structured binding, which C++ before C++20
        // does not let a lambda capture by its plain name.
        connect(pick, &QPushButton::clicked, this, [this, i = i] { pickSound(i); });
    }
    return sub;
}

void frmOption::buildPage5(QWidget* page) {
    m_chkUseSeiriPrev = checkBox(page, QStringLiteral("chkUseSeiriPrev"), QStringLiteral("整理券プレビュー機能を使用する"), unitRect(180, 270, 3750, 270));
    bindCheck(m_chkUseSeiriPrev, [](OptionValues& v) -> qint16& { return v.preview.previewOn; });

    m_plgGroup = frame(page, QStringLiteral("整理券プラグイン設定"), unitRect(120, 600, 7755, 2640));
    m_plgGroup->setObjectName(QStringLiteral("plgGroup"));
    label(m_plgGroup, QStringLiteral("整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）："), unitRect(150, 240, 7455, 240));
    m_txtSeiriPlgDir = textBox(m_plgGroup, QStringLiteral("txtSeiriPlgDir"), unitRect(150, 510, 6450, 315));
    bindText(m_txtSeiriPlgDir, [](OptionValues& v) -> QString& { return v.preview.pluginPath; });
    QPushButton* pickPlg = button(m_plgGroup, QStringLiteral("cmdSeiriPlg"), QStringLiteral("..."), unitRect(6660, 510, 450, 315));
    connect(pickPlg, &QPushButton::clicked, this, &frmOption::pickPlugin);
    // The clear button shows a close cross: "r" in the symbol face where it is installed.
    const bool marlett = QFontDatabase::families().contains(QStringLiteral("Marlett"));
    // Caption and font hang on the same flag: in another font the "r" would appear as a plain
    // letter, so without the symbol face the button shows a multiplication sign in its normal
    // font.
    QPushButton* clear = button(m_plgGroup, QStringLiteral("cmdSeiriPlgClear"), marlett ? QStringLiteral("r") : QStringLiteral("×"),
                                unitRect(7170, 510, 420, 315));
    connect(clear, &QPushButton::clicked, this, &frmOption::clearPlugin);
    if (marlett)
        clear->setFont(QFont(QStringLiteral("Marlett")));
    label(m_plgGroup, QStringLiteral("上記プラグインのプロパティ："), unitRect(150, 930, 3600, 240));
    label(m_plgGroup, QStringLiteral("上記プラグインの特記事項："), unitRect(3930, 930, 3600, 240));
    m_lstPlgProperty = new QListWidget(m_plgGroup);
    m_lstPlgProperty->setObjectName(QStringLiteral("lstPlgProperty"));
    m_lstPlgProperty->setGeometry(unitRect(150, 1200, 3660, 1320));
    m_txtPlgComment = new QPlainTextEdit(m_plgGroup);
    m_txtPlgComment->setObjectName(QStringLiteral("txtPlgComment"));
    m_txtPlgComment->setGeometry(unitRect(3930, 1200, 3675, 1320));
    m_txtPlgComment->setReadOnly(true);
    m_txtPlgComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette grey = m_txtPlgComment->palette();
    // Base is the role behind the text of an entry field. Read-only alone does not change it, so
    // the grey tells the user that nothing can be typed here.
    grey.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    m_txtPlgComment->setPalette(grey);

    m_dateGroup = frame(page, QStringLiteral("日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）"), unitRect(120, 3330, 7755, 1590));
    m_dateGroup->setObjectName(QStringLiteral("dateGroup"));
    m_Option4[0] = option(m_dateGroup, indexed("Option4", 0),
                          QStringLiteral("システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）"), unitRect(150, 240, 7455, 270));
    m_Option4[1] = option(m_dateGroup, indexed("Option4", 1),
                          QStringLiteral("システムの日付を使用（系統設定した時点の日付を保持）"), unitRect(150, 540, 7455, 270));
    label(m_dateGroup,
          QStringLiteral("系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定するまで整理券の日付変更を行いません。"),
          unitRect(420, 825, 7185, 420), true);
    m_Option4[2] = option(m_dateGroup, indexed("Option4", 2), QStringLiteral("右記の日付に固定"), unitRect(150, 1245, 1950, 270));
    // The order of the three options is the order of the choices in preview.dateMode: 0 follows
    // the system date, 1 keeps the date of the route setting and 2 uses the fixed date box.
    bindOptions<3>(m_Option4, [](OptionValues& v) -> OptionGroup<3>& { return v.preview.dateMode; });
    m_txtFixedDate = textBox(m_dateGroup, QStringLiteral("txtFixedDate"), unitRect(2130, 1215, 1350, 315));
    m_txtFixedDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bindText(m_txtFixedDate, [](OptionValues& v) -> QString& { return v.preview.fixedDate; });
    QPushButton* pickDate = button(m_dateGroup, QStringLiteral("cmdDateSelect"), QStringLiteral("日付選択..."), unitRect(3570, 1215, 1200, 315));
    connect(pickDate, &QPushButton::clicked, this, [this] {
        // The record starts zeroed and is used only when the call returns something other than 0;
        // otherwise the date in the box stays. The text takes elements 0, 1 and 3 and skips
        // element 2: with 2024, 5 and 7 in them it becomes "2024/05/07".
        DateRecord date{};
        if (m_library.Call_dlg111(this, date) != 0)
            m_txtFixedDate->setText(QStringLiteral("%1/%2/%3")
                                        .arg(date[0])
                                        .arg(date[1], 2, 10, QLatin1Char('0'))
                                        .arg(date[3], 2, 10, QLatin1Char('0')));
    });
}
