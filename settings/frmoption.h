// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options dialog "オプション": six pages of controls over the simulation's option
// values. The values are the live store: every change in a control is written through at
// once, so every reader sees it at its next use, and the dialog loads its controls from
// the values whenever it is shown (the built-in look of the start writes some of them).
// The look settings reach the fare panel only through SetProp, which "OK" asks for.
//
// Controls carry the names of the dialog's layout as object names; a member of a
// numbered set is "Name(i)", e.g. "Text2(0)", "Option3(7)", "txtSelectSound(10)".
//
// The pages, chosen by the six buttons at the left:
//   page 0 "運賃データと放送用データ": the fare and announcement folders, the panel's ticket
//          layout ("運賃表示の枠");
//   page 1 "パネルと整理券番号表示": the ticket-number labels and the panel pictures;
//   page 2 "デジタル部品と情報用数字": the digit colours with a preview, the information digits;
//   page 3 "停名の設定": the stop name's colours and face, the "次は" prefix;
//   page 4 "サウンド": the cue sounds of route setting, reset, stepping and announcements;
//   page 5 "整理券プレビュー": the ticket preview, its plugin and its date.

#include <QDialog>

class TicketPluginHost;
class Reporter;
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/host.h"
#include "core/optionsport.h"
#include "core/optionvalues.h"
#include "ticket/host.h"

class ColorButton;
class M_Degit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

class frmOption : public QDialog {
    Q_OBJECT
public:
    // A window of its own: the windows that are disabled while it is open do not own it.
    // The pickers come from the host library; the colour picker keeps its custom colours
    // in `custColors` (the settings record's table); the clock gives the date of the load.
    // With Pages::AtFirstShow the pages are built when the dialog is first shown (or
    // ensureBuilt is called); until then the load step and the settings work on the
    // values alone, with the same results.
    // Opened from the console, it is a dialog of `belongsTo` (the fare panel) for the
    // window manager only: no task bar entry of its own.
    enum class Pages { Now, AtFirstShow };
    frmOption(OptionValues& values, HostLibrary& library, CustomColors& custColors, const Clock& clock,
              TicketPluginHost* plugins = nullptr, Reporter* reporter = nullptr, Pages pages = Pages::Now,
              QWidget* belongsTo = nullptr);
    ~frmOption() override;

    // The port the core uses the dialog through.
    OptionsPort& port() { return m_port; }

    // The dialog's font (its controls' captions are measured in it while it is built).
    static QFont dialogFont();

    // Dialog load: runs once, when the dialog is first used.
    void ensureLoaded();
    // Builds the pages if they are not yet.
    void ensureBuilt();

    // Sections 1 to 6 of the settings record: the option values as the dialog holds them,
    // and restoring them into the dialog field by field in the order of the settings
    // layout, each as if the user had set it (an option set chooses it and clears its
    // partners, one cleared is only cleared; a list index outside the list chooses
    // nothing). Restoring re-applies the backlight mode after the panel fields, restores
    // the ticket layout after the preview fields and ends with SetPlgin on the plugin path.
    void GetOptionInfo(OptionValues& out) const;
    void SetOptionInfo(const OptionValues& in);

    // The folder picker: the chosen folder, or the empty text when cancelled.
    QString GetPathString();
    // The colour picker for one colour button; a chosen colour becomes the button's.
    void GetBtnColor(ColorButton* button);
    // Fills the numbering style list with its twelve entries and chooses the first.
    void AddComboItem();
    // Loads and shows a ticket plugin's description; 0 when the path describes no plugin,
    // which leaves the page as it is.
    qint32 SetPlgin(const QString& path);
    // The plugin "..." button and the clear button beside it.
    void pickPlugin();
    void clearPlugin();

    // The page in front (0 to 5) and the sound sub-page in front (0 "送り・戻し時のサウンド",
    // 1 the one beginning "放送前のサウンド：").
    int currentPage() const;
    int currentSoundPage() const;

Q_SIGNALS:
    // "OK": apply the options to the fare panel (SetProp), then the dialog hides.
    void SetPropRequested();
    // Restoring the values applies the current backlight mode (Option4_Click) again.
    void backlightReapplyRequested();

public Q_SLOTS:
    // There is no cancel: Escape and the window manager's close leave the dialog open.
    void reject() override;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildPages();
    // The cell lists, the column lists and the numbering styles, each on its first entry.
    void fillLists();
    void showPluginDescription(const PluginDescription& d);
    // Building, one page at a time.
    void buildPage0(QWidget* page);
    void buildPage1(QWidget* page);
    void buildPage2(QWidget* page);
    void buildPage3(QWidget* page);
    void buildPage4(QWidget* page);
    void buildPage5(QWidget* page);
    QWidget* buildSoundSubPage(QWidget* parent, int which);
    QWidget* buildEnglishSpeechPage(QWidget* parent);

    // Binding a control to its value: the control writes every change through (unless
    // the controls are being loaded) and the loaders set it from the value.
    void bindText(QLineEdit* box, std::function<QString&(OptionValues&)> field);
    void bindCheck(QCheckBox* box, std::function<qint16&(OptionValues&)> field);
    void bindList(QComboBox* list, std::function<ListIndex&(OptionValues&)> field);
    void bindColor(ColorButton* button, std::function<qint32&(OptionValues&)> field);
    template <int N>
    QButtonGroup* bindOptions(const std::array<QRadioButton*, N>& buttons, std::function<OptionGroup<N>&(OptionValues&)> field);
    void bindSpin(QSpinBox* box, std::function<qint16&(OptionValues&)> field);
    // The layout's option buttons, in the order of TicketLayout.
    void bindLayout(const std::array<QRadioButton*, TicketLayoutCount>& buttons);

    // Sets every control from the values, then applies the enabling rules.
    void loadControls();
    // The information digits' cell lists take the entries 1..cellCountOf(layout); the
    // values are left as they are (the loaders show an index past a list as none).
    void fitCellLists();
    void loadControlsIfBuilt();
    // The enabling rules: the page seconds, ticket-number group, information digit lists,
    // the three panel groups, the two preview groups.
    void applyRules();
    // The preview digit takes the three digit colours.
    void refreshPreviewDigit();
    void pickSound(int i);
    void pickPanel(int i);
    void openFolder(int i);

    OptionValues& m_values;
    HostLibrary& m_library;
    CustomColors& m_custColors;
    const Clock& m_clock;
    bool m_loaded = false;
    bool m_loading = false;
    std::optional<PluginDescription> m_pluginShown;  // the description the plugin page shows
    std::vector<std::function<void()>> m_loaders;

    std::array<QPushButton*, 6> m_pageButtons{};  // the page buttons at the left, pages 0..5
    QStackedWidget* m_pages = nullptr;             // the six pages; null until built
    QPushButton* m_ok = nullptr;                   // "OK" (object name Command4)
    // Page 0.
    std::array<QLineEdit*, 2> m_Text2{};  // folder boxes: 0 fare data (*.hy3), 1 announcement data (*Tp.csv)
    QGroupBox* m_ticketLayoutGroup = nullptr;  // "運賃表示の枠": the panel's ticket layout
    // Its options, one per TicketLayout in order: "24枠（標準）", "24枠・ページ切替", "30枠",
    // "36枠", "48枠".
    std::array<QRadioButton*, TicketLayoutCount> m_optTicketLayout{};
    // "ページ切替": how long a page stays up, 1..30 s; usable while "24枠・ページ切替" is
    // chosen, like its caption m_lblPageSeconds.
    QSpinBox* m_spnPageSeconds = nullptr;
    QCheckBox* m_chkControl = nullptr;  // "外部からの操作を許可する": the control socket
    QCheckBox* m_chkEnglishLine = nullptr;     // "英語の停名を交互に表示"
    QSpinBox* m_spnEnglishSeconds = nullptr;
    QPushButton* m_optEnglishSpeech = nullptr;  // the sound page's third toggle
    QCheckBox* m_chkEnglishSpeech = nullptr;   // "英語の放送も行う"
    QLineEdit* m_txtEnglishNext = nullptr;
    QLineEdit* m_txtEnglishBound = nullptr;
    QLabel* m_lblPageSeconds = nullptr;
    // Page 1.
    QCheckBox* m_Check1 = nullptr;         // "整理券番号自動表示機能を使用": ticket-number labels on
    QGroupBox* m_ticketGroup = nullptr;    // the ticket-number frame that m_Check1 heads and enables
    std::array<ColorButton*, 3> m_Command5{};  // ticket-number label colour for OFF, ON1, ON2
    QComboBox* m_Combo2 = nullptr;         // "整理券番号表示設定": the twelve numbering styles
    // "本体パネル": 0 "内蔵しているパネルを自動で割り当てる", 1 "個別に設定する"; per mode
    // OFF / ON1 / ON2 "内蔵" 7 / 3 / 4 and "ユーザーパネル" 6 / 2 / 5.
    std::array<QRadioButton*, 8> m_Option3{};
    std::array<QGroupBox*, 3> m_panelGroups{};     // the picture group of OFF, ON1, ON2
    std::array<QLineEdit*, 3> m_txtSelectPanel{};  // user panel picture file of OFF, ON1, ON2
    // Page 2.
    std::array<ColorButton*, 3> m_Command8{};  // digit colours: 0 background, 1 unlit, 2 lit
    M_Degit* m_M_Degit1 = nullptr;             // "プレビュー": 123 in the three digit colours
    // Information digits ("情報用数字の設定"): 0 stop order, 1 ticket number, 2 route number,
    // 3 a data column's value, each shown in a chosen cell; 4 "0から数える" (stop order from 0).
    std::array<QCheckBox*, 5> m_Check3{};
    // Their lists: the cell (1 to the ticket layout's cell count: 24, 30, 36 or 48) of
    // 0 stop order, 1 ticket number, 2 route number, 3 the data column's value; 4 that data
    // column (1..150).
    std::array<QComboBox*, 5> m_Combo4{};
    // Page 3.
    std::array<ColorButton*, 3> m_Command9{};  // stop name 0 background, 1 text; 2 "次は" colour
    QComboBox* m_Combo3 = nullptr;  // stop-name face rule ("フォントオプション：", five entries)
    QComboBox* m_Combo5 = nullptr;  // "次は" face rule (four entries)
    QComboBox* m_Combo6 = nullptr;  // "「次は」表示オプション：": none, small は, same size
    // Page 4.
    // Sound files: 0 route setting, 1 reset, 2 not used; announcements 3 the fixed one, 4..6
    // flags 1..3; stepping 7 the fixed one, 8..10 column values 1..3.
    std::array<QLineEdit*, 11> m_txtSelectSound{};
    // The toggles of the two sub-pages: 1 "送り・戻し時のサウンド...", 0 "放送前のサウンド...".
    std::array<QPushButton*, 2> m_Option5{};
    QStackedWidget* m_soundPages = nullptr;   // sub-page 0 stepping, 1 announcements
    // Which sound: stepping 0 "常に右記のサウンドを鳴らす", 1 by a fare data column;
    // announcements 2 always the fixed one, 3 by the announcement's flag.
    std::array<QRadioButton*, 4> m_Option2{};
    std::array<QRadioButton*, 2> m_Option6{};  // stepping sound: 0 synchronous, 1 asynchronous
    std::array<QRadioButton*, 2> m_Option7{};  // announcement sound: 0 synchronous, 1 asynchronous
    QComboBox* m_Combo1 = nullptr;             // the fare data column (1..150) that picks the step sound
    // Page 5.
    QCheckBox* m_chkUseSeiriPrev = nullptr;  // "整理券プレビュー機能を使用する"
    QGroupBox* m_plgGroup = nullptr;   // "整理券プラグイン設定", shown while the preview is on
    QGroupBox* m_dateGroup = nullptr;  // "日付の設定", the ticket date; shown likewise
    // The ticket plugins and where a bad plugin is told (none: no plugin loads).
    TicketPluginHost* m_ticketPlugin = nullptr;
    Reporter* m_reporter = nullptr;
    QLineEdit* m_txtSeiriPlgDir = nullptr;     // the ticket plugin's path (a .4SP file)
    QListWidget* m_lstPlgProperty = nullptr;   // "上記プラグインのプロパティ：", its property lines
    QPlainTextEdit* m_txtPlgComment = nullptr; // "上記プラグインの特記事項：", its remarks
    // Ticket date: 0 today's at each print, 1 the day of the route setting, 2 the fixed date.
    std::array<QRadioButton*, 3> m_Option4{};
    QLineEdit* m_txtFixedDate = nullptr;       // the fixed date (yyyy/MM/dd), set by "日付選択..."

    // What the core asks of the dialog.
    class Port final : public OptionsPort {
    public:
        explicit Port(frmOption& dialog) : d(dialog) {}
        void Form_Load() override { d.ensureLoaded(); }
        void SetOptionInfo(const OptionValues& stored) override { d.SetOptionInfo(stored); }
        void exec() override;

    private:
        frmOption& d;
    };
    QWidget* m_belongsTo = nullptr;
    Port m_port{*this};
};
