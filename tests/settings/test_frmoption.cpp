// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog: every stored control at first start and after a restore, the
// restore's order and its option, list and check rules, the enabling rules by clicks, the
// pages, "OK", and the buttons that open the host's pickers, on the recording host.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "app/composition.h"
#include "controls/digit/digitcell.h"
#include "core/units.h"
#include "settings/frmoption.h"
#include "settings/optionwidgets.h"
#include "tests/stub/stubhost.h"

namespace {

// Gives the filter text the host's file picker is expected to receive: a NUL follows each item and
// one more NUL closes the list, so {"a", "*.a"} becomes a, NUL, *.a, NUL, NUL. soundButtons and
// panelButtons compare it with what the recording host noted.
QString nulList(std::initializer_list<const char*> items) {
    QString s;
    // The NUL is appended as a QChar because a NUL inside a C string literal would end the item
    // early when it is read as a const char*.
    for (const char* item : items)
        s += QString::fromUtf8(item) + QChar(0);
    return s + QChar(0);
}

// A record with every field off its first-start value.
OptionValues offDefaults() {
    // Values are picked so that mix-ups show: the three colours of a set differ, the three paths
    // of a set differ, and list indices are mostly unlike their neighbours. The ticket layout and
    // page time are left as constructed here; restoreTicketOptions fills them itself.
    OptionValues r;
    r.fareFolder = QStringLiteral("C:\\運賃 データ");
    r.announcementFolder = QStringLiteral("D:\\放送用");
    LookOptions& l = r.look;
    l.labelsOn = 0;
    l.labelColor = {0x0000FF, 0x00FF00, 0xFF0000};
    // Entry 11 is the last of the twelve numbering styles, so the restore is tried at the very end
    // of the list.
    l.labelStyle.index = 11;
    l.labelPad = 1;
    // Choosing entry 1 takes the second option of the pair. It also makes the three panel groups
    // visible and enabled, which the controls rows for panelGroup rely on.
    l.panelAssign.choose(1);
    for (auto& kind : l.panelKind)
        kind.choose(1);
    l.panelPath = {QStringLiteral("off.bmp"), QStringLiteral("画像\\on1.gif"), QStringLiteral("on2 b.jpg")};
    l.digitBack = 0x010203;
    l.digitBase = 0x040506;
    l.digitLit = 0x070809;
    InfoDigitOptions& i = r.info;
    i.stopOrderOn = 1;
    // Index 23 is cell 24, the last one in the 24-cell standard layout this record keeps; 24 would
    // come back as -1.
    i.stopOrderCell.index = 23;
    i.countFromZero = 1;
    i.ticketNumberOn = 1;
    i.ticketNumberCell.index = 5;
    i.routeNumberOn = 1;
    i.routeNumberCell.index = 6;
    i.dataColumnOn = 1;
    // The column list has 150 entries, so 149 is its last valid index.
    i.dataColumn.index = 149;
    i.dataColumnCell.index = 7;
    l.chimeiBack = 0x0A0B0C;
    l.chimeiFore = 0x0D0E0F;
    l.fontMode.index = 4;
    l.fontBold = 1;
    r.tsugiwaMode.index = 2;
    l.tsugiwaColor = 0x101112;
    l.tsugiwaFontMode.index = 3;
    l.tsugiwaBold = 1;
    SoundOptions& s = r.sound;
    s.routeSetting = QStringLiteral("route.wav");
    s.reset = QStringLiteral("reset.wav");
    // Both choices go to the second option, but the two playing modes go to different ones: the
    // step sounds start on the second option and the announcement sounds on the first, so each has
    // to move the other way to leave its first-start value.
    s.stepChoice.choose(SoundByData);
    s.stepPlaying.choose(PlaySync);
    s.stepFixed = QStringLiteral("step.wav");
    s.stepColumn.index = 99;
    s.step = {QStringLiteral("s1.wav"), QStringLiteral("s2.mid"), QStringLiteral("s3.wav")};
    s.announceChoice.choose(SoundByData);
    s.announcePlaying.choose(PlayAsync);
    s.announceFixed = QStringLiteral("ann.mid");
    s.announce = {QStringLiteral("a1.wav"), QStringLiteral("a2.wav"), QStringLiteral("a3.wav")};
    PreviewOptions& p = r.preview;
    p.previewOn = 1;
    p.pluginPath = QStringLiteral("C:\\プラグイン\\券.4SP");
    // The third date option is chosen, so the second is off both at first start and after the
    // restore; restoreOptionPairs is where the second one gets chosen.
    p.dateMode.choose(DateFixed);
    p.fixedDate = QStringLiteral("2008/07/05");
    r.control.enabled = 1;
    r.bilingual = BilingualOptions{1, 1, 9, QStringLiteral("Next: {name_en}."), QString()};
    return r;
}

// The recording host and the dialog on its own values.
struct Dialog {
    // The order of the members matters: they are built top to bottom, and the dialog is handed the
    // host, the values and the custom colours by its initialiser, so it must come last. It is then
    // also destroyed first, while what it works on still exists.
    StubHost host;
    OptionValues values;
    CustomColors custom{};
    // The stub host is passed twice because it fills two separate parameters. The values start as
    // a plain OptionValues, without the look that ZelmoraApp applies at its start, so a few
    // controls begin differently here than in controls().
    frmOption dialog{values, host, custom, host};
    // The load step runs before the dialog is shown, in the same order the tests that build their
    // own frmOption use. Tests can then rely on a loaded, visible dialog with page 0 in front.
    Dialog() {
        dialog.ensureLoaded();
        dialog.show();
    }
    // The control of that name and kind, or null.
    template <class T = QWidget>
    T* ctl(const QString& name) {
        // Both the name and the type must match. restoreListsAndChecks uses this to tell a list
        // from a check box: asking for a QComboBox under a check box's name gives null.
        return dialog.findChild<T*>(name);
    }
};

// Brings the page holding w to the front, as its page button does.
void showPageOf(frmOption& dialog, QWidget* w) {
    // Widgets on a page behind the front one report isVisible() as false, so tests that look at
    // visibility or click with the mouse call this first. A widget that lies on none of the six
    // pages, such as the OK button, leaves the page as it is.
    for (int i = 0; i < 6; ++i)
        if (dialog.findChild<QWidget*>(QStringLiteral("page(%1)").arg(i))->isAncestorOf(w))
            dialog.findChild<QPushButton*>(QStringLiteral("pageButton(%1)").arg(i))->click();
}

// Clicks a check box or option button on its mark, away from lists in its caption.
void clickMark(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(7, b->height() / 2)); }

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot named like a test with
// _data added supplies that test's rows. Each test builds its own dialog and host, so no test
// depends on one before it and rows can be run singly. The names of the controls are the contract
// with the dialog: renaming one there makes the lookup here return null.
class TestFrmOption : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void window();
    void controls_data();
    void controls();
    void restoreRoundTrip();
    void restoreOrder();
    void restoreOptionPairs_data();
    void restoreOptionPairs();
    void restoreListsAndChecks_data();
    void restoreListsAndChecks();
    void rulesByClicks_data();
    void rulesByClicks();
    void pages_data();
    void pages();
    void pageInFrontKept();
    void soundSubPages();
    void numberingStyles();
    void previewDigit();
    void changesAreLive();
    void okAppliesAndHides();
    void noCancel();
    void colourButtons_data();
    void colourButtons();
    void folderButtons_data();
    void folderButtons();
    void openFolder();
    void soundButtons_data();
    void soundButtons();
    void panelButtons_data();
    void panelButtons();
    void datePicker();
    void pluginPathLoadsNothing();
    void pagesBuiltLater_data();
    void pagesBuiltLater();
    void ticketLayoutFrame();
    void ticketLayoutChoice_data();
    void ticketLayoutChoice();
    void pageSeconds_data();
    void pageSeconds();
    void okAppliesTicketLayout_data();
    void okAppliesTicketLayout();
    void restoreTicketOptions_data();
    void restoreTicketOptions();
    void cellListsFollowLayout_data();
    void cellListsFollowLayout();
    void restoreCellsByLayout_data();
    void restoreCellsByLayout();
};

// Checks the frame of the dialog: positions go through unitRect and unitSize, the same conversion
// from layout units to pixels the expected numbers are written in.
void TestFrmOption::window() {
    Dialog d;
    QCOMPARE(d.dialog.windowTitle(), QStringLiteral("オプション"));
    QCOMPARE(d.dialog.size(), unitSize(9570, 5610));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(d.dialog.minimumSize(), d.dialog.maximumSize());
    QVERIFY(!d.dialog.parentWidget());
    const Qt::WindowFlags f = d.dialog.windowFlags();
    // None of the title bar's buttons may be there, which fits noCancel: the dialog is left by its
    // OK button.
    QVERIFY(!(f & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
    QCOMPARE(d.dialog.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(d.ctl<QPushButton>(QStringLiteral("Command4"))->geometry(), unitRect(7995, 5145, 1380, 375));
    QCOMPARE(d.ctl(QStringLiteral("pages"))->geometry(), unitRect(1455, 75, 8000, 5000));
    QCOMPARE(d.ctl(QStringLiteral("noteStrip"))->size(), unitSize(5040, 195));
    QCOMPARE(d.ctl(QStringLiteral("noteStrip"))->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0x00));
}

// Each control: what it shows at first start (after the start's built-in look) and after
// restoring offDefaults().
void TestFrmOption::controls_data() {
    // One row is one property of one control. The property is read by name through Qt's property
    // system, so check boxes, lists, texts, colour buttons and plain visibility share a single
    // test body.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("restored");
    // The control's name and the property together form the row's tag, so the several rows for one
    // control, such as Combo4(0) with its count, index and enabled state, stay distinguishable in
    // the output.
    const auto row = [](const char* name, const char* property, QVariant first, QVariant restored) {
        QTest::addRow("%s %s", name, property) << QString::fromUtf8(name) << QByteArray(property) << first << restored;
    };
    // The variants carry the type the property returns, a bool for checked, enabled and visible
    // and a string for text, so the comparison is made between like types.
    const QVariant T(true), F(false), empty{QString()};
    const auto text = [](const char* s) { return QVariant(QString::fromUtf8(s)); };
    const auto color = [](qint32 c) { return QVariant(c); };
    // Page 0.
    row("Text2(0)", "text", empty, text("C:\\運賃 データ"));
    row("Text2(1)", "text", empty, text("D:\\放送用"));
    // Off at a first start, like every extension.
    row("chkControl", "checked", F, T);
    // Page 1.
    row("Check1", "checked", T, F);
    // The group follows Check1: the record has labelsOn at 0, so the restore must grey the group
    // as well as clear the box.
    row("ticketGroup", "enabled", T, F);
    row("Check1", "enabled", T, T);  // the heading stays usable to turn the group on again
    row("Command5(0)", "color", color(0x80FF80), color(0x0000FF));
    row("Command5(1)", "color", color(0x80FF80), color(0x00FF00));
    row("Command5(2)", "color", color(0x80FF80), color(0xFF0000));
    // The entry count is expected to be the same before and after, which shows that a restore
    // picks from the list without adding to it.
    row("Combo2", "count", 12, 12);
    row("Combo2", "currentIndex", 0, 11);
    row("Check2", "checked", F, T);
    row("Option3(0)", "checked", T, F);
    row("Option3(1)", "checked", F, T);
    // The button numbers do not run in the order of the modes. The pairs are 7 and 6 for OFF, 3
    // and 2 for ON1, 4 and 5 for ON2, with the user's own panel at 6, 2 and 5.
    row("Option3(7)", "checked", T, F);
    row("Option3(6)", "checked", F, T);
    row("Option3(3)", "checked", T, F);
    row("Option3(2)", "checked", F, T);
    row("Option3(4)", "checked", T, F);
    row("Option3(5)", "checked", F, T);
    row("txtSelectPanel(0)", "text", empty, text("off.bmp"));
    row("txtSelectPanel(1)", "text", empty, text("画像\\on1.gif"));
    row("txtSelectPanel(2)", "text", empty, text("on2 b.jpg"));
    for (const char* g : {"panelGroup(0)", "panelGroup(1)", "panelGroup(2)"}) {
        // Visibility is tested along with the enabled state because these groups are hidden, not
        // just greyed, until the second assignment option is chosen.
        row(g, "visible", F, T);
        row(g, "enabled", F, T);
    }
    // Page 2.
    row("Command8(0)", "color", color(0x808080), color(0x010203));
    row("Command8(1)", "color", color(0x969696), color(0x040506));
    row("Command8(2)", "color", color(0x72D2F8), color(0x070809));
    row("Check3(0)", "checked", F, T);
    // Twenty-four entries is the count for the standard layout, which holds in both columns;
    // cellListsFollowLayout covers the layouts with more cells.
    row("Combo4(0)", "count", 24, 24);
    row("Combo4(0)", "currentIndex", 0, 23);
    row("Combo4(0)", "enabled", F, T);
    row("Check3(4)", "checked", F, T);
    row("Check3(4)", "enabled", F, T);
    row("Check3(1)", "checked", F, T);
    row("Combo4(1)", "currentIndex", 0, 5);
    row("Combo4(1)", "enabled", F, T);
    row("Check3(2)", "checked", F, T);
    row("Combo4(2)", "currentIndex", 0, 6);
    row("Combo4(2)", "enabled", F, T);
    row("Check3(3)", "checked", F, T);
    row("Combo4(4)", "count", 150, 150);
    row("Combo4(4)", "currentIndex", 0, 149);
    row("Combo4(4)", "enabled", F, T);
    row("Combo4(3)", "currentIndex", 0, 7);
    row("Combo4(3)", "enabled", F, T);
    // Page 3.
    row("Command9(0)", "color", color(0x808080), color(0x0A0B0C));
    row("Command9(1)", "color", color(0x00FFFF), color(0x0D0E0F));
    row("Combo3", "count", 5, 5);
    // No entry is chosen at a first start. An index of -1 is a legitimate value for these lists,
    // so it must not be turned into 0 on the way to the control.
    row("Combo3", "currentIndex", -1, 4);
    row("Check4", "checked", F, T);
    row("Combo6", "count", 3, 3);
    row("Combo6", "currentIndex", -1, 2);
    row("Command9(2)", "color", color(0x00FFFF), color(0x101112));
    row("Combo5", "count", 4, 4);
    row("Combo5", "currentIndex", -1, 3);
    row("Check5", "checked", F, T);
    row("chkEnglishLine", "checked", F, T);
    row("spnEnglishSeconds", "value", 3, 9);
    // Page 4.
    row("txtSelectSound(0)", "text", empty, text("route.wav"));
    row("txtSelectSound(1)", "text", empty, text("reset.wav"));
    // This pair starts on its second button, unlike the announcement pair Option7, which starts on
    // its first. The record swaps both.
    row("Option6(0)", "checked", F, T);
    row("Option6(1)", "checked", T, F);
    row("Option2(0)", "checked", T, F);
    row("Option2(1)", "checked", F, T);
    // Box numbers follow the controls, not the fields: 7 is the fixed step sound and 8 to 10 the
    // three by data, while 3 is the fixed announcement sound and 4 to 6 its three by data.
    // soundButtons uses the same mapping.
    row("txtSelectSound(7)", "text", empty, text("step.wav"));
    row("Combo1", "count", 150, 150);
    row("Combo1", "currentIndex", 0, 99);
    row("txtSelectSound(8)", "text", empty, text("s1.wav"));
    row("txtSelectSound(9)", "text", empty, text("s2.mid"));
    row("txtSelectSound(10)", "text", empty, text("s3.wav"));
    row("Option7(0)", "checked", T, F);
    row("Option7(1)", "checked", F, T);
    row("Option2(2)", "checked", T, F);
    row("Option2(3)", "checked", F, T);
    row("txtSelectSound(3)", "text", empty, text("ann.mid"));
    row("txtSelectSound(4)", "text", empty, text("a1.wav"));
    row("txtSelectSound(5)", "text", empty, text("a2.wav"));
    row("txtSelectSound(6)", "text", empty, text("a3.wav"));
    row("chkEnglishSpeech", "checked", F, T);
    row("txtEnglishNext", "text", text("The next stop is {name_en}."), text("Next: {name_en}."));
    row("txtEnglishBound", "text", text("This bus is bound for {headsign_en}."), empty);  // no English greeting
    // Page 5.
    row("chkUseSeiriPrev", "checked", F, T);
    row("plgGroup", "visible", F, T);
    row("plgGroup", "enabled", F, T);
    row("dateGroup", "visible", F, T);
    row("dateGroup", "enabled", F, T);
    row("txtSeiriPlgDir", "text", empty, text("C:\\プラグイン\\券.4SP"));
    row("Option4(0)", "checked", T, F);
    // Off in both columns, since first start chooses the first date option and the record the
    // third. The row still catches a restore that marks a wrong button.
    row("Option4(1)", "checked", F, F);
    row("Option4(2)", "checked", F, T);
    row("txtFixedDate", "text", text("2026/12/20"), text("2008/07/05"));  // the stub's today
}

// Starts the whole application instead of using the Dialog fixture, because the first column
// includes what the start itself sets. The two comparisons must stay in this order: the restore
// overwrites the state the first one looks at.
void TestFrmOption::controls() {
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, first);
    QFETCH(QVariant, restored);
    StubHost host;
    Simulation sim;
    ZelmoraApp app(sim, host.host());
    app.start();
    frmOption& d = app.options();
    d.show();
    QWidget* w = d.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    // Rows on the visible property need the control's page in front, or a group that is shown
    // would still count as not visible.
    showPageOf(d, w);
    QCOMPARE(w->property(property.constData()), first);
    // The dialog stays open during the restore, so the second comparison also proves that open
    // controls are refreshed at once, without hiding and showing the dialog.
    d.SetOptionInfo(offDefaults());
    QCOMPARE(w->property(property.constData()), restored);
}

// Runs a record in through SetOptionInfo and out through GetOptionInfo, then once more through a
// second dialog fed with the first one's output. A field lost or altered in either direction
// breaks one of the equalities.
void TestFrmOption::restoreRoundTrip() {
    Dialog d;
    const OptionValues record = offDefaults();
    // Guards the test itself: if the record equalled the starting values, a restore that did
    // nothing would pass.
    QVERIFY(!(record == d.values));
    d.dialog.SetOptionInfo(record);
    OptionValues out;
    d.dialog.GetOptionInfo(out);
    QVERIFY(out == record);
    // The dialog's values are the live ones: they are the record now.
    QVERIFY(d.values == record);
    // And the controls hold them: restoring what they show into a second dialog gives
    // the record again.
    Dialog second;
    // The same variable is input and then output here, so a GetOptionInfo that left a field
    // unwritten would go unnoticed in this second pass; the first pass, which fills a fresh
    // record, is the one that catches it.
    second.dialog.SetOptionInfo(out);
    second.dialog.GetOptionInfo(out);
    QVERIFY(out == record);
}

// Looks at the values from inside SetOptionInfo. The signal is delivered directly, in the middle
// of the restore, so the handler sees which fields have been written by then and which still hold
// their old values.
void TestFrmOption::restoreOrder() {
    Dialog d;
    const OptionValues record = offDefaults();
    // At the backlight step the panel fields (1 to 19) are restored, the rest not yet.
    bool reapplied = false;
    // The flag is set before the comparisons because a failing QCOMPARE returns from the lambda.
    // Without the flag, a signal that never came would let the test pass with nothing compared.
    connect(&d.dialog, &frmOption::backlightReapplyRequested, this, [&] {
        reapplied = true;
        QCOMPARE(d.values.fareFolder, record.fareFolder);
        QVERIFY(d.values.look.panelAssign == record.look.panelAssign);
        QCOMPARE(d.values.look.panelPath, record.look.panelPath);
        QCOMPARE(d.values.look.labelColor, record.look.labelColor);
        // These three are the starting values, not the record's: digit colours, the prefix list
        // and the sounds come after the backlight step. Restoring them earlier would break this
        // test even if the end result were the same.
        QCOMPARE(d.values.look.digitBack, qint32(0x808080));
        QCOMPARE(d.values.tsugiwaMode.index, qint16(-1));
        QCOMPARE(d.values.sound.routeSetting, QString());
        // Already shown: the panel groups follow "個別に設定する".
        QVERIFY(!d.ctl(QStringLiteral("panelGroup(1)"))->isHidden());
    });
    d.dialog.SetOptionInfo(record);
    QVERIFY(reapplied);
    // The preview digit takes the restored colours.
    auto* preview = d.ctl<M_Degit>(QStringLiteral("M_Degit1"));
    // The preview is a widget of its own, so equal values in the record do not prove it was
    // recoloured; its three colours are read back from it.
    QCOMPARE(preview->BackColor(), quint32(0x010203));
    QCOMPARE(preview->BaseForeColor(), quint32(0x040506));
    QCOMPARE(preview->DegitForeColor(), quint32(0x070809));
}

// Option pairs restore field by field: a set option chooses itself and clears its
// partners, a cleared one is only cleared, so later fields win and two zeros stay zeros.
void TestFrmOption::restoreOptionPairs_data() {
    // The restored column follows from taking the stored fields in turn. For -1, -1 the first
    // field gives -1, 0, then the second chooses itself and clears its partner, ending at 0, -1.
    QTest::addColumn<QString>("group");
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<QList<int>>("restored");
    QTest::addColumn<QStringList>("buttons");
    const QStringList assign{QStringLiteral("Option3(0)"), QStringLiteral("Option3(1)")};
    QTest::newRow("panels: both set, the second wins") << "assign" << QList<int>{-1, -1} << QList<int>{0, -1} << assign;
    // Storing no choice must not be repaired into the default, so neither button is checked
    // afterwards.
    QTest::newRow("panels: neither") << "assign" << QList<int>{0, 0} << QList<int>{0, 0} << assign;
    // A stored 1 comes back as -1, the one value used for a chosen option, so later code can
    // compare against a single form.
    QTest::newRow("panels: any non-zero chooses") << "assign" << QList<int>{1, 0} << QList<int>{-1, 0} << assign;
    QTest::newRow("ON2 panel: both set") << "on2" << QList<int>{-1, -1} << QList<int>{0, -1}
                                         << QStringList{QStringLiteral("Option3(4)"), QStringLiteral("Option3(5)")};
    // Fields 45 and 46 come before 43 and 44, and each pair is its own group.
    QTest::newRow("step playing: both set") << "stepPlaying" << QList<int>{-1, -1} << QList<int>{0, -1}
                                            << QStringList{QStringLiteral("Option6(0)"), QStringLiteral("Option6(1)")};
    QTest::newRow("step choice: both set") << "stepChoice" << QList<int>{-1, -1} << QList<int>{0, -1}
                                           << QStringList{QStringLiteral("Option2(0)"), QStringLiteral("Option2(1)")};
    QTest::newRow("announcement choice: neither") << "announceChoice" << QList<int>{0, 0} << QList<int>{0, 0}
                                                  << QStringList{QStringLiteral("Option2(2)"), QStringLiteral("Option2(3)")};
    const QStringList date{QStringLiteral("Option4(0)"), QStringLiteral("Option4(1)"), QStringLiteral("Option4(2)")};
    QTest::newRow("date: all set, the last wins") << "date" << QList<int>{-1, -1, -1} << QList<int>{0, 0, -1} << date;
    // The first chooses itself, the second takes over, and the zero in third place only clears
    // itself, which leaves 0, -1, 0. A zero that also cleared its partners would wrongly end with
    // none chosen.
    QTest::newRow("date: first and second") << "date" << QList<int>{-1, -1, 0} << QList<int>{0, -1, 0} << date;
    QTest::newRow("date: none") << "date" << QList<int>{0, 0, 0} << QList<int>{0, 0, 0} << date;
}

// Writes raw numbers into one option group, restores the record, and compares both the values and
// the buttons with the expected result.
void TestFrmOption::restoreOptionPairs() {
    QFETCH(QString, group);
    QFETCH(QList<int>, stored);
    QFETCH(QList<int>, restored);
    QFETCH(QStringList, buttons);
    // Returns the start of the group's array of fields, to be indexed by the position in the row's
    // list. A group name that matches none of the tests falls through to the date options, the
    // only group here with three fields, so a new group needs its own line.
    const auto access = [&](OptionValues& v) -> qint16* {
        if (group == QLatin1String("assign")) return v.look.panelAssign.choice.data();
        if (group == QLatin1String("on2")) return v.look.panelKind[2].choice.data();
        if (group == QLatin1String("stepPlaying")) return v.sound.stepPlaying.choice.data();
        if (group == QLatin1String("stepChoice")) return v.sound.stepChoice.choice.data();
        if (group == QLatin1String("announceChoice")) return v.sound.announceChoice.choice.data();
        return v.preview.dateMode.choice.data();
    };
    Dialog d;
    OptionValues record;
    // The groups of the per-mode and date options are shown.
    record.look.panelAssign.choose(1);
    record.preview.previewOn = 1;
    // The row's numbers go in after the two choices above, so for the panel assignment group they
    // replace the choice made there instead of being replaced by it.
    for (int k = 0; k < stored.size(); ++k)
        access(record)[k] = static_cast<qint16>(stored[k]);
    d.dialog.SetOptionInfo(record);
    for (int k = 0; k < restored.size(); ++k) {
        QCOMPARE(int(access(d.values)[k]), restored[k]);
        // For an all-zero row both or all three buttons must be unchecked, a state a group of
        // exclusive radio buttons does not normally allow once one has been checked.
        QCOMPARE(d.ctl<QRadioButton>(buttons[k])->isChecked(), restored[k] != 0);
    }
    // A choice by the user still works after an all-clear restore.
    showPageOf(d.dialog, d.ctl(buttons[0]));
    // The click goes to the first button, which was off in most rows, and must write -1 through to
    // the values even if the restore had to loosen the group's exclusivity to clear it.
    clickMark(d.ctl<QRadioButton>(buttons[0]));
    QCOMPARE(int(access(d.values)[0]), -1);
}

// Two rules in one table: a list index outside the list becomes -1, and a check box field that is
// not zero becomes 1. Both the value and the control must show the corrected number.
void TestFrmOption::restoreListsAndChecks_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("restored");
    QTest::newRow("cell list, last entry") << "Combo4(0)" << 23 << 23;
    // The list has entries 0 to 23, so 24 is the first index without an entry.
    QTest::newRow("cell list, one past the end") << "Combo4(0)" << 24 << -1;
    QTest::newRow("column list, last entry") << "Combo4(4)" << 149 << 149;
    QTest::newRow("column list, past the end") << "Combo4(4)" << 150 << -1;
    QTest::newRow("prefix list, none") << "Combo6" << -1 << -1;
    // This list has three entries, 0 to 2. The row before shows that -1 passes through unchanged;
    // here 3 is turned into it.
    QTest::newRow("prefix list, past the end") << "Combo6" << 3 << -1;
    // Other negative numbers are folded into -1, so -1 is the only value that stands for no entry.
    QTest::newRow("numbering style, negative") << "Combo2" << -7 << -1;
    QTest::newRow("check box 2 is checked") << "Check2" << 2 << 1;
    QTest::newRow("check box -1 is checked") << "Check4" << -1 << 1;
    QTest::newRow("external control, any non-zero") << "chkControl" << 5 << 1;
}

// The row names only the control, and one lambda maps it to its field, used both to write the
// record and to read the dialog's values back.
void TestFrmOption::restoreListsAndChecks() {
    QFETCH(QString, control);
    QFETCH(int, stored);
    QFETCH(int, restored);
    // Returns a reference so the same lookup can set and read the field. Check4 has no line of its
    // own: it takes the final return, so any control added to the rows must be listed here or it
    // would silently test fontBold.
    const auto field = [&](OptionValues& v) -> qint16& {
        if (control == QLatin1String("Combo4(0)")) return v.info.stopOrderCell.index;
        if (control == QLatin1String("Combo4(4)")) return v.info.dataColumn.index;
        if (control == QLatin1String("Combo6")) return v.tsugiwaMode.index;
        if (control == QLatin1String("Combo2")) return v.look.labelStyle.index;
        if (control == QLatin1String("Check2")) return v.look.labelPad;
        if (control == QLatin1String("chkControl")) return v.control.enabled;
        return v.look.fontBold;
    };
    Dialog d;
    OptionValues record;
    field(record) = static_cast<qint16>(stored);
    d.dialog.SetOptionInfo(record);
    QCOMPARE(int(field(d.values)), restored);
    // The lookup by type decides the comparison: null means the name belongs to a check box,
    // handled in the else branch.
    if (auto* list = d.ctl<QComboBox>(control))
        QCOMPARE(list->currentIndex(), restored);
    else
        QCOMPARE(d.ctl<QCheckBox>(control)->isChecked(), restored != 0);
}

// Each rule by the user's clicks: on enables (and shows) the dependents, off disables
// them and keeps their values.
void TestFrmOption::rulesByClicks_data() {
    // On and off are separate columns because a radio button cannot be clicked off: the panel
    // groups are turned off by choosing Option3(0) instead. The hides column is true where the
    // dependents vanish while off and false where they are only disabled.
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");  // the control whose click turns the rule off
    QTest::addColumn<QStringList>("dependents");
    QTest::addColumn<bool>("hides");
    QTest::newRow("stop order") << "Check3(0)" << "Check3(0)" << QStringList{QStringLiteral("Combo4(0)"), QStringLiteral("Check3(4)")} << false;
    QTest::newRow("ticket number") << "Check3(1)" << "Check3(1)" << QStringList{QStringLiteral("Combo4(1)")} << false;
    QTest::newRow("route number") << "Check3(2)" << "Check3(2)" << QStringList{QStringLiteral("Combo4(2)")} << false;
    QTest::newRow("data column") << "Check3(3)" << "Check3(3)" << QStringList{QStringLiteral("Combo4(3)"), QStringLiteral("Combo4(4)")} << false;
    // The group is off to begin with in the Dialog fixture, though controls() finds it on after
    // the application's start. The row needs it off, since the test first expects disabled
    // dependents.
    QTest::newRow("ticket-number group") << "Check1" << "Check1" << QStringList{QStringLiteral("ticketGroup"), QStringLiteral("Combo2"), QStringLiteral("Command5(1)")} << false;
    QTest::newRow("panel groups") << "Option3(1)" << "Option3(0)"
                                  << QStringList{QStringLiteral("panelGroup(0)"), QStringLiteral("panelGroup(1)"), QStringLiteral("panelGroup(2)")} << true;
    QTest::newRow("preview groups") << "chkUseSeiriPrev" << "chkUseSeiriPrev" << QStringList{QStringLiteral("plgGroup"), QStringLiteral("dateGroup")} << true;
}

// Goes through off, on and off again. The middle step gives the lists a choice, and the last step
// checks that disabling them did not throw that choice away.
void TestFrmOption::rulesByClicks() {
    QFETCH(QString, on);
    QFETCH(QString, off);
    QFETCH(QStringList, dependents);
    QFETCH(bool, hides);
    Dialog d;
    auto* onButton = d.ctl<QAbstractButton>(on);
    QVERIFY(onButton);
    showPageOf(d.dialog, onButton);
    for (const QString& name : dependents) {
        QVERIFY2(d.ctl(name), qPrintable(name));
        QVERIFY(!d.ctl(name)->isEnabled());
        // Visibility is asked while the rule is off: dependents that hide must be gone, the others
        // must remain visible though disabled. This works only with their page in front.
        QCOMPARE(d.ctl(name)->isVisible(), !hides);
    }
    clickMark(onButton);
    for (const QString& name : dependents) {
        QVERIFY2(d.ctl(name)->isEnabled(), qPrintable(name));
        QVERIFY(d.ctl(name)->isVisible());
        // Index 5 exists in the shortest of these lists, which has twelve entries, so the choice
        // is accepted in each row that has a list.
        if (auto* list = d.ctl<QComboBox>(name))
            list->setCurrentIndex(5);
    }
    // Copied after the lists were changed and before the switch goes off, so the comparisons at
    // the end cover the effect of switching off alone.
    const OptionValues chosen = d.values;
    clickMark(d.ctl<QAbstractButton>(off));
    for (const QString& name : dependents) {
        QVERIFY(!d.ctl(name)->isEnabled());
        QCOMPARE(d.ctl(name)->isVisible(), !hides);
        if (auto* list = d.ctl<QComboBox>(name))
            QCOMPARE(list->currentIndex(), 5);
    }
    // Only the switch itself changed.
    QVERIFY(d.values.info.stopOrderCell == chosen.info.stopOrderCell);
    QVERIFY(d.values.info.dataColumn == chosen.info.dataColumn);
    QVERIFY(d.values.look.labelStyle == chosen.look.labelStyle);
}

// The button texts carry full-width spaces to break them into lines and differ from the page
// titles in places, so both are spelled out per row.
void TestFrmOption::pages_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("y");
    QTest::newRow("0") << 0 << "運賃データと　放送用データ" << "運賃データと放送用データ" << 45;
    QTest::newRow("1") << 1 << "パネルと整理券番号表示" << "パネルと整理券番号表示" << 900;
    QTest::newRow("2") << 2 << "デジタル部品と情報用数字" << "デジタル部品と情報用数字" << 1740;
    QTest::newRow("3") << 3 << "停名の設定" << "停名の設定" << 2580;
    QTest::newRow("4") << 4 << "サウンド" << "サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）" << 3420;
    QTest::newRow("5") << 5 << "　　整理券　　　プレビュー" << "整理券プレビュー" << 4260;
}

// Starts from page 0 and reaches the page by a real mouse click on its button, then checks the
// page number, the button and the visibility together so that they cannot drift apart.
void TestFrmOption::pages() {
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(int, y);
    Dialog d;
    QCOMPARE(d.dialog.currentPage(), 0);
    QVERIFY(d.ctl<QPushButton>(QStringLiteral("pageButton(0)"))->isChecked());
    auto* b = d.ctl<QPushButton>(QStringLiteral("pageButton(%1)").arg(page));
    QCOMPARE(b->text(), button);
    QCOMPARE(b->geometry(), unitRect(90, y, 1250, 833));
    QCOMPARE(d.ctl<QGroupBox>(QStringLiteral("page(%1)").arg(page))->title(), caption);
    // For page 0 the button is already down, and clicking it again must not release it.
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(d.dialog.currentPage(), page);
    QVERIFY(b->isChecked());
    QVERIFY(d.ctl(QStringLiteral("page(%1)").arg(page))->isVisible());
}

// The dialog is hidden by OK and not destroyed, so the chosen page has to survive hiding and
// showing. A reset to page 0 in the show step would fail here.
void TestFrmOption::pageInFrontKept() {
    Dialog d;
    d.ctl<QPushButton>(QStringLiteral("pageButton(3)"))->click();
    d.ctl<QPushButton>(QStringLiteral("Command4"))->click();
    QVERIFY(!d.dialog.isVisible());
    d.dialog.show();
    QCOMPARE(d.dialog.currentPage(), 3);
    QVERIFY(d.ctl<QPushButton>(QStringLiteral("pageButton(3)"))->isChecked());
}

// The button numbers run against the page numbers: Option5(1) brings up sub-page 0 with the step
// sounds, Option5(0) brings up sub-page 1 with the announcement sounds.
void TestFrmOption::soundSubPages() {
    Dialog d;
    auto* steps = d.ctl<QPushButton>(QStringLiteral("Option5(1)"));
    auto* announce = d.ctl<QPushButton>(QStringLiteral("Option5(0)"));
    QCOMPARE(steps->text(), QStringLiteral("送り・戻し時のサウンド..."));
    QCOMPARE(announce->text(), QStringLiteral("放送前のサウンド..."));
    QVERIFY(steps->isChecked() && !announce->isChecked());
    QCOMPARE(d.dialog.currentSoundPage(), 0);
    QCOMPARE(d.ctl<QGroupBox>(QStringLiteral("stepSounds"))->title(), QStringLiteral("送り・戻し時のサウンド"));
    QTest::mouseClick(announce, Qt::LeftButton);
    QCOMPARE(d.dialog.currentSoundPage(), 1);
    QVERIFY(announce->isChecked() && !steps->isChecked());
    // Only the beginning of this title is compared, so the explanation after the colon can be
    // reworded without touching the test.
    QVERIFY(d.ctl<QGroupBox>(QStringLiteral("announceSounds"))->title().startsWith(QStringLiteral("放送前のサウンド：")));
    QTest::mouseClick(steps, Qt::LeftButton);
    QCOMPARE(d.dialog.currentSoundPage(), 0);
}

// The order of the texts is fixed because the stored value is the index in this list. Inserting or
// moving an entry would give records already saved another style.
void TestFrmOption::numberingStyles() {
    Dialog d;
    auto* list = d.ctl<QComboBox>(QStringLiteral("Combo2"));
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    QCOMPARE(entries, QStringList({
                          QStringLiteral("1,2,3... 24 （既定の表示）"), QStringLiteral("0,1,2... 23"),
                          QStringLiteral("「なし」、1,2... 23"), QStringLiteral("「なし」、2,3... 24"),
                          QStringLiteral("「無券」、1,2... 23"), QStringLiteral("「無券」、2,3... 24"),
                          QStringLiteral("「券なし」、1,2... 23"), QStringLiteral("「券なし」、2,3... 24"),
                          QStringLiteral("「券無し」、1,2... 23"), QStringLiteral("「券無し」、2,3... 24"),
                          QStringLiteral("(無地)、1,2... 23"), QStringLiteral("(無地)、2,3... 24"),
                      }));
    QCOMPARE(list->currentIndex(), 0);
}

// Checks the sample digit on page 2 before anything is restored: its size, its text and the
// colours it takes from the starting values.
void TestFrmOption::previewDigit() {
    Dialog d;
    auto* preview = d.ctl<M_Degit>(QStringLiteral("M_Degit1"));
    QCOMPARE(preview->size(), unitSize(780, 300));
    QCOMPARE(preview->litText().trimmed(), QStringLiteral("123"));
    QCOMPARE(preview->DegitSize(), qint16(0));
    QCOMPARE(preview->BackColor(), quint32(0x808080));
    QCOMPARE(preview->DegitForeColor(), quint32(0x72D2F8));
    // The title is read as a property of the parent, which ties the sample to the frame with the
    // three digit colour buttons without needing the frame's type.
    QCOMPARE(preview->parentWidget()->property("title").toString(), QStringLiteral("デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）"));
}

// Edits a text, a list and an option and looks at the values right after each, with no OK in
// between: the controls write through as they change.
void TestFrmOption::changesAreLive() {
    Dialog d;
    QLineEdit* box = d.ctl<QLineEdit>(QStringLiteral("Text2(0)"));
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("D:\\"));
    // Japanese text arrives from the input method as a commit.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("運賃 データ"));
    // sendEvent delivers the commit before it returns, so the value can be checked on the next
    // line without running the event loop.
    QApplication::sendEvent(box, &commit);
    QCOMPARE(d.values.fareFolder, QStringLiteral("D:\\運賃 データ"));
    d.ctl<QComboBox>(QStringLiteral("Combo6"))->setCurrentIndex(1);
    QCOMPARE(d.values.tsugiwaMode.index, qint16(1));
    clickMark(d.ctl<QRadioButton>(QStringLiteral("Option2(1)")));
    // Both halves are checked: the new option is chosen and its partner has been cleared.
    QVERIFY(d.values.sound.stepChoice.isChosen(SoundByData) && !d.values.sound.stepChoice.isChosen(SoundAlways));
}

// The order inside OK is the point. SetPropRequested has to be emitted exactly once and while the
// dialog is still visible, which the handler records at the moment of the signal.
void TestFrmOption::okAppliesAndHides() {
    Dialog d;
    QSignalSpy applied(&d.dialog, &frmOption::SetPropRequested);
    bool visibleAtApply = false;
    connect(&d.dialog, &frmOption::SetPropRequested, this, [&] { visibleAtApply = d.dialog.isVisible(); });
    QTest::mouseClick(d.ctl<QPushButton>(QStringLiteral("Command4")), Qt::LeftButton);
    QCOMPARE(applied.count(), 1);
    QVERIFY(visibleAtApply);  // SetProp first, then the dialog hides
    QVERIFY(!d.dialog.isVisible());
}

// Neither Escape nor a close request may hide the dialog, and close() returning false shows that
// the close event was refused. Since edits are live, there is no earlier state to go back to, and
// the typed text stays.
void TestFrmOption::noCancel() {
    Dialog d;
    d.ctl<QLineEdit>(QStringLiteral("Text2(1)"))->setText(QStringLiteral("kept"));
    QTest::keyClick(&d.dialog, Qt::Key_Escape);
    QVERIFY(d.dialog.isVisible());
    QVERIFY(!d.dialog.close());
    QVERIFY(d.dialog.isVisible());
    QCOMPARE(d.values.announcementFolder, QStringLiteral("kept"));
}

void TestFrmOption::colourButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("field");
    // The row's position in this array is also the index into the field table in colourButtons, so
    // the two lists must keep the same order.
    const char* const names[9] = {"Command5(0)", "Command5(1)", "Command5(2)", "Command8(0)", "Command8(1)",
                                  "Command8(2)", "Command9(0)", "Command9(1)", "Command9(2)"};
    for (int i = 0; i < 9; ++i)
        QTest::newRow(names[i]) << QString::fromLatin1(names[i]) << i;
}

// For each colour button, first a cancelled and then an accepted pick on the host's colour picker.
void TestFrmOption::colourButtons() {
    QFETCH(QString, button);
    QFETCH(int, field);
    // Maps the row number to the field behind the button. The table holds pointers, so the
    // returned reference is into the values passed in and can be assigned.
    const auto value = [field](OptionValues& v) -> qint32& {
        LookOptions& l = v.look;
        qint32* const fields[9] = {&l.labelColor[0], &l.labelColor[1], &l.labelColor[2], &l.digitBack, &l.digitBase,
                                   &l.digitLit, &l.chimeiBack, &l.chimeiFore, &l.tsugiwaColor};
        return *fields[field];
    };
    Dialog d;
    value(d.values) = 0x203040;
    d.values.look.labelsOn = 1;  // the label colour buttons are usable
    // The value was written behind the dialog's back, so the button still has the old colour.
    // Showing the dialog again is what makes the controls read the values.
    d.dialog.hide();
    d.dialog.show();  // shows the value
    auto* b = d.ctl<ColorButton>(button);
    QCOMPARE(b->color(), qint32(0x203040));
    auto* preview = d.ctl<M_Degit>(QStringLiteral("M_Degit1"));

    // Cancelled: nothing changes; the preview still shows the three digit colours.
    d.host.pickedColor = -1;
    b->click();
    // The log holds the colour in decimal, so 0x203040 appears as 2109504.
    QCOMPARE(d.host.log.last(), QStringLiteral("color %1").arg(0x203040));  // starts from the button's colour
    QCOMPARE(d.host.lastOwner, &d.dialog);
    QCOMPARE(b->color(), qint32(0x203040));
    QCOMPARE(value(d.values), qint32(0x203040));

    // Chosen: the button, the value and the custom colours (in place) change.
    CustomColors custom{};
    // Two entries far apart are changed, so copying only the beginning of the array would be
    // noticed.
    custom[3] = 0xABCDEF;
    custom[16] = 0x111111;
    d.host.pickedColor = 0x00FF7F;
    d.host.pickedCustom = custom;
    b->click();
    QCOMPARE(b->color(), qint32(0x00FF7F));
    QCOMPARE(value(d.values), qint32(0x00FF7F));
    // The dialog was given the fixture's own array, so the picker's changes must arrive in it and
    // not in a copy held by the dialog.
    QCOMPARE(d.custom, custom);
    // Only the three Command8 buttons set digit colours, and for them the sample must already show
    // the new colour when the click returns.
    if (button.startsWith(QLatin1String("Command8"))) {
        QCOMPARE(preview->BackColor(), quint32(d.values.look.digitBack));
        QCOMPARE(preview->BaseForeColor(), quint32(d.values.look.digitBase));
        QCOMPARE(preview->DegitForeColor(), quint32(d.values.look.digitLit));
    }
}

void TestFrmOption::folderButtons_data() {
    QTest::addColumn<int>("i");
    QTest::newRow("fare data") << 0;
    QTest::newRow("announcements") << 1;
}

// An empty result from the folder picker means cancelled and must leave the box alone; a path goes
// into the box and from there into the matching value.
void TestFrmOption::folderButtons() {
    QFETCH(int, i);
    Dialog d;
    auto* box = d.ctl<QLineEdit>(QStringLiteral("Text2(%1)").arg(i));
    // Some text is put in first, so a cancel that emptied the box would be seen.
    box->setText(QStringLiteral("before"));
    auto* pick = d.ctl<QPushButton>(QStringLiteral("Command3(%1)").arg(i));
    QCOMPARE(pick->text(), QStringLiteral("..."));
    d.host.pickedFolder.clear();
    pick->click();
    QCOMPARE(d.host.log.last(), QStringLiteral("folder フォルダーを選択してください"));
    QCOMPARE(box->text(), QStringLiteral("before"));
    d.host.pickedFolder = QStringLiteral("/home/運転士/運賃 データ");
    pick->click();
    QCOMPARE(box->text(), QStringLiteral("/home/運転士/運賃 データ"));
    QCOMPARE(i == 0 ? d.values.fareFolder : d.values.announcementFolder, QStringLiteral("/home/運転士/運賃 データ"));
    QCOMPARE(d.host.lastOwner, &d.dialog);
}

namespace {
// Stands in for the system's file manager. QDesktopServices calls its handler by slot name, hence
// the Q_OBJECT macro and the slot; the URLs are kept so the test can count them.
struct UrlCatcher : QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};
}  // namespace

// Clicks the button that opens a folder, once with a folder set and once with an empty box, and
// expects a single URL and no error report.
void TestFrmOption::openFolder() {
    Dialog d;
    QCOMPARE(d.ctl<QPushButton>(QStringLiteral("Command10(0)"))->text(), QStringLiteral("上記運賃データの場所をエクスプローラで開く"));
    QCOMPARE(d.ctl<QPushButton>(QStringLiteral("Command10(1)"))->text(), QStringLiteral("上記放送用データの場所をエクスプローラで開く"));
    UrlCatcher catcher;
    // The handler applies to the whole process and to the file scheme, so no real window opens
    // during the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QTemporaryDir dir;
    // The name has Japanese letters and a space, which only come back unchanged if the path is
    // turned into a URL with proper encoding.
    const QString folder = dir.filePath(QStringLiteral("放送 データ"));
    QVERIFY(QDir().mkdir(folder));
    d.ctl<QLineEdit>(QStringLiteral("Text2(1)"))->setText(folder);
    d.ctl<QPushButton>(QStringLiteral("Command10(1)"))->click();
    d.ctl<QPushButton>(QStringLiteral("Command10(0)"))->click();  // empty: nothing to open
    // Taken out again before the comparisons, because a failing one returns from the function at
    // once and would leave later tests with a handler whose object is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls[0].toLocalFile(), folder);
    QVERIFY(d.host.log.filter(QStringLiteral("report")).isEmpty());
}

void TestFrmOption::soundButtons_data() {
    QTest::addColumn<int>("i");
    // Number 2 is left out: no field belongs to it in the table of soundButtons.
    for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10})
        QTest::addRow("txtSelectSound %d", i) << i;
}

// Same pattern as folderButtons, with the file picker: cancel first, then a chosen path that must
// reach both the box and the field of the same number.
void TestFrmOption::soundButtons() {
    QFETCH(int, i);
    const auto field = [i](OptionValues& v) -> QString& {
        SoundOptions& s = v.sound;
        // The table is indexed by the control's number, so it needs a place for 2 as well. That
        // place is null, and the rows must never ask for it.
        QString* const fields[11] = {&s.routeSetting, &s.reset, nullptr, &s.announceFixed, &s.announce[0], &s.announce[1],
                                     &s.announce[2], &s.stepFixed, &s.step[0], &s.step[1], &s.step[2]};
        return *fields[i];
    };
    Dialog d;
    auto* pick = d.ctl<QPushButton>(QStringLiteral("cmdSelectSound(%1)").arg(i));
    auto* box = d.ctl<QLineEdit>(QStringLiteral("txtSelectSound(%1)").arg(i));
    QCOMPARE(pick->text(), QStringLiteral("..."));
    d.host.pickedFile.clear();
    pick->click();
    // The filters are recorded when the picker is called, whatever it returns, so they can be
    // checked after the cancelled click.
    QCOMPARE(d.host.lastFilters, nulList({"Waveサウンド(*.wav)", "*.wav", "MIDIサウンド(*.mid)", "*.mid"}));
    // Only the start of the log line is compared; what follows the bracket is left open, and the
    // filters have been compared exactly just before.
    QVERIFY(d.host.log.last().startsWith(QStringLiteral("file サウンドの選択 [")));
    QCOMPARE(box->text(), QString());
    d.host.pickedFile = QStringLiteral("/音 源/チャイム 1.wav");
    pick->click();
    QCOMPARE(box->text(), QStringLiteral("/音 源/チャイム 1.wav"));
    QCOMPARE(field(d.values), QStringLiteral("/音 源/チャイム 1.wav"));
    QCOMPARE(d.host.lastOwner, &d.dialog);
}

void TestFrmOption::panelButtons_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("user");  // the mode's "ユーザーパネル"
    QTest::newRow("OFF") << 0 << "Option3(6)";
    QTest::newRow("ON1") << 1 << "Option3(2)";
    QTest::newRow("ON2") << 2 << "Option3(5)";
}

// Picking a panel file must set the path and nothing else. Were it to choose the option or reapply
// the backlight too, the panel would change before the user asked for it.
void TestFrmOption::panelButtons() {
    QFETCH(int, mode);
    QFETCH(QString, user);
    Dialog d;
    // The panel groups are hidden and disabled until this option is chosen, and click() does
    // nothing on a disabled button.
    clickMark(d.ctl<QRadioButton>(QStringLiteral("Option3(1)")));
    // The spy starts after the click on the option, so a signal caused by that click is not
    // counted against the file button.
    QSignalSpy reapplied(&d.dialog, &frmOption::backlightReapplyRequested);
    d.host.pickedFile = QStringLiteral("/画像/パネル 1.bmp");
    d.ctl<QPushButton>(QStringLiteral("Command6(%1)").arg(mode))->click();
    QCOMPARE(d.host.lastFilters, nulList({"ビットマップ(*.bmp)", "*.bmp", "GIF画像(*.gif)", "*.gif", "JPEG画像(*.jpg)", "*.jpg"}));
    QVERIFY(d.host.log.last().startsWith(QStringLiteral("file パネル画像の選択 [")));
    QCOMPARE(d.ctl<QLineEdit>(QStringLiteral("txtSelectPanel(%1)").arg(mode))->text(), QStringLiteral("/画像/パネル 1.bmp"));
    QCOMPARE(d.values.look.panelPath[static_cast<size_t>(mode)], QStringLiteral("/画像/パネル 1.bmp"));
    // Choosing a file neither chooses "ユーザーパネル" nor touches the panel.
    QVERIFY(!d.ctl<QRadioButton>(user)->isChecked());
    QVERIFY(!d.values.look.panelKind[static_cast<size_t>(mode)].isChosen(1));
    QCOMPARE(reapplied.count(), 0);
    // Cancelled: the path stays.
    d.host.pickedFile.clear();
    d.ctl<QPushButton>(QStringLiteral("Command6(%1)").arg(mode))->click();
    QCOMPARE(d.values.look.panelPath[static_cast<size_t>(mode)], QStringLiteral("/画像/パネル 1.bmp"));
}

// Cancels the date picker once and then accepts a date, which must be written as year, month and
// day with slashes.
void TestFrmOption::datePicker() {
    Dialog d;
    showPageOf(d.dialog, d.ctl(QStringLiteral("chkUseSeiriPrev")));
    // The date button lies in a group that is disabled while the preview is off, and a click on it
    // would then be ignored.
    clickMark(d.ctl<QCheckBox>(QStringLiteral("chkUseSeiriPrev")));
    auto* box = d.ctl<QLineEdit>(QStringLiteral("txtFixedDate"));
    const QString today = box->text();
    d.ctl<QPushButton>(QStringLiteral("cmdDateSelect"))->click();  // cancelled
    QCOMPARE(box->text(), today);
    // Month 7 and the fourth number, 5, come out as 07 and 05, padded to two digits. The third
    // number, 6, is not the day and must not show up in the text.
    d.host.pickedDate = DateRecord{2008, 7, 6, 5, 0, 0, 0, 0};
    d.ctl<QPushButton>(QStringLiteral("cmdDateSelect"))->click();
    QCOMPARE(box->text(), QStringLiteral("2008/07/05"));
    QCOMPARE(d.values.preview.fixedDate, QStringLiteral("2008/07/05"));
    QCOMPARE(d.host.lastOwner, &d.dialog);
}

// A plugin path is only kept as text: SetPlgin returns 0 for a path and for an empty one alike,
// the property list stays empty, and the missing file causes no report.
void TestFrmOption::pluginPathLoadsNothing() {
    Dialog d;
    OptionValues record;
    record.preview.previewOn = 1;
    record.preview.pluginPath = QStringLiteral("C:\\なし\\無い.4SP");
    d.dialog.SetOptionInfo(record);
    QCOMPARE(d.dialog.SetPlgin(record.preview.pluginPath), 0);
    QCOMPARE(d.dialog.SetPlgin(QString()), 0);
    QCOMPARE(d.ctl<QLineEdit>(QStringLiteral("txtSeiriPlgDir"))->text(), record.preview.pluginPath);
    QCOMPARE(d.ctl<QListWidget>(QStringLiteral("lstPlgProperty"))->count(), 0);
    QVERIFY(d.host.log.filter(QStringLiteral("report")).isEmpty());
}

void TestFrmOption::pagesBuiltLater_data() {
    QTest::addColumn<bool>("startOff");  // the values start off their first-start values
    QTest::addColumn<int>("restores");  // how many of the records below are restored
    QTest::addColumn<bool>("outOfRange");  // the last record's list indices beyond their lists
    QTest::newRow("load step only") << false << 0 << false;
    QTest::newRow("load step over changed values") << true << 0 << false;
    QTest::newRow("a full record") << false << 1 << false;
    QTest::newRow("two records, the second with bad indices") << true << 2 << true;
}

// A dialog whose pages are built at its first show gives the values, and then the
// controls, of one built at once, after the same load step and restores.
void TestFrmOption::pagesBuiltLater() {
    // The two dialogs differ only in when their pages are built. With pages at first show, the
    // restore works on the values alone, so its corrections have to match what the controls would
    // have done.
    QFETCH(bool, startOff);
    QFETCH(int, restores);
    QFETCH(bool, outOfRange);
    StubHost host;
    CustomColors custom{};
    // The second variable is initialised from the first, so both dialogs begin with equal but
    // separate values.
    OptionValues nowValues = startOff ? offDefaults() : OptionValues(), laterValues = nowValues;
    frmOption now(nowValues, host, custom, host);
    frmOption later(laterValues, host, custom, host, nullptr, nullptr, frmOption::Pages::AtFirstShow);
    // Having no combo box yet proves the pages really are missing; otherwise the test would
    // compare two dialogs built the same way.
    QVERIFY(!later.findChild<QComboBox*>());
    OptionValues bad = offDefaults();
    if (outOfRange) {
        // These are outside their lists: 12 of 12 styles, 24 of 24 cells, 150 of 150 columns, -2,
        // and 5 of 5 font modes. A built list would refuse them by itself, so the version without
        // controls needs its own check.
        bad.look.labelStyle.index = 12;
        bad.info.stopOrderCell.index = 24;
        bad.info.dataColumn.index = 150;
        bad.sound.stepColumn.index = -2;
        bad.look.fontMode.index = 5;
    }
    // Without outOfRange the second record equals the first; the one row that restores two records
    // is also the one that spoils the second.
    const OptionValues records[] = {offDefaults(), bad};
    for (frmOption* d : {&now, &later}) {
        d->ensureLoaded();
        for (int i = 0; i < restores; ++i)
            d->SetOptionInfo(records[i]);
    }
    QCOMPARE(laterValues, nowValues);
    // Asked again after the load step and the restores, because neither may build the pages as a
    // side effect.
    QVERIFY(!later.findChild<QComboBox*>());

    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    // Building and filling the controls makes them change state, and that must not write anything
    // back into the values.
    QCOMPARE(laterValues, nowValues);
    const QList<QWidget*> controls = now.findChildren<QWidget*>();
    // The totals are compared first, so a widget that exists only in the later dialog is noticed
    // even though the loop goes through the names of the other one.
    QCOMPARE(later.findChildren<QWidget*>().size(), controls.size());
    int compared = 0;
    for (QWidget* w : controls) {
        const QString name = w->objectName();
        // Qt's own parts of a control (a spin box's line edit) share one name.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        QWidget* o = later.findChild<QWidget*>(name);
        QVERIFY2(o, qPrintable(name));
        QVERIFY2(o->isEnabled() == w->isEnabled(), qPrintable(name));
        // The twin was found by name alone, and it is cast to the kind of the first widget without
        // a check. This relies on both dialogs being built by the same code, where a name means
        // the same kind of control.
        if (auto* box = qobject_cast<QLineEdit*>(w))
            QCOMPARE(static_cast<QLineEdit*>(o)->text(), box->text());
        else if (auto* list = qobject_cast<QComboBox*>(w)) {
            QCOMPARE(static_cast<QComboBox*>(o)->count(), list->count());
            QCOMPARE(static_cast<QComboBox*>(o)->currentIndex(), list->currentIndex());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w))
            QCOMPARE(static_cast<QAbstractButton*>(o)->isChecked(), button->isChecked());
        // Kept out of the chain above, so that a colour button has its colour compared even when a
        // branch there has already taken it as an ordinary button.
        if (auto* colour = qobject_cast<ColorButton*>(w))
            QCOMPARE(static_cast<ColorButton*>(o)->color(), colour->color());
        ++compared;
    }
    // Makes sure the loop did real work: if names were missing or skipped, it would otherwise pass
    // without comparing anything.
    QVERIFY(compared > 50);
}

// The layout frame on page 0: its caption, and its five options captioned in the order of
// the layouts and placed in reading order, with the page time beside "24枠・ページ切替".
void TestFrmOption::ticketLayoutFrame() {
    // The option's number is the layout's number, which is why the captions are compared in that
    // order and why TicketLayoutCount bounds the loop.
    Dialog d;
    auto* frame = d.ctl<QGroupBox>(QStringLiteral("ticketLayoutGroup"));
    QVERIFY(frame);
    QCOMPARE(frame->title(), QStringLiteral("運賃表示の枠"));
    QVERIFY(d.ctl(QStringLiteral("page(0)"))->isAncestorOf(frame));
    const QStringList captions{QStringLiteral("24枠（標準）"), QStringLiteral("24枠・ページ切替"), QStringLiteral("30枠"),
                               QStringLiteral("36枠"), QStringLiteral("48枠")};
    QStringList shown;
    QRect previous;
    for (int i = 0; i < TicketLayoutCount; ++i) {
        auto* b = d.ctl<QRadioButton>(QStringLiteral("optTicketLayout(%1)").arg(i));
        QVERIFY(b);
        QCOMPARE(b->parentWidget(), frame);
        shown << b->text();
        const QRect r = b->geometry();
        QVERIFY(frame->contentsRect().contains(r));
        // Reading order means lower than the option before, or at the same height and to the right
        // of it. The first option has nothing before it to compare with.
        if (i > 0)
            QVERIFY2(r.top() > previous.top() || (r.top() == previous.top() && r.left() > previous.right()), qPrintable(b->text()));
        previous = r;
    }
    QCOMPARE(shown, captions);
    auto* seconds = d.ctl<QSpinBox>(QStringLiteral("spnPageSeconds"));
    auto* caption = d.ctl<QLabel>(QStringLiteral("lblPageSeconds"));
    QVERIFY(seconds && caption);
    QCOMPARE(caption->text(), QStringLiteral("ページ切替"));
    QCOMPARE(seconds->suffix(), QStringLiteral("秒"));
    QCOMPARE(seconds->minimum(), 1);
    QCOMPARE(seconds->maximum(), 30);
    QCOMPARE(seconds->value(), 4);
    // On the row of "24枠・ページ切替", right of it.
    const QRect pages = d.ctl(QStringLiteral("optTicketLayout(1)"))->geometry();
    QVERIFY(caption->geometry().left() > pages.right() && seconds->geometry().left() > caption->geometry().right());
    // One pixel of difference between the centres is allowed in either direction, since boxes of
    // different heights cannot always be centred exactly.
    QVERIFY(seconds->geometry().center().y() - pages.center().y() <= 1 && pages.center().y() - seconds->geometry().center().y() <= 1);
}

// Choosing a layout by its option writes it through at once; the page time is usable only
// while "24枠・ページ切替" is chosen.
void TestFrmOption::ticketLayoutChoice_data() {
    // The rows arrive at each of the five layouts once, three of them starting from or leaving a
    // layout where the page time matters, so it is seen being switched both on and off.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("secondsUsable");
    QTest::newRow("standard, from 48 cells") << int(TicketLayout::Cells48) << int(TicketLayout::Standard) << false;
    QTest::newRow("pages") << int(TicketLayout::Standard) << int(TicketLayout::Pages) << true;
    QTest::newRow("30 cells, from pages") << int(TicketLayout::Pages) << int(TicketLayout::Cells30) << false;
    QTest::newRow("36 cells") << int(TicketLayout::Standard) << int(TicketLayout::Cells36) << false;
    QTest::newRow("48 cells, from pages") << int(TicketLayout::Pages) << int(TicketLayout::Cells48) << false;
}

void TestFrmOption::ticketLayoutChoice() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, secondsUsable);
    Dialog d;
    d.values.tickets.layout = static_cast<TicketLayout>(from);
    // The layout was set directly in the values; hiding and showing makes the dialog read it,
    // which the check of the starting option confirms.
    d.dialog.hide();
    d.dialog.show();  // shows the value
    auto* seconds = d.ctl<QSpinBox>(QStringLiteral("spnPageSeconds"));
    auto* caption = d.ctl<QLabel>(QStringLiteral("lblPageSeconds"));
    QVERIFY(d.ctl<QRadioButton>(QStringLiteral("optTicketLayout(%1)").arg(from))->isChecked());
    QCOMPARE(seconds->isEnabled(), from == int(TicketLayout::Pages));
    // The expected state is a copy with only the layout replaced, so the comparison at the end
    // also covers the page time, which must be kept while its box is disabled.
    OptionValues expected = d.values;
    expected.tickets.layout = static_cast<TicketLayout>(to);
    auto* option = d.ctl<QRadioButton>(QStringLiteral("optTicketLayout(%1)").arg(to));
    clickMark(option);
    QVERIFY(option->isChecked());
    QCOMPARE(int(d.values.tickets.layout), to);
    QCOMPARE(seconds->isEnabled(), secondsUsable);
    QCOMPARE(caption->isEnabled(), secondsUsable);
    for (int k = 0; k < TicketLayoutCount; ++k)
        QCOMPARE(d.ctl<QRadioButton>(QStringLiteral("optTicketLayout(%1)").arg(k))->isChecked(), k == to);
    // Only the layout changed.
    QCOMPARE(d.values, expected);
}

// The page time typed into its box is written through at once; what the box refuses
// leaves the value.
void TestFrmOption::pageSeconds_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("seconds");
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("12") << "12" << 12;
    QTest::newRow("30") << "30" << 30;
    // The 4 is accepted, then the 5 would make 45, above the maximum of 30, so the box refuses
    // that key and stays at 4.
    QTest::newRow("45: the 5 is refused") << "45" << 4;
}

// Tries three ways for the page time to change: typed digits, the arrow key, and a value set from
// outside that the box picks up when the dialog is shown.
void TestFrmOption::pageSeconds() {
    QFETCH(QString, typed);
    QFETCH(int, seconds);
    Dialog d;
    // The box is enabled only for the layout that turns pages, and a disabled box takes no keys.
    clickMark(d.ctl<QRadioButton>(QStringLiteral("optTicketLayout(1)")));
    auto* box = d.ctl<QSpinBox>(QStringLiteral("spnPageSeconds"));
    QVERIFY(box->isEnabled());
    box->setFocus();
    // With the old number selected, the first key replaces it; otherwise the digits would be added
    // to it.
    box->selectAll();
    QTest::keyClicks(box, typed);
    QCOMPARE(box->value(), seconds);
    QCOMPARE(int(d.values.tickets.pageSeconds), seconds);
    // The arrows too.
    QTest::keyClick(box, Qt::Key_Down);
    // One step down from 12 gives 11, while from 1 it stays at 1, the minimum.
    QCOMPARE(int(d.values.tickets.pageSeconds), qMax(seconds - 1, 1));
    // The box shows the value when the dialog is shown again.
    d.values.tickets.pageSeconds = 17;
    d.dialog.hide();
    d.dialog.show();
    QCOMPARE(box->value(), 17);
}

// "OK" asks for SetProp while the values hold the chosen layout and page time.
void TestFrmOption::okAppliesTicketLayout_data() {
    QTest::addColumn<int>("layout");
    for (int i = 0; i < TicketLayoutCount; ++i)
        QTest::addRow("%d", i) << i;
}

void TestFrmOption::okAppliesTicketLayout() {
    QFETCH(int, layout);
    Dialog d;
    // Starts from a layout other than the one to be chosen, so the click is a real change: 36
    // cells for the standard row, the standard layout for the others.
    d.values.tickets.layout = layout == 0 ? TicketLayout::Cells36 : TicketLayout::Standard;
    d.dialog.hide();
    d.dialog.show();
    clickMark(d.ctl<QRadioButton>(QStringLiteral("optTicketLayout(%1)").arg(layout)));
    if (layout == int(TicketLayout::Pages))
        d.ctl<QSpinBox>(QStringLiteral("spnPageSeconds"))->setValue(9);
    // The copy is taken while the signal is being handled, so it shows what a receiver of
    // SetPropRequested would read. It stays empty if the signal never comes.
    std::optional<TicketOptions> atApply;
    connect(&d.dialog, &frmOption::SetPropRequested, this, [&] { atApply = d.values.tickets; });
    QTest::mouseClick(d.ctl<QPushButton>(QStringLiteral("Command4")), Qt::LeftButton);
    QVERIFY(atApply);
    QCOMPARE(int(atApply->layout), layout);
    // Only the page-turning row sets 9 seconds; in the others the box is disabled and the starting
    // 4 must come through.
    QCOMPARE(int(atApply->pageSeconds), layout == int(TicketLayout::Pages) ? 9 : 4);
}

// Restoring the ticket layout and page time, after the other fields: a layout number of no
// layout is the standard one, the time is held to 1..30 s; the same on the values alone
// while the pages are not built, and the controls show it once they are.
void TestFrmOption::restoreTicketOptions_data() {
    QTest::addColumn<bool>("built");
    QTest::addColumn<int>("storedLayout");
    QTest::addColumn<int>("storedSeconds");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("seconds");
    // The same cases run twice, with and without controls, because the limits must hold even when
    // no spin box or radio button exists to enforce them.
    for (const bool built : {true, false}) {
        const auto row = [built](const char* name, int storedLayout, int storedSeconds, int layout, int seconds) {
            QTest::addRow("%s, %s", built ? "built" : "not built", name) << built << storedLayout << storedSeconds << layout << seconds;
        };
        row("standard, 1 s", 0, 1, 0, 1);
        row("pages, 9 s", 1, 9, 1, 9);
        row("30 cells, 30 s", 2, 30, 2, 30);
        row("36 cells", 3, 4, 3, 4);
        row("48 cells", 4, 4, 4, 4);
        // Layouts are numbered 0 to 4, so 5 is the first number without one and falls back to 0.
        // The next two rows try a negative number and the largest a qint16 can hold.
        row("layout 5", 5, 4, 0, 4);
        row("layout -1", -1, 6, 0, 6);
        row("layout 32767", 32767, 4, 0, 4);
        row("0 s", 1, 0, 1, 1);
        row("-3 s", 1, -3, 1, 1);
        row("31 s", 1, 31, 1, 30);
        // Both fields are wrong at once, and each is corrected on its own: the layout becomes 0
        // and the time 30.
        row("1000 s, layout 7", 7, 1000, 0, 30);
    }
}

// Restores one stored pair and checks it at three points: during the backlight step, after the
// restore, and once the dialog is on screen.
void TestFrmOption::restoreTicketOptions() {
    QFETCH(bool, built);
    QFETCH(int, storedLayout);
    QFETCH(int, storedSeconds);
    QFETCH(int, layout);
    QFETCH(int, seconds);
    StubHost host;
    CustomColors custom{};
    OptionValues values;
    values.tickets = {TicketLayout::Cells36, 12};  // off the defaults, so any result shows
    frmOption dialog(values, host, custom, host, nullptr, nullptr, built ? frmOption::Pages::Now : frmOption::Pages::AtFirstShow);
    dialog.ensureLoaded();
    OptionValues record = offDefaults();
    record.tickets.layout = static_cast<TicketLayout>(storedLayout);
    record.tickets.pageSeconds = static_cast<qint16>(storedSeconds);
    // Not yet at the backlight step.
    bool reapplied = false;
    // The old layout and time must still be in place at this signal, which pins the ticket fields
    // to a later point in the restore than the panel fields.
    connect(&dialog, &frmOption::backlightReapplyRequested, this, [&] {
        reapplied = true;
        QVERIFY(values.tickets == (TicketOptions{TicketLayout::Cells36, 12}));
    });
    dialog.SetOptionInfo(record);
    QVERIFY(reapplied);
    // Apart from the two ticket fields the record must come back unchanged. Its cell indices go no
    // higher than 23, so they fit whichever layout the row ends with.
    OptionValues expected = record;
    expected.tickets = {static_cast<TicketLayout>(layout), static_cast<qint16>(seconds)};
    QCOMPARE(values, expected);
    // A spin box exists only if the pages were built from the start, so this also shows that the
    // restore did not build them.
    QCOMPARE(dialog.findChild<QSpinBox*>() != nullptr, built);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Compared again after the show, because filling the controls for the first time must not
    // alter the values.
    QCOMPARE(values, expected);
    for (int k = 0; k < TicketLayoutCount; ++k)
        QCOMPARE(dialog.findChild<QRadioButton*>(QStringLiteral("optTicketLayout(%1)").arg(k))->isChecked(), k == layout);
    auto* box = dialog.findChild<QSpinBox*>(QStringLiteral("spnPageSeconds"));
    QCOMPARE(box->value(), seconds);
    QCOMPARE(box->isEnabled(), layout == int(TicketLayout::Pages));
}

namespace {
// The information digits' cells in the order of the lists Combo4(0) to Combo4(3).
std::array<qint16*, 4> cellIndices(OptionValues& v) {
    // Gives pointers into the record passed in, so callers can both read and write the four
    // indices in a loop. The record has to outlive the array. The last entry is the cell of the
    // data column, not the column itself, which belongs to Combo4(4).
    InfoDigitOptions& i = v.info;
    return {&i.stopOrderCell.index, &i.ticketNumberCell.index, &i.routeNumberCell.index, &i.dataColumnCell.index};
}
}  // namespace

// The information digits' cell lists offer the cells of the chosen layout: a change of
// layout keeps a chosen cell it has and chooses none in place of one it lacks, in the
// list and in the value; the data column list stays as it is.
void TestFrmOption::cellListsFollowLayout_data() {
    // Cell and kept are indices counted from 0, while the row names count cells from 1: cell 24 is
    // index 23. An index survives if it is below the new layout's count, otherwise it becomes -1.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("cell");  // the index chosen in every cell list before the change
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("kept");
    const int standard = int(TicketLayout::Standard), pages = int(TicketLayout::Pages), c30 = int(TicketLayout::Cells30),
              c36 = int(TicketLayout::Cells36), c48 = int(TicketLayout::Cells48);
    QTest::newRow("24 cells turning pages, cell 24 kept") << standard << 23 << pages << 24 << 23;
    QTest::newRow("30 cells, cell 24 kept") << standard << 23 << c30 << 30 << 23;
    QTest::newRow("36 cells, cell 1 kept") << standard << 0 << c36 << 36 << 0;
    QTest::newRow("48 cells, cell 6 kept") << pages << 5 << c48 << 48 << 5;
    // Index 29 is valid among 30 cells but not among 24, so it becomes -1; it is not moved to the
    // last cell, 23.
    QTest::newRow("cell 30 dropped back at 24 cells") << c30 << 29 << standard << 24 << -1;
    QTest::newRow("cell 30 dropped at the pages") << c30 << 29 << pages << 24 << -1;
    QTest::newRow("cell 25 dropped at 24 cells") << c36 << 24 << standard << 24 << -1;
    QTest::newRow("cell 48 dropped at 36 cells") << c48 << 47 << c36 << 36 << -1;
    // Index 35 is the last of 36 cells and just fits, the counterpart to the row above, where 47
    // does not.
    QTest::newRow("cell 36 kept at 36 cells") << c48 << 35 << c36 << 36 << 35;
    QTest::newRow("cell 30 kept at 30 cells from 48") << c48 << 29 << c30 << 30 << 29;
    QTest::newRow("none stays none") << c48 << -1 << c30 << 30 << -1;
}

// Chooses the same cell in the four lists, changes the layout by a click, and compares lists and
// values with the row. The layout option and the lists are on different pages, so the lists are
// updated while they are out of sight.
void TestFrmOption::cellListsFollowLayout() {
    QFETCH(int, from);
    QFETCH(int, cell);
    QFETCH(int, to);
    QFETCH(int, count);
    QFETCH(int, kept);
    Dialog d;
    // Index 120 lies beyond the largest cell count, 48, so if the column list were refitted
    // together with the cell lists, its choice would be lost and noticed.
    d.values.info.dataColumn.index = 120;
    d.values.tickets.layout = static_cast<TicketLayout>(from);
    d.dialog.hide();
    d.dialog.show();  // shows the value
    for (int i = 0; i < 4; ++i) {
        auto* list = d.ctl<QComboBox>(QStringLiteral("Combo4(%1)").arg(i));
        QCOMPARE(list->count(), cellCountOf(static_cast<TicketLayout>(from)));
        list->setCurrentIndex(cell);
        // Confirms the choice reached the value before the layout changes; otherwise a kept or
        // dropped cell afterwards would prove nothing.
        QCOMPARE(int(*cellIndices(d.values)[static_cast<size_t>(i)]), cell);
    }
    auto* option = d.ctl<QRadioButton>(QStringLiteral("optTicketLayout(%1)").arg(to));
    showPageOf(d.dialog, option);
    clickMark(option);
    QCOMPARE(int(d.values.tickets.layout), to);
    for (int i = 0; i < 4; ++i) {
        auto* list = d.ctl<QComboBox>(QStringLiteral("Combo4(%1)").arg(i));
        QCOMPARE(list->count(), count);
        QCOMPARE(list->itemText(0), QStringLiteral("1"));
        // The entries are the cell numbers counted from 1, so with 30 cells index 29 reads 30.
        QCOMPARE(list->itemText(count - 1), QString::number(count));
        QCOMPARE(list->currentIndex(), kept);
        QCOMPARE(int(*cellIndices(d.values)[static_cast<size_t>(i)]), kept);
    }
    auto* columns = d.ctl<QComboBox>(QStringLiteral("Combo4(4)"));
    QCOMPARE(columns->count(), 150);
    QCOMPARE(columns->currentIndex(), 120);
    QCOMPARE(int(d.values.info.dataColumn.index), 120);
    // A cell past 24 is chosen and written through like any other.
    if (count > 24) {
        auto* list = d.ctl<QComboBox>(QStringLiteral("Combo4(1)"));
        list->setCurrentIndex(count - 1);
        QCOMPARE(int(d.values.info.ticketNumberCell.index), count - 1);
        // The entry is the index plus one: with 30 cells, index 29 gives entry 30.
        QCOMPARE(d.values.info.ticketNumberCell.entry(count), count);
    }
}

// Restoring a cell checks it against the cells of the layout being restored, not of the
// one in use; the same on the values alone while the pages are not built.
void TestFrmOption::restoreCellsByLayout_data() {
    // The current layout differs from the stored one in most rows, so checking against the wrong
    // one would give another result: index 24 exists in the 48 cells in use, but not in the 24
    // being restored, and must become -1.
    QTest::addColumn<bool>("built");
    QTest::addColumn<int>("current");  // the layout in use before the restore
    QTest::addColumn<int>("storedLayout");
    QTest::addColumn<int>("storedCell");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("restored");
    const int standard = int(TicketLayout::Standard), pages = int(TicketLayout::Pages), c30 = int(TicketLayout::Cells30),
              c36 = int(TicketLayout::Cells36), c48 = int(TicketLayout::Cells48);
    for (const bool built : {true, false}) {
        const auto row = [built](const char* name, int current, int storedLayout, int storedCell, int count, int restored) {
            QTest::addRow("%s, %s", built ? "built" : "not built", name)
                << built << current << storedLayout << storedCell << count << restored;
        };
        row("24 cells, the last", standard, standard, 23, 24, 23);
        row("24 cells, one past, while 48 are in use", c48, standard, 24, 24, -1);
        row("24 cells turning pages, one past", standard, pages, 24, 24, -1);
        // The reverse case: index 29 has no entry in the list in use, yet it must survive because
        // the restored layout has 30 cells.
        row("30 cells, the last, while 24 are in use", standard, c30, 29, 30, 29);
        row("30 cells, one past", c48, c30, 30, 30, -1);
        row("36 cells, the last", c30, c36, 35, 36, 35);
        row("48 cells, the last", standard, c48, 47, 48, 47);
        row("48 cells, one past", standard, c48, 48, 48, -1);
        // Layout 9 does not exist and falls back to the standard one, and the cell is judged by
        // that result: 24 is past the last index, 23.
        row("layout 9 is 24 cells", c48, 9, 24, 24, -1);
        row("negative", c36, c36, -5, 36, -1);
    }
}

// The ticket fields are restored after the other fields, yet the cells have to be measured by the
// layout in the record. A check that used the layout still in the values would fail the rows where
// the two differ.
void TestFrmOption::restoreCellsByLayout() {
    QFETCH(bool, built);
    QFETCH(int, current);
    QFETCH(int, storedLayout);
    QFETCH(int, storedCell);
    QFETCH(int, count);
    QFETCH(int, restored);
    StubHost host;
    CustomColors custom{};
    OptionValues values;
    values.tickets.layout = static_cast<TicketLayout>(current);
    frmOption dialog(values, host, custom, host, nullptr, nullptr, built ? frmOption::Pages::Now : frmOption::Pages::AtFirstShow);
    dialog.ensureLoaded();
    OptionValues record;
    record.tickets.layout = static_cast<TicketLayout>(storedLayout);
    for (qint16* cell : cellIndices(record))
        *cell = static_cast<qint16>(storedCell);
    dialog.SetOptionInfo(record);
    // Checked before the dialog is shown, so in the rows without built pages the correction must
    // already have happened on the values.
    for (qint16* cell : cellIndices(values))
        QCOMPARE(int(*cell), restored);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int i = 0; i < 4; ++i) {
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("Combo4(%1)").arg(i));
        QCOMPARE(list->count(), count);
        QCOMPARE(list->currentIndex(), restored);
        // Filling a list and setting its index can emit changes; the value is read once more to
        // show that the first show did not write a different cell back.
        QCOMPARE(int(*cellIndices(values)[static_cast<size_t>(i)]), restored);
    }
}

// Supplies main() with the application object that widgets need and runs the test class. The moc
// file is included below it because the classes with Q_OBJECT are defined in this source file and
// not in a header.
QTEST_MAIN(TestFrmOption)
#include "test_frmoption.moc"
