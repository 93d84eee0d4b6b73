// SPDX-License-Identifier: GPL-3.0-or-later
// The host library's pickers on Qt's dialogs: the filter list conversion, the colour
// picker's custom-colour table, and the file and folder pickers with Japanese paths.
#include <QtTest>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include "hostlib/pickers.h"

namespace {

// Runs fn on the modal dialog as soon as one is open; a dialog that fn (or a failed
// check in it) leaves open is cancelled.
void whenModal(std::function<void(QWidget*)> fn) {
    // The pickers block in the dialog's own event loop, so this must be called before the picker;
    // the timer then fires inside that loop. It is on the heap because it outlives this call, and
    // it deletes itself after its one dialog.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            // Stopped before fn runs, since fn may process events and a second timeout would run
            // it again on the same dialog.
            timer->stop();
            timer->deleteLater();
            fn(dialog);
            // A failed QVERIFY in fn only returns from fn. Without this the picker would wait for
            // a user and the test would hang.
            if (dialog->isVisible())
                static_cast<QDialog*>(dialog)->reject();
        }
    });
    timer->start();
}

// Ends every item with a NUL, the last one too. A final "" therefore makes the double NUL that
// closes a filter list: {"A", "B", ""} gives A, NUL, B, NUL, NUL.
QString nul(std::initializer_list<const char*> items) {
    QString s;
    for (const char* item : items)
        s += QString::fromUtf8(item) + QChar(0);
    return s;
}

// Red is in the lowest byte: 0x3366CC gives red 0xCC, green 0x66, blue 0x33. Bits above the low 24
// are dropped.
QColor rgb(qint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Entry 0 is 0x010203 and entry 15 is 0x102030. No two entries are equal and the three bytes of
// each differ, so a swapped slot or swapped red and blue shows up in a comparison.
CustomColors distinctTable() {
    CustomColors t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<qint32>(0x010203 * (i + 1));
    return t;
}

// Clicks the real button, so the dialog closes as it does for a user. If the box is not found,
// QVERIFY leaves just this helper, and whenModal() then cancels the dialog.
void pressOk(QWidget* dialog) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(box);
    box->button(QDialogButtonBox::Ok)->click();
}

}  // namespace

// Each picker test has the same three steps: whenModal() is armed with what to do in the dialog,
// the picker is called and blocks until that has closed it, and the results are compared
// afterwards. Values seen inside the dialog are carried out through variables captured by
// reference, which live on while the picker blocks.
class TestPickers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filterList_data();
    void filterList();
    void colourPickerStartsFromTheColourAndTable();
    void colourPickerKeepsAddedCustomColours();
    void cancelledColourPickerChangesNothing();
    void filePickerWithJapanesePath();
    void folderPickerWithJapanesePath();
    void cancelledPickersGiveTheEmptyText();
};

// The input is pairs of description and pattern, each ended by a NUL; the expected text is Qt's
// form, the descriptions joined by ";;" with the patterns in brackets.
void TestPickers::filterList_data() {
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("qt");
    QTest::newRow("sounds") << nul({"Waveサウンド(*.wav)", "*.wav", "MIDIサウンド(*.mid)", "*.mid", ""})
                            << QStringLiteral("Waveサウンド(*.wav);;MIDIサウンド(*.mid)");
    QTest::newRow("panel pictures") << nul({"ビットマップ(*.bmp)", "*.bmp", "GIF画像(*.gif)", "*.gif", "JPEG画像(*.jpg)", "*.jpg", ""})
                                    << QStringLiteral("ビットマップ(*.bmp);;GIF画像(*.gif);;JPEG画像(*.jpg)");
    QTest::newRow("plugin") << nul({"整理券プラグイン(*.4SP)", "*.4SP", ""}) << QStringLiteral("整理券プラグイン(*.4SP)");
    // A description that does not show its patterns gets them, or the dialog filters by
    // whatever brackets the description ends in.
    QTest::newRow("patterns added") << nul({"サウンド", "*.wav", ""}) << QStringLiteral("サウンド (*.wav)");
    // Brackets alone do not count as showing the patterns; what is in them has to be the patterns,
    // otherwise a second pair is added.
    QTest::newRow("other brackets") << nul({"画像(推奨)", "*.bmp", ""}) << QStringLiteral("画像(推奨) (*.bmp)");
    // Added patterns are separated by single spaces, whether or not a space followed the
    // semicolon. In the next row the description already shows its patterns and is kept letter for
    // letter, semicolons included.
    QTest::newRow("several patterns") << nul({"画像", "*.bmp;*.gif; *.jpg", ""}) << QStringLiteral("画像 (*.bmp *.gif *.jpg)");
    QTest::newRow("several patterns shown") << nul({"画像(*.bmp;*.gif)", "*.bmp;*.gif", ""}) << QStringLiteral("画像(*.bmp;*.gif)");
    QTest::newRow("no final NUL") << QStringLiteral("Wave(*.wav)") + QChar(0) + QStringLiteral("*.wav") << QStringLiteral("Wave(*.wav)");
    // The first empty item ends the list: what follows is not a filter.
    QTest::newRow("after the end") << nul({"Wave(*.wav)", "*.wav", "", "MIDI(*.mid)", "*.mid", ""}) << QStringLiteral("Wave(*.wav)");
    // The empty item stands where the second pattern should be, so the half pair is dropped and
    // the complete one before it is kept.
    QTest::newRow("description without pattern") << nul({"Wave(*.wav)", "*.wav", "MIDI(*.mid)", ""}) << QStringLiteral("Wave(*.wav)");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only the end") << nul({""}) << QString();
}

void TestPickers::filterList() {
    QFETCH(QString, filters);
    QFETCH(QString, qt);
    QCOMPARE(fileDialogFilter(filters), qt);
}

void TestPickers::colourPickerStartsFromTheColourAndTable() {
    const CustomColors table = distinctTable();
    CustomColors custom = table;
    qint32 color = 0x3366CC;  // red 0xCC, green 0x66, blue 0x33
    QColor shown;
    QList<QColor> shownSlots;
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        QVERIFY(dialog);
        // Read before setCurrentColor() below replaces it, so that it is the colour the picker
        // opened with.
        shown = dialog->currentColor();
        // The slots belong to QColorDialog as a whole, not to one dialog, so they are read while
        // the picker is open.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            shownSlots << QColorDialog::customColor(i);
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        pressOk(dialog);
    });
    QCOMPARE(Zelmora3ChooseColor(nullptr, color, custom), 1);
    QCOMPARE(shown, QColor(0xCC, 0x66, 0x33));
    // Checked before the loop, which indexes 16 entries; if the lambda had stopped early the list
    // would be too short.
    QCOMPARE(shownSlots.size(), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(shownSlots[i], rgb(table[static_cast<size_t>(i)]));
    // The way back uses the same byte order: red 0x12, green 0x34, blue 0x56 become 0x563412.
    QCOMPARE(color, qint32(0x563412));
    QCOMPARE(custom, table);  // nothing added, nothing changed
}

void TestPickers::colourPickerKeepsAddedCustomColours() {
    const CustomColors table = distinctTable();
    CustomColors custom = table;
    // Set apart from the value distinctTable() gave it, so the last check shows that this very
    // entry comes back untouched.
    custom[16] = 0x7F7F7F;  // the entry the dialog has no slot for
    qint32 color = 0;
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        QVERIFY(dialog);
        dialog->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
        // "Add to Custom Colors", the user's way of changing the table.
        QPushButton* add = nullptr;
        // The button has no public accessor, so it is found by its English label; a translated or
        // native dialog would fail the QVERIFY below.
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text().contains(QStringLiteral("Custom")))
                add = b;
        QVERIFY(add);
        add->click();
        pressOk(dialog);
    });
    QCOMPARE(Zelmora3ChooseColor(nullptr, color, custom), 1);
    QCOMPARE(color, qint32(0xEFCDAB));
    // The added colour lands in the first slot; the loop then checks that the other 15 kept
    // theirs.
    QCOMPARE(custom[0], qint32(0xEFCDAB));
    for (size_t i = 1; i < 16; ++i)
        QCOMPARE(custom[i], table[i]);
    QCOMPARE(custom[16], qint32(0x7F7F7F));
}

void TestPickers::cancelledColourPickerChangesNothing() {
    const CustomColors table = distinctTable();
    CustomColors custom = table;
    qint32 color = 0x80000005;  // a value with bits beyond the colour stays as it is
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        QVERIFY(dialog);
        dialog->setCurrentColor(Qt::red);
        // This changes Qt's shared slot at once, and cancelling does not undo it. The caller's
        // table must still come back as it was, so a cancelled picker may not copy the slots.
        QColorDialog::setCustomColor(2, Qt::red);
        dialog->reject();
    });
    QCOMPARE(Zelmora3ChooseColor(nullptr, color, custom), 0);
    QCOMPARE(color, qint32(0x80000005));
    QCOMPARE(custom, table);
}

void TestPickers::filePickerWithJapanesePath() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("音声 データ")));
    // Blanks in both the folder and the file name, next to the Japanese characters, show that the
    // path comes back whole and unescaped.
    const QString path = dir.filePath(QStringLiteral("音声 データ/チャイム 1.wav"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QString title;
    QStringList filters;
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->selectFile(path);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    const QString list = nul({"Waveサウンド(*.wav)", "*.wav", "MIDIサウンド(*.mid)", "*.mid", ""});
    QCOMPARE(Zelmora3FileDlg(nullptr, list, QStringLiteral("サウンドの選択")), path);
    QCOMPARE(title, QStringLiteral("サウンドの選択"));
    // Qt has split the converted list at ";;" again: two pairs went in, two filters are offered.
    QCOMPARE(filters, QStringList({QStringLiteral("Waveサウンド(*.wav)"), QStringLiteral("MIDIサウンド(*.mid)")}));
}

void TestPickers::folderPickerWithJapanesePath() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("運賃 データ"));
    QVERIFY(QDir().mkdir(folder));
    QString title;
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        // In the folder: the dialog then answers its own folder.
        dialog->setDirectory(folder);
        // Cast for the same reason as in the file picker test.
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(Zelmora3FolderDlg(nullptr, QStringLiteral("フォルダーを選択してください")), folder);
    QCOMPARE(title, QStringLiteral("フォルダーを選択してください"));
}

void TestPickers::cancelledPickersGiveTheEmptyText() {
    // Each whenModal() serves one dialog, so it is armed again before the second picker.
    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QCOMPARE(Zelmora3FileDlg(nullptr, nul({"Wave(*.wav)", "*.wav", ""}), QStringLiteral("サウンドの選択")), QString());
    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QCOMPARE(Zelmora3FolderDlg(nullptr, QStringLiteral("フォルダーを選択してください")), QString());
}

// The dialogs are widgets and need a full QApplication, which this macro creates.
QTEST_MAIN(TestPickers)
#include "test_pickers.moc"
