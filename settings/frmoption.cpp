// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmoption.h"

#include "core/report.h"
#include "ticket/host.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include "controls/digit/digitcell.h"
#include "core/paths.h"
#include "core/seiriken.h"
#include "core/units.h"
#include "settings/optionwidgets.h"
#include "settings/x11hints.h"

namespace {

// The number of entries of each list, for the restore's range check; a cell list has the
// cells of the ticket layout (cellCountOf).
constexpr int kColumns = 150;
constexpr int kFaceRules = 5;
constexpr int kTsugiwaModes = 3;
constexpr int kTsugiwaFaceRules = 4;

// The cells the information digits are shown in: stop order, ticket number, route number,
// the data column's value.
std::array<ListIndex*, 4> chosenCells(InfoDigitOptions& info) {
    return {&info.stopOrderCell, &info.ticketNumberCell, &info.routeNumberCell, &info.dataColumnCell};
}

// Restoring one stored value into a control's value, as setting the control would.
void restoreText(QString& field, const QString& stored) { field = stored; }
void restoreColor(qint32& field, qint32 stored) { field = stored; }
void restoreCheck(qint16& field, qint16 stored) { field = stored != 0 ? 1 : 0; }
void restoreList(ListIndex& field, ListIndex stored, int count) {
    field.index = stored.index >= 0 && stored.index < count ? stored.index : qint16(-1);
}
// An option set to a non-zero value is chosen and clears its partners; set to 0 it is
// only cleared, so a pair stored as two zeros comes back with neither chosen.
template <int N>
void restoreOption(OptionGroup<N>& group, int k, qint16 stored) {
    if (stored != 0)
        group.choose(k);
    else
        group.choice[static_cast<size_t>(k)] = 0;
}
template <int N>
void restoreOptions(OptionGroup<N>& group, const OptionGroup<N>& stored, std::initializer_list<int> order) {
    for (int k : order)
        restoreOption(group, k, stored.choice[static_cast<size_t>(k)]);
}

// A filter list for the host's file picker: description and pattern items, each ended by
// a NUL, and one more NUL at the end.
QString filterList(std::initializer_list<const char16_t*> items) {
    QString list;
    for (const char16_t* item : items)
        list += QString::fromUtf16(item) + QChar(0);
    return list + QChar(0);
}

}  // namespace

frmOption::frmOption(OptionValues& values, HostLibrary& library, CustomColors& custColors, const Clock& clock,
                     TicketPluginHost* plugins, Reporter* reporter, Pages pages, QWidget* belongsTo)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_values(values),
      m_library(library),
      m_custColors(custColors),
      m_clock(clock),
      m_ticketPlugin(plugins),
      m_reporter(reporter),
      m_belongsTo(belongsTo) {
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("オプション"));
    setFixedSize(unitSize(9570, 5610));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    p.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    // Disabled captions in dark grey: the default light grey vanishes on this background.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    setPalette(p);
    setFont(dialogFont());
    if (pages == Pages::Now)
        buildPages();
}

void frmOption::ensureBuilt() {
    if (m_pages)
        return;
    buildPages();
    if (!m_loaded)
        return;
    // The load step ran on the values alone: its lists are filled now, without writing
    // through (the values already hold what filling them chose), and every control takes
    // its value.
    m_loading = true;
    fillLists();
    m_loading = false;
    m_M_Degit1->setDegitSize(0);
    loadControls();
    if (m_pluginShown)
        showPluginDescription(*m_pluginShown);
}

void frmOption::setVisible(bool visible) {
    if (visible)
        ensureBuilt();
    QDialog::setVisible(visible);
}

void frmOption::buildPages() {
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->setGeometry(unitRect(1455, 75, 8000, 5000));
    static const char16_t* const kButtonCaptions[6] = {
        u"運賃データと　放送用データ", u"パネルと整理券番号表示", u"デジタル部品と情報用数字",
        u"停名の設定", u"サウンド", u"　　整理券　　　プレビュー"};
    static const char16_t* const kPageCaptions[6] = {
        u"運賃データと放送用データ", u"パネルと整理券番号表示", u"デジタル部品と情報用数字", u"停名の設定",
        u"サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）", u"整理券プレビュー"};
    const int buttonY[6] = {45, 900, 1740, 2580, 3420, 4260};
    auto* pageGroup = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        // Made inside the stack: a page made alone would be a window of its own until
        // added, its caption measured in another font first.
        auto* page = new QGroupBox(QString::fromUtf16(kPageCaptions[i]), m_pages);
        page->setObjectName(QStringLiteral("page(%1)").arg(i));
        m_pages->addWidget(page);
        auto* b = new CaptionButton(QString::fromUtf16(kButtonCaptions[i]), this);
        b->setObjectName(QStringLiteral("pageButton(%1)").arg(i));
        b->setGeometry(unitRect(90, buttonY[i], 1250, 833));
        b->setAutoDefault(false);
        pageGroup->addButton(b, i);
        m_pageButtons[static_cast<size_t>(i)] = b;
        connect(b, &QPushButton::clicked, m_pages, [this, i] { m_pages->setCurrentIndex(i); });
    }
    buildPage0(m_pages->widget(0));
    buildPage1(m_pages->widget(1));
    buildPage2(m_pages->widget(2));
    buildPage3(m_pages->widget(3));
    buildPage4(m_pages->widget(4));
    buildPage5(m_pages->widget(5));
    m_pageButtons[0]->setChecked(true);
    m_pages->setCurrentIndex(0);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("Command4"));
    m_ok->setGeometry(unitRect(7995, 5145, 1380, 375));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        Q_EMIT SetPropRequested();
        accept();
    });
    loadControls();
}

frmOption::~frmOption() = default;

namespace {
// While the dialog is open, a minimised or hidden dialog comes back to the front as soon
// as another window of the program is activated or clicked (a modal dialog out of sight
// would leave the disabled windows with no way back).
class BringsBack final : public QObject {
public:
    explicit BringsBack(QDialog& dialog) : m_dialog(dialog) {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
            if (w && w != m_dialog.windowHandle())
                bringBack();
        });
        connect(&m_dialog, &QDialog::finished, this, [this] { m_done = true; });
        m_native = watchOtherWindows(&dialog, [this] { bringBack(); });
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &m_dialog && w->isVisible() && !w->isMinimized())
                m_shown << w;
    }
    ~BringsBack() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::WindowStateChange:
            // A window manager that minimises a dialog's whole family (openbox) takes the
            // other windows with it: they come back at once, to be clicked.
            if (auto* w = qobject_cast<QWidget*>(o); w && m_shown.contains(w) && w->isMinimized())
                QMetaObject::invokeMethod(w, &QWidget::showNormal, Qt::QueuedConnection);
            break;
        case QEvent::WindowActivate:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            if (o->isWidgetType() && static_cast<QWidget*>(o)->window() != &m_dialog)
                bringBack();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void bringBack() {
        const bool inFront = m_dialog.isVisible() && !m_dialog.isMinimized() &&
                             (!m_dialog.windowHandle() || m_dialog.windowHandle()->isExposed());
        if (m_done || inFront)
            return;
        // Queued: the activation that asks for it is still being handled.
        QMetaObject::invokeMethod(
            &m_dialog,
            [d = &m_dialog] {
                d->showNormal();
                d->raise();
                d->activateWindow();
            },
            Qt::QueuedConnection);
    }

    QDialog& m_dialog;
    bool m_done = false;
    QList<QPointer<QWidget>> m_shown;  // the other windows shown when the dialog opened
    std::unique_ptr<QAbstractNativeEventFilter> m_native;
};
}  // namespace

void frmOption::Port::exec() {
    d.winId();
    if (d.m_belongsTo && d.windowHandle() && d.m_belongsTo->windowHandle())
        d.windowHandle()->setTransientParent(d.m_belongsTo->windowHandle());
    askTitleBarOnly(&d);
    BringsBack bringsBack(d);
    d.QDialog::exec();
}

QFont frmOption::dialogFont() {
    QFont f;
    f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    f.setPointSizeF(9);
    return f;
}

void frmOption::ensureLoaded() {
    if (m_loaded)
        return;
    m_loaded = true;
    const QString today = m_clock.now().date().toString(QStringLiteral("yyyy/MM/dd"));
    if (!m_pages) {
        // Not built yet: what the steps below write through, written directly.
        InfoDigitOptions& info = m_values.info;
        for (ListIndex* chosen : {&info.stopOrderCell, &info.ticketNumberCell, &info.routeNumberCell,
                                  &info.dataColumnCell, &info.dataColumn, &m_values.sound.stepColumn,
                                  &m_values.look.labelStyle})
            chosen->index = 0;
        m_values.preview.fixedDate = today;
        return;
    }
    // 1. The preview digit's size class.
    m_M_Degit1->setDegitSize(0);
    // 2-4. The cell lists, the column lists and the numbering styles, each on its first
    //      entry.
    fillLists();
    // 5. The fixed ticket date starts as today's date.
    m_txtFixedDate->setText(today);
    applyRules();
}

void frmOption::fillLists() {
    const int cellCount = cellCountOf(m_values.tickets.layout);
    QStringList cells, columns;
    for (int n = 1; n <= kColumns; ++n) {
        columns << QString::number(n);
        if (n <= cellCount)
            cells << QString::number(n);
    }
    for (int i = 0; i < 4; ++i) {
        m_Combo4[static_cast<size_t>(i)]->addItems(cells);
        m_Combo4[static_cast<size_t>(i)]->setCurrentIndex(0);
    }
    for (QComboBox* list : {m_Combo1, m_Combo4[4]}) {
        list->addItems(columns);
        list->setCurrentIndex(0);
    }
    AddComboItem();
}

void frmOption::AddComboItem() {
    ensureBuilt();
    for (int style = 0; style < SeirikenStyleCount; ++style)
        m_Combo2->addItem(seirikenStyleListText(style));
    m_Combo2->setCurrentIndex(0);
}

void frmOption::GetOptionInfo(OptionValues& out) const {
    // Every control writes its changes through, so the values are what the controls hold.
    out = m_values;
}

void frmOption::SetOptionInfo(const OptionValues& in) {
    ensureLoaded();
    const OptionValues s = in;  // `in` may be the values themselves
    OptionValues& v = m_values;
    LookOptions& look = v.look;

    // 1. Fields 1 to 19: folders, label switch, label colours, style, padding, the eight
    //    panel options, the three panel paths.
    restoreText(v.fareFolder, s.fareFolder);
    restoreText(v.announcementFolder, s.announcementFolder);
    restoreCheck(look.labelsOn, s.look.labelsOn);
    for (size_t m = 0; m < 3; ++m)
        restoreColor(look.labelColor[m], s.look.labelColor[m]);
    restoreList(look.labelStyle, s.look.labelStyle, SeirikenStyleCount);
    restoreCheck(look.labelPad, s.look.labelPad);
    restoreOptions(look.panelAssign, s.look.panelAssign, {0, 1});
    for (size_t m = 0; m < 3; ++m)
        restoreOptions(look.panelKind[m], s.look.panelKind[m], {0, 1});
    for (size_t m = 0; m < 3; ++m)
        restoreText(look.panelPath[m], s.look.panelPath[m]);
    loadControlsIfBuilt();
    // 2. The current backlight mode once more.
    Q_EMIT backlightReapplyRequested();

    // 3. Fields 20 to 32: digit colours and the information digits, their cells those of
    //    the layout restored in step 8.
    const int cells = cellCountOf(ticketLayoutFromNumber(int(s.tickets.layout)));
    restoreColor(look.digitBack, s.look.digitBack);
    restoreColor(look.digitBase, s.look.digitBase);
    restoreColor(look.digitLit, s.look.digitLit);
    InfoDigitOptions& info = v.info;
    restoreCheck(info.stopOrderOn, s.info.stopOrderOn);
    restoreList(info.stopOrderCell, s.info.stopOrderCell, cells);
    restoreCheck(info.countFromZero, s.info.countFromZero);
    restoreCheck(info.ticketNumberOn, s.info.ticketNumberOn);
    restoreList(info.ticketNumberCell, s.info.ticketNumberCell, cells);
    restoreCheck(info.routeNumberOn, s.info.routeNumberOn);
    restoreList(info.routeNumberCell, s.info.routeNumberCell, cells);
    restoreCheck(info.dataColumnOn, s.info.dataColumnOn);
    restoreList(info.dataColumn, s.info.dataColumn, kColumns);
    restoreList(info.dataColumnCell, s.info.dataColumnCell, cells);
    loadControlsIfBuilt();
    // 4. The preview digit, as after a digit colour button.
    if (m_pages)
        refreshPreviewDigit();

    // 5. Fields 33 to 40: the stop name and its prefix.
    restoreColor(look.chimeiBack, s.look.chimeiBack);
    restoreColor(look.chimeiFore, s.look.chimeiFore);
    restoreList(look.fontMode, s.look.fontMode, kFaceRules);
    restoreCheck(look.fontBold, s.look.fontBold);
    restoreList(v.tsugiwaMode, s.tsugiwaMode, kTsugiwaModes);
    restoreColor(look.tsugiwaColor, s.look.tsugiwaColor);
    restoreList(look.tsugiwaFontMode, s.look.tsugiwaFontMode, kTsugiwaFaceRules);
    restoreCheck(look.tsugiwaBold, s.look.tsugiwaBold);

    // 6. Sounds: 41, 42; then 45, 46, 43, 44, 47 to 51; then 54, 55, 52, 53, 56 to 59.
    SoundOptions& snd = v.sound;
    restoreText(snd.routeSetting, s.sound.routeSetting);
    restoreText(snd.reset, s.sound.reset);
    restoreOptions(snd.stepPlaying, s.sound.stepPlaying, {PlaySync, PlayAsync});
    restoreOptions(snd.stepChoice, s.sound.stepChoice, {SoundAlways, SoundByData});
    restoreText(snd.stepFixed, s.sound.stepFixed);
    restoreList(snd.stepColumn, s.sound.stepColumn, kColumns);
    for (size_t k = 0; k < 3; ++k)
        restoreText(snd.step[k], s.sound.step[k]);
    restoreOptions(snd.announcePlaying, s.sound.announcePlaying, {PlaySync, PlayAsync});
    restoreOptions(snd.announceChoice, s.sound.announceChoice, {SoundAlways, SoundByData});
    restoreText(snd.announceFixed, s.sound.announceFixed);
    for (size_t k = 0; k < 3; ++k)
        restoreText(snd.announce[k], s.sound.announce[k]);

    // 7. Fields 60 to 65: the ticket preview.
    PreviewOptions& pv = v.preview;
    restoreCheck(pv.previewOn, s.preview.previewOn);
    restoreText(pv.pluginPath, s.preview.pluginPath);
    restoreOptions(pv.dateMode, s.preview.dateMode, {DateToday, DateKeptAtRouteSetting, DateFixed});
    restoreText(pv.fixedDate, s.preview.fixedDate);
    loadControlsIfBuilt();

    // 8. The ticket layout of the extension block: a number of no layout is the standard
    //    layout, the page time is held to 1..30 s.
    v.tickets.layout = ticketLayoutFromNumber(int(s.tickets.layout));
    v.tickets.pageSeconds = static_cast<qint16>(qBound(PageSecondsMin, int(s.tickets.pageSeconds), PageSecondsMax));
    // The drive's settings have no control here: kept as they are, for the console to
    // read. "外部からの操作を許可する" is on the first page.
    v.drive = s.drive;
    restoreCheck(v.control.enabled, s.control.enabled);
    // The English line and announcements: checks are 0 or 1, the seconds held to 1..30.
    v.bilingual.line = s.bilingual.line ? 1 : 0;
    v.bilingual.speech = s.bilingual.speech ? 1 : 0;
    v.bilingual.lineSeconds =
        static_cast<qint16>(qBound(BilingualSecondsMin, int(s.bilingual.lineSeconds), BilingualSecondsMax));
    v.bilingual.nextTemplate = s.bilingual.nextTemplate;
    v.bilingual.boundTemplate = s.bilingual.boundTemplate;
    loadControlsIfBuilt();

    // 9. The stored plugin; whether it loads does not matter here.
    SetPlgin(pv.pluginPath);
}

qint32 frmOption::SetPlgin(const QString& path) {
    if (path.isEmpty() || !m_ticketPlugin)
        return 0;
    // The plugin host sizes the preview picture and adds the companies; the page shows
    // the remarks and the property lines. A path that is no plugin changes nothing.
    const std::optional<PluginDescription> d = m_ticketPlugin->SetPlgin(path);
    if (!d)
        return 0;
    m_pluginShown = *d;
    if (m_pages)
        showPluginDescription(*d);
    return 1;
}

void frmOption::showPluginDescription(const PluginDescription& d) {
    m_txtPlgComment->setPlainText(d.remarks);
    m_lstPlgProperty->clear();
    m_lstPlgProperty->addItems(d.properties);
}

void frmOption::pickPlugin() {
    ensureBuilt();
    static const QString filters = filterList({u"整理券プラグイン(*.4SP)", u"*.4SP"});
    const QString path = m_library.Zelmora3FileDlg(this, filters, QStringLiteral("プラグインの選択"));
    if (path.isEmpty())
        return;
    if (m_ticketPlugin)
        m_ticketPlugin->clearCompanyList();
    if (SetPlgin(path) != 0) {
        m_txtSeiriPlgDir->setText(path);
        m_values.preview.pluginPath = path;
        return;
    }
    // The previous plugin's path, properties and remarks stay; the company list stays empty.
    // The box says why in its detailed text, as zelmora-ticket info does.
    if (m_reporter)
        m_reporter->reportTitled(QStringLiteral("プラグインロードエラー"),
                                 QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"), ReportIcon::Error,
                                 m_ticketPlugin ? m_ticketPlugin->plugins().load(path).error : QString());
}

void frmOption::clearPlugin() {
    ensureBuilt();
    m_pluginShown.reset();
    m_txtSeiriPlgDir->clear();
    m_values.preview.pluginPath.clear();
    m_lstPlgProperty->clear();
    m_txtPlgComment->clear();
}

QString frmOption::GetPathString() {
    return m_library.Zelmora3FolderDlg(this, QStringLiteral("フォルダーを選択してください"));
}

void frmOption::GetBtnColor(ColorButton* button) {
    qint32 color = button->color();
    if (m_library.Zelmora3ChooseColor(this, color, m_custColors) != 0)
        button->setColor(color);
}

void frmOption::pickSound(int i) {
    static const QString filters = filterList({u"Waveサウンド(*.wav)", u"*.wav", u"MIDIサウンド(*.mid)", u"*.mid"});
    const QString file = m_library.Zelmora3FileDlg(this, filters, QStringLiteral("サウンドの選択"));
    if (!file.isEmpty())
        m_txtSelectSound[static_cast<size_t>(i)]->setText(file);
}

void frmOption::pickPanel(int i) {
    static const QString filters =
        filterList({u"ビットマップ(*.bmp)", u"*.bmp", u"GIF画像(*.gif)", u"*.gif", u"JPEG画像(*.jpg)", u"*.jpg"});
    // The path only: the option "ユーザーパネル" and the panel stay as they are until the
    // mode is applied again.
    const QString file = m_library.Zelmora3FileDlg(this, filters, QStringLiteral("パネル画像の選択"));
    if (!file.isEmpty())
        m_txtSelectPanel[static_cast<size_t>(i)]->setText(file);
}

void frmOption::openFolder(int i) {
    // The desktop's "open" on the folder; a failure shows nothing.
    const QString text = m_Text2[static_cast<size_t>(i)]->text();
    if (text.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(toLocalPath(text)).absoluteFilePath()));
}

int frmOption::currentPage() const { return m_pages ? m_pages->currentIndex() : 0; }
int frmOption::currentSoundPage() const { return m_soundPages ? m_soundPages->currentIndex() : 0; }

void frmOption::reject() {}

void frmOption::showEvent(QShowEvent* event) {
    ensureLoaded();
    loadControls();
    QDialog::showEvent(event);
}

void frmOption::bindText(QLineEdit* box, std::function<QString&(OptionValues&)> field) {
    connect(box, &QLineEdit::textChanged, this, [this, field](const QString& text) {
        if (!m_loading)
            field(m_values) = text;
    });
    m_loaders.push_back([this, box, field] { box->setText(field(m_values)); });
}

void frmOption::bindCheck(QCheckBox* box, std::function<qint16&(OptionValues&)> field) {
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        if (m_loading)
            return;
        field(m_values) = on ? 1 : 0;
        applyRules();
    });
    m_loaders.push_back([this, box, field] { box->setChecked(field(m_values) != 0); });
}

void frmOption::bindList(QComboBox* list, std::function<ListIndex&(OptionValues&)> field) {
    connect(list, &QComboBox::currentIndexChanged, this, [this, field](int index) {
        if (!m_loading)
            field(m_values).index = static_cast<qint16>(index);
    });
    m_loaders.push_back([this, list, field] {
        const qint16 index = field(m_values).index;
        list->setCurrentIndex(index < list->count() ? index : -1);
    });
}

void frmOption::bindColor(ColorButton* button, std::function<qint32&(OptionValues&)> field) {
    connect(button, &ColorButton::colorChanged, this, [this, field](qint32 color) {
        if (!m_loading)
            field(m_values) = color;
    });
    connect(button, &QPushButton::clicked, this, [this, button] { GetBtnColor(button); });
    m_loaders.push_back([this, button, field] { button->setColor(field(m_values)); });
}

template <int N>
QButtonGroup* frmOption::bindOptions(const std::array<QRadioButton*, N>& buttons,
                                     std::function<OptionGroup<N>&(OptionValues&)> field) {
    auto* group = new QButtonGroup(this);
    for (int k = 0; k < N; ++k)
        group->addButton(buttons[static_cast<size_t>(k)], k);
    connect(group, &QButtonGroup::idToggled, this, [this, field](int k, bool on) {
        if (m_loading || !on)
            return;
        field(m_values).choose(k);
        applyRules();
    });
    m_loaders.push_back([this, group, buttons, field] {
        // An exclusive group cannot show "none chosen": it is lifted while the buttons
        // are set.
        const OptionGroup<N>& g = field(m_values);
        group->setExclusive(false);
        for (int k = 0; k < N; ++k)
            buttons[static_cast<size_t>(k)]->setChecked(g.choice[static_cast<size_t>(k)] != 0);
        group->setExclusive(true);
    });
    return group;
}

void frmOption::bindSpin(QSpinBox* box, std::function<qint16&(OptionValues&)> field) {
    connect(box, &QSpinBox::valueChanged, this, [this, field](int value) {
        if (!m_loading)
            field(m_values) = static_cast<qint16>(value);
    });
    m_loaders.push_back([this, box, field] { box->setValue(field(m_values)); });
}

void frmOption::bindLayout(const std::array<QRadioButton*, TicketLayoutCount>& buttons) {
    auto* group = new QButtonGroup(this);
    for (int k = 0; k < TicketLayoutCount; ++k)
        group->addButton(buttons[static_cast<size_t>(k)], k);
    connect(group, &QButtonGroup::idToggled, this, [this](int k, bool on) {
        if (m_loading || !on)
            return;
        // The cell lists offer the layout's cells: a chosen cell it lacks becomes none.
        m_values.tickets.layout = static_cast<TicketLayout>(k);
        const int cells = cellCountOf(m_values.tickets.layout);
        for (ListIndex* chosen : chosenCells(m_values.info))
            if (chosen->index >= cells)
                chosen->index = -1;
        loadControls();
    });
    m_loaders.push_back([this, buttons] {
        buttons[static_cast<size_t>(ticketLayoutFromNumber(int(m_values.tickets.layout)))]->setChecked(true);
    });
}

template QButtonGroup* frmOption::bindOptions<2>(const std::array<QRadioButton*, 2>&, std::function<OptionGroup<2>&(OptionValues&)>);
template QButtonGroup* frmOption::bindOptions<3>(const std::array<QRadioButton*, 3>&, std::function<OptionGroup<3>&(OptionValues&)>);

void frmOption::loadControlsIfBuilt() {
    if (m_pages)
        loadControls();
}

void frmOption::loadControls() {
    m_loading = true;
    fitCellLists();
    for (const auto& load : m_loaders)
        load();
    m_loading = false;
    refreshPreviewDigit();
    applyRules();
}

void frmOption::fitCellLists() {
    const int cells = cellCountOf(m_values.tickets.layout);
    for (size_t i = 0; i < 4; ++i) {
        QComboBox* list = m_Combo4[i];
        if (list->count() == 0)
            continue;  // filled by the load step
        while (list->count() > cells)
            list->removeItem(list->count() - 1);
        while (list->count() < cells)
            list->addItem(QString::number(list->count() + 1));
    }
}

void frmOption::applyRules() {
    const OptionValues& v = m_values;
    const bool pages = turnsPages(v.tickets.layout);
    m_spnPageSeconds->setEnabled(pages);
    m_lblPageSeconds->setEnabled(pages);
    m_ticketGroup->setEnabled(v.look.labelsOn != 0);
    const InfoDigitOptions& info = v.info;
    m_Combo4[0]->setEnabled(info.stopOrderOn != 0);
    m_Check3[4]->setEnabled(info.stopOrderOn != 0);
    m_Combo4[1]->setEnabled(info.ticketNumberOn != 0);
    m_Combo4[2]->setEnabled(info.routeNumberOn != 0);
    m_Combo4[3]->setEnabled(info.dataColumnOn != 0);
    m_Combo4[4]->setEnabled(info.dataColumnOn != 0);
    // The per-mode panel groups count only while the panels are not assigned automatically.
    const bool ownPanels = !v.look.panelAssign.isChosen(0);
    for (QGroupBox* g : m_panelGroups) {
        g->setVisible(ownPanels);
        g->setEnabled(ownPanels);
    }
    const bool preview = v.preview.previewOn != 0;
    for (QGroupBox* g : {m_plgGroup, m_dateGroup}) {
        g->setVisible(preview);
        g->setEnabled(preview);
    }
}

void frmOption::refreshPreviewDigit() {
    m_M_Degit1->setBackColor(static_cast<quint32>(m_Command8[0]->color()));
    m_M_Degit1->setBaseForeColor(static_cast<quint32>(m_Command8[1]->color()));
    m_M_Degit1->setDegitForeColor(static_cast<quint32>(m_Command8[2]->color()));
}
