// SPDX-License-Identifier: GPL-3.0-or-later
// The digit cell's interface: setter limits and which setters redraw, the lamp test, the
// property store, the settings dialog and the double-click event, for both kinds.
#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>
#include <memory>

#include "controls/digit/digitcell.h"
#include "hostlib/dlg100.h"

// Drives the two digit controls, M_DegitEm and M_Degit, through their common base DegitControl and
// compares what they store, mark and draw with tables of expected values. The data slots give the
// kind, and often the property, as text; makeCell and setByName turn these into an object and a
// setter call, so one test body can serve both kinds. A redraw is observed through litText and
// renderedImage, a change through propertyChanged and changedProperties. The dialog tests either
// pass ShowSetDlg a local function that records its arguments, or arm whenModal beforehand,
// because the real dialog blocks until it closes.
Q_DECLARE_METATYPE(Value)

namespace {

// A cell of either kind with the defaults of a freshly placed control (Keta 4).
std::unique_ptr<DegitControl> makeCell(const QString& kind, const DegitPropertyStore& store = {}) {
    std::unique_ptr<DegitControl> c;
    if (kind == u"Em")
        c = std::make_unique<M_DegitEm>();
    else
        c = std::make_unique<M_Degit>();
    // A constructed cell has Keta 0 and no value until it reads a store; an empty store yields the
    // defaults. Reading does not size the cell, so the size is set separately.
    c->ReadProperties(store);
    c->resize(88, 34);
    return c;
}

// Maps a property name from a test table to its setter. The 16-bit properties are narrowed from
// int here, so inputs must fit qint16 to arrive unchanged. QFAIL returns from this helper only:
// after an unknown name the calling test is marked as failed but runs on.
void setByName(DegitControl& c, const QString& name, const QVariant& v) {
    if (name == u"UserSet")
        c.setUserSet(v.toBool());
    else if (name == u"BaseForeColor")
        c.setBaseForeColor(v.toUInt());
    else if (name == u"DegitForeColor")
        c.setDegitForeColor(v.toUInt());
    else if (name == u"BackColor")
        c.setBackColor(v.toUInt());
    else if (name == u"FillZero")
        c.setFillZero(qint16(v.toInt()));
    else if (name == u"ZeroMode")
        c.setZeroMode(qint16(v.toInt()));
    else if (name == u"Shift")
        c.setShift(qint16(v.toInt()));
    else if (name == u"Keta")
        c.setKeta(qint16(v.toInt()));
    else if (name == u"DegitSize")
        c.setDegitSize(qint16(v.toInt()));
    else if (name == u"DegitStyle")
        c.setDegitStyle(qint16(v.toInt()));
    else if (name == u"Value")
        c.setValue(valueFromVariant(v));
    else
        QFAIL(qPrintable(u"unknown property "_qs + name));
}

// Reads a 16-bit property back as int. Another name gives -9999, which no row of setterLimits_data
// expects, so a mistyped name fails the comparison.
int getByName(const DegitControl& c, const QString& name) {
    if (name == u"FillZero")
        return c.FillZero();
    if (name == u"ZeroMode")
        return c.ZeroMode();
    if (name == u"Shift")
        return c.Shift();
    if (name == u"Keta")
        return c.Keta();
    if (name == u"DegitSize")
        return c.DegitSize();
    return -9999;
}

// Runs `drive` on the modal dialog once it is open.
void whenModal(std::function<void(QWidget*)> drive) {
    // A modal dialog runs its own event loop inside the blocking call, and the timer fires within
    // that loop. So this has to be called before the dialog opens. Polling goes on until a modal
    // widget appears, so each call needs a dialog to follow it.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped first, because drive may process events and a further timeout would run it
            // again. The timer is still emitting its signal here, so it is deleted later, not
            // directly.
            timer->stop();
            timer->deleteLater();
            drive(w);
        }
    });
    timer->start();
}

// The arguments of the last fakeDialog call, copied by value so that they can be checked after the
// references have been overwritten.
struct DlgCall {
    QWidget* owner = nullptr;
    qint16 keta = 0;
    qint16 zeroMode = 0, shift = 0, fillZero = 0;
};
DlgCall g_call;
qint32 g_fakeResult = 0;

// The copy into g_call has to come first, because the three settings are references and are
// overwritten next. At Keta 4 the setters would turn the results 7, 4 and 9 into 0, 3 and 4, so a
// test can tell direct storing from storing through the setters. They are written whatever
// g_fakeResult says.
qint32 fakeDialog(QWidget* owner, qint16 keta, qint16& zeroMode, qint16& shift, qint16& fillZero) {
    g_call = {owner, keta, zeroMode, shift, fillZero};
    zeroMode = 7;
    shift = 4;
    fillZero = 9;
    return g_fakeResult;
}

} // namespace

// QtTest runs a slot once for each row supplied by the slot of the same name plus _data. The tests
// build their own cells, so rows do not depend on one another; a test that uses g_fakeResult sets
// it before the call.
class TestDigitCell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameValueSetters_data();
    void sameValueSetters();

    void setterLimits_data();
    void setterLimits();
    void ketaSetter_data();
    void ketaSetter();
    void previewSizesItself_data();
    void previewSizesItself();
    void settersWithoutRedraw_data();
    void settersWithoutRedraw();
    void settersThatRedraw_data();
    void settersThatRedraw();
    void degitSizeLeavesScaledCellAlone();
    void settersMarkChanged_data();
    void settersMarkChanged();
    void scaledShiftRedrawsBeforeMarking();
    void resetDegit_data();
    void resetDegit();
    void creation_data();
    void creation();
    void previewTextStyle_data();
    void previewTextStyle();

    void storeNamesKindsDefaults();
    void readPropertiesTakesDefaults_data();
    void readPropertiesTakesDefaults();
    void readPropertiesBypassesLimits();
    void writePropertiesKeepsOnlyChanges();
    void storeRejectsBadValues_data();
    void storeRejectsBadValues();

    void showSetDlgStoresWhatComesBack_data();
    void showSetDlgStoresWhatComesBack();
    void showSetDlgThroughTheDialog_data();
    void showSetDlgThroughTheDialog();
    void dialogReturnsForeignValuesUnchanged();

    void doubleClickRaisesDblClick_data();
    void doubleClickRaisesDblClick();
    void paintsFromCache();
};

void TestDigitCell::setterLimits_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("stored");

    struct Row {
        const char* name;
        const char* property;
        int input, stored;
    };
    // The results hold for Keta 4. Shift is kept within 0 and Keta - 1, so 5 becomes 3; FillZero
    // is capped at Keta, so 9 becomes 4; a ZeroMode above 3 falls back to 0, not to the nearest
    // allowed number. Negative FillZero and ZeroMode pass through.
    const Row rows[] = {
        {"Shift 5 -> 3", "Shift", 5, 3},
        {"Shift -2 -> 0", "Shift", -2, 0},
        {"Shift 3 kept", "Shift", 3, 3},
        {"FillZero 9 -> 4", "FillZero", 9, 4},
        {"FillZero -3 kept (no lower bound)", "FillZero", -3, -3},
        {"ZeroMode 7 -> 0", "ZeroMode", 7, 0},
        {"ZeroMode 4 -> 0", "ZeroMode", 4, 0},
        {"ZeroMode -1 kept", "ZeroMode", -1, -1},
        {"ZeroMode 3 kept", "ZeroMode", 3, 3},
    };
    for (const char* kind : {"Em", "Degit"})
        for (const Row& r : rows)
            QTest::addRow("%s %s", kind, r.name) << QString::fromLatin1(kind) << QString::fromLatin1(r.property)
                                                 << r.input << r.stored;
}

void TestDigitCell::setterLimits() {
    QFETCH(QString, kind);
    QFETCH(QString, property);
    QFETCH(int, input);
    QFETCH(int, stored);
    auto cell = makeCell(kind);
    QCOMPARE(cell->Keta(), qint16(4));
    setByName(*cell, property, input);
    QCOMPARE(getByName(*cell, property), stored);
}

// M_DegitEm keeps counts that are zero, negative or large, while M_Degit replaces 0 and 16 by 4.
// The rows for M_Degit sit on both sides of its limits: 0 and 1, 15 and 16.
void TestDigitCell::ketaSetter_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("stored");

    QTest::newRow("Em 0 kept") << u"Em"_qs << 0 << 0;
    QTest::newRow("Em -3 kept") << u"Em"_qs << -3 << -3;
    QTest::newRow("Em 20 kept") << u"Em"_qs << 20 << 20;
    QTest::newRow("Degit 0 -> 4") << u"Degit"_qs << 0 << 4;
    QTest::newRow("Degit 16 -> 4") << u"Degit"_qs << 16 << 4;
    QTest::newRow("Degit 15 kept") << u"Degit"_qs << 15 << 15;
    QTest::newRow("Degit 1 kept") << u"Degit"_qs << 1 << 1;
}

void TestDigitCell::ketaSetter() {
    QFETCH(QString, kind);
    QFETCH(int, input);
    QFETCH(int, stored);
    auto cell = makeCell(kind);
    cell->setValue(5);
    cell->setKeta(qint16(input));
    QCOMPARE(int(cell->Keta()), stored);
    // Redrawn at once with the new count.
    if (kind == u"Em")
        QCOMPARE(cell->litText().size(), qMax(0, stored));
    // Shift is limited by the count it has now.
    cell->setShift(30);
    // The largest shift is one less than the count, but not below 0: count 20 gives 19, count 1
    // gives 0, and count -3 gives 0 instead of -4.
    QCOMPARE(int(cell->Shift()), qMax(0, stored - 1));
}

void TestDigitCell::previewSizesItself_data() {
    QTest::addColumn<int>("degitSize");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QSize>("size");

    // ReadProperties has already stored 0, so this row also checks that the setter sizes the cell
    // when the number stays the same.
    QTest::newRow("size 0") << 0 << 0 << QSize(52, 20);
    QTest::newRow("size 1") << 1 << 1 << QSize(68, 26);
    QTest::newRow("size 2") << 2 << 2 << QSize(76, 29);
    QTest::newRow("size 3") << 3 << 3 << QSize(44, 15);
    QTest::newRow("size 7 -> 0") << 7 << 0 << QSize(52, 20);
    QTest::newRow("size -1 -> 0") << -1 << 0 << QSize(52, 20);
}

void TestDigitCell::previewSizesItself() {
    QFETCH(int, degitSize);
    QFETCH(int, stored);
    QFETCH(QSize, size);
    M_Degit cell;
    cell.ReadProperties({});
    cell.setDegitSize(qint16(degitSize));
    QCOMPARE(int(cell.DegitSize()), stored);
    QCOMPARE(cell.size(), size);
    cell.setKeta(6);
    // The width is counted per position, so the division comes first: 52 / 4 is 13, and 13 * 6 is
    // 78. The height does not depend on the count.
    QCOMPARE(cell.size(), QSize(size.width() / 4 * 6, size.height()));
}

void TestDigitCell::settersWithoutRedraw_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("input");
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("litBefore");
    QTest::addColumn<QString>("litAfter");

    // M_DegitEm reports its text padded to all four positions, M_Degit only the bare digits. Shift
    // is listed for M_Degit alone, since M_DegitEm redraws on Shift and has its row in
    // settersThatRedraw_data.
    QTest::newRow("Em FillZero") << u"Em"_qs << u"FillZero"_qs << 3 << Value(7) << u"   7"_qs << u" 007"_qs;
    QTest::newRow("Em ZeroMode") << u"Em"_qs << u"ZeroMode"_qs << 1 << Value(0) << u"    "_qs << u"   0"_qs;
    QTest::newRow("Degit FillZero") << u"Degit"_qs << u"FillZero"_qs << 3 << Value(7) << u"7"_qs << u"007"_qs;
    QTest::newRow("Degit ZeroMode") << u"Degit"_qs << u"ZeroMode"_qs << 1 << Value(0) << QString() << u"0"_qs;
    QTest::newRow("Degit Shift") << u"Degit"_qs << u"Shift"_qs << 1 << Value(7) << u"7"_qs << u"7 "_qs;
}

void TestDigitCell::settersWithoutRedraw() {
    QFETCH(QString, kind);
    QFETCH(QString, property);
    QFETCH(int, input);
    QFETCH(Value, value);
    QFETCH(QString, litBefore);
    QFETCH(QString, litAfter);
    auto cell = makeCell(kind);
    cell->setValue(value);
    QCOMPARE(cell->litText(), litBefore);
    const QImage before = cell->renderedImage();
    setByName(*cell, property, input);
    QCOMPARE(cell->litText(), litBefore);
    QCOMPARE(cell->renderedImage(), before);
    // Giving the same value again brings the stored setting into the picture: with FillZero 3, a 7
    // then becomes 007.
    cell->setValue(value);
    QCOMPARE(cell->litText(), litAfter);
}

void TestDigitCell::settersThatRedraw_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("input");

    for (const char* kind : {"Em", "Degit"}) {
        const QString k = QString::fromLatin1(kind);
        QTest::addRow("%s BaseForeColor", kind) << k << u"BaseForeColor"_qs << QVariant(0x0000FFu);
        QTest::addRow("%s DegitForeColor", kind) << k << u"DegitForeColor"_qs << QVariant(0x00FF00u);
        QTest::addRow("%s BackColor", kind) << k << u"BackColor"_qs << QVariant(0xFF0000u);
        QTest::addRow("%s DegitStyle", kind) << k << u"DegitStyle"_qs << QVariant(1);
        QTest::addRow("%s Value", kind) << k << u"Value"_qs << QVariant(u"88"_qs);
    }
    QTest::newRow("Em Shift") << u"Em"_qs << u"Shift"_qs << QVariant(1);
    QTest::newRow("Em Keta") << u"Em"_qs << u"Keta"_qs << QVariant(3);
    QTest::newRow("Degit Keta") << u"Degit"_qs << u"Keta"_qs << QVariant(3);
    QTest::newRow("Degit DegitSize") << u"Degit"_qs << u"DegitSize"_qs << QVariant(1);
}

void TestDigitCell::settersThatRedraw() {
    QFETCH(QString, kind);
    QFETCH(QString, property);
    QFETCH(QVariant, input);
    auto cell = makeCell(kind);
    cell->setValue(12);
    // Puts the preview at its own size before the reference picture is taken, so a difference
    // afterwards comes from the setter under test.
    if (kind == u"Degit")
        cell->setDegitSize(0);
    const QImage before = cell->renderedImage();
    setByName(*cell, property, input);
    QVERIFY(cell->renderedImage() != before);
}

// The number is stored, but the scaled cell does not derive its size from it. On M_Degit the same
// 3 would give 44 by 15.
void TestDigitCell::degitSizeLeavesScaledCellAlone() {
    M_DegitEm cell;
    cell.ReadProperties({});
    cell.resize(88, 34);
    cell.setValue(210);
    const QImage before = cell.renderedImage();
    cell.setDegitSize(3);
    QCOMPARE(cell.DegitSize(), qint16(3));
    QCOMPARE(cell.size(), QSize(88, 34));
    QCOMPARE(cell.renderedImage(), before);
}

void TestDigitCell::settersMarkChanged_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("input");
    // The inputs differ from the defaults and lie within the limits, so each call is a real
    // change; UserSet gets false because its default is true.
    for (const char* kind : {"Em", "Degit"}) {
        const QString k = QString::fromLatin1(kind);
        QTest::addRow("%s UserSet", kind) << k << u"UserSet"_qs << QVariant(false);
        QTest::addRow("%s BaseForeColor", kind) << k << u"BaseForeColor"_qs << QVariant(1u);
        QTest::addRow("%s DegitForeColor", kind) << k << u"DegitForeColor"_qs << QVariant(1u);
        QTest::addRow("%s BackColor", kind) << k << u"BackColor"_qs << QVariant(1u);
        QTest::addRow("%s FillZero", kind) << k << u"FillZero"_qs << QVariant(2);
        QTest::addRow("%s ZeroMode", kind) << k << u"ZeroMode"_qs << QVariant(2);
        QTest::addRow("%s Shift", kind) << k << u"Shift"_qs << QVariant(2);
        QTest::addRow("%s Keta", kind) << k << u"Keta"_qs << QVariant(5);
        QTest::addRow("%s DegitSize", kind) << k << u"DegitSize"_qs << QVariant(2);
        QTest::addRow("%s DegitStyle", kind) << k << u"DegitStyle"_qs << QVariant(2);
        QTest::addRow("%s Value", kind) << k << u"Value"_qs << QVariant(3);
    }
}

void TestDigitCell::settersMarkChanged() {
    QFETCH(QString, kind);
    QFETCH(QString, property);
    QFETCH(QVariant, input);
    auto cell = makeCell(kind);
    QVERIFY(cell->changedProperties().isEmpty()); // reading the store marks nothing
    QSignalSpy spy(cell.get(), &DegitControl::propertyChanged);
    setByName(*cell, property, input);
    // One signal and one entry in the set: a setter must not mark a second property, so setKeta,
    // for example, may not mark Shift as well.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), property);
    QCOMPARE(cell->changedProperties(), QSet<QString>{property});
}

// A listener that reads the cell inside the signal must already see the new picture. The lambda
// runs directly within setShift, so litWhenMarked holds the text at the moment of marking; if
// drawing came later, the 7 would still be in the last position.
void TestDigitCell::scaledShiftRedrawsBeforeMarking() {
    M_DegitEm cell;
    cell.ReadProperties({});
    cell.setValue(7);
    QString litWhenMarked;
    connect(&cell, &DegitControl::propertyChanged, this, [&](const QString&) { litWhenMarked = cell.litText(); });
    cell.setShift(1);
    QCOMPARE(litWhenMarked, u"  7 "_qs);
}

void TestDigitCell::resetDegit_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("nMode");
    QTest::addColumn<QString>("lit");
    QTest::addColumn<Value>("value");

    QTest::newRow("Em lamp test") << u"Em"_qs << true << u"8888"_qs << Value("8888");
    // Blank although ZeroMode 1 would show an empty text as 0.
    QTest::newRow("Em clear") << u"Em"_qs << false << u"    "_qs << Value("");
    QTest::newRow("Degit lamp test") << u"Degit"_qs << true << u"8888"_qs << Value("8888");
    QTest::newRow("Degit clear") << u"Degit"_qs << false << QString() << Value("");
}

// Sets up a shift, a zero rule and leading zeros that would alter an ordinary value, then checks
// that ResetDegit draws without them and yet leaves all three stored.
void TestDigitCell::resetDegit() {
    QFETCH(QString, kind);
    QFETCH(bool, nMode);
    QFETCH(QString, lit);
    QFETCH(Value, value);
    auto cell = makeCell(kind);
    cell->setShift(1);
    cell->setZeroMode(1);
    cell->setFillZero(3);
    cell->setValue(5);
    cell->ResetDegit(nMode);
    QCOMPARE(cell->litText(), lit);
    QCOMPARE(cell->Value(), value);
    QCOMPARE(cell->Shift(), qint16(1));
    QCOMPARE(cell->ZeroMode(), qint16(1));
    QCOMPARE(cell->FillZero(), qint16(3));
    // The next value is drawn with the settings again.
    cell->setValue(21);
    // FillZero 3 makes 021 out of 21 and Shift 1 adds a blank on the right. That fills four
    // positions exactly, so the padded and the bare form of the text agree.
    QCOMPARE(cell->litText(), u"021 "_qs);
}

void TestDigitCell::creation_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("Em") << u"Em"_qs;
    QTest::newRow("Degit") << u"Degit"_qs;
}

// Constructs the cell directly, because makeCell would read the store and replace the state under
// test: Keta 0, UserSet false and a Value that is nothing, which is not the same as 0.
void TestDigitCell::creation() {
    QFETCH(QString, kind);
    std::unique_ptr<DegitControl> cell;
    if (kind == u"Em")
        cell = std::make_unique<M_DegitEm>();
    else
        cell = std::make_unique<M_Degit>();
    QCOMPARE(cell->Keta(), qint16(0));
    QCOMPARE(cell->Shift(), qint16(0));
    QCOMPARE(cell->BackColor(), 0u);
    QCOMPARE(cell->UserSet(), false);
    QVERIFY(cell->Value().isNothing());
    QCOMPARE(cell->litText(), QString());
    cell->resize(40, 20);
    // Only the background: every pixel is the background colour.
    QImage image = cell->renderedImage();
    QVERIFY(!image.isNull());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(0, 0, 0));
}

// In these rows platform 1 gets the spaced, plain style at either version, and platform 2 only at
// major version 4. The style function takes the platform as arguments, so both branches can be
// tested on one machine.
void TestDigitCell::previewTextStyle_data() {
    QTest::addColumn<int>("platformId");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<bool>("bold");
    QTest::newRow("consumer family") << 1 << 4 << 1 << false;
    QTest::newRow("consumer family, later version") << 1 << 5 << 1 << false;
    QTest::newRow("NT 4") << 2 << 4 << 1 << false;
    QTest::newRow("NT 10") << 2 << 10 << 0 << true;
    QTest::newRow("unknown") << 0 << 0 << 0 << true;
}

void TestDigitCell::previewTextStyle() {
    QFETCH(int, platformId);
    QFETCH(int, major);
    QFETCH(int, spacing);
    QFETCH(bool, bold);
    const M_Degit::TextStyle s = M_Degit::textStyleFor(platformId, major);
    QCOMPARE(s.spacing, spacing);
    QCOMPARE(s.bold, bold);
    // Every operating system this runs on takes the second branch.
    M_Degit cell;
    QCOMPARE(cell.textStyle().spacing, 0);
    QCOMPARE(cell.textStyle().bold, true);
}

void TestDigitCell::storeNamesKindsDefaults() {
    struct Expected {
        const char* name;
        DegitPropKind kind;
        QVariant value;
    };
    // The order counts, as the tables are compared index by index. The colours are written in
    // decimal: 9868950 is 0x969696, 7525112 is 0x72D2F8 and 8421504 is 0x808080.
    const Expected expected[] = {
        {"BaseForeColor", DegitPropKind::Color, QVariant(9868950u)},
        {"DegitForeColor", DegitPropKind::Color, QVariant(7525112u)},
        {"FillZero", DegitPropKind::Int16, QVariant(0)},
        {"ZeroMode", DegitPropKind::Int16, QVariant(0)},
        {"Shift", DegitPropKind::Int16, QVariant(0)},
        {"Keta", DegitPropKind::Int16, QVariant(4)},
        {"DegitSize", DegitPropKind::Int16, QVariant(0)},
        {"DegitStyle", DegitPropKind::Int16, QVariant(0)},
        {"Value", DegitPropKind::NumberOrText, QVariant(qlonglong(0))},
        {"UserSet", DegitPropKind::Boolean, QVariant(true)},
        {"BackColor", DegitPropKind::Color, QVariant(8421504u)},
    };
    const auto& defs = degitPropDefs();
    // Comes first because QCOMPARE leaves the test on a mismatch, so the loop cannot run past the
    // expected rows.
    QCOMPARE(defs.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < defs.size(); ++i) {
        QCOMPARE(defs[i].name, QString::fromLatin1(expected[i].name));
        QCOMPARE(defs[i].kind, expected[i].kind);
        QCOMPARE(defs[i].defaultValue, expected[i].value);
    }
}

void TestDigitCell::readPropertiesTakesDefaults_data() {
    creation_data();
}

void TestDigitCell::readPropertiesTakesDefaults() {
    QFETCH(QString, kind);
    auto cell = makeCell(kind);
    QCOMPARE(cell->BaseForeColor(), 0x969696u);
    QCOMPARE(cell->DegitForeColor(), 0x72D2F8u);
    QCOMPARE(cell->BackColor(), 0x808080u);
    QCOMPARE(cell->Keta(), qint16(4));
    QCOMPARE(cell->UserSet(), true);
    QCOMPARE(cell->Value(), Value(0));
    QVERIFY(cell->Value().isInteger());
    QCOMPARE(cell->DegitStyle(), qint16(0));
}

// Loading must give back the saved numbers as they are. Through the setters M_Degit would turn
// Keta 20 into 4 and DegitSize 5 into 0, resize itself and emit signals; the checks at the end
// rule this out.
void TestDigitCell::readPropertiesBypassesLimits() {
    DegitPropertyStore store;
    QVERIFY(store.write(u"Keta"_qs, 20));
    QVERIFY(store.write(u"Shift"_qs, 9));
    QVERIFY(store.write(u"ZeroMode"_qs, 7));
    QVERIFY(store.write(u"FillZero"_qs, 30));
    QVERIFY(store.write(u"DegitSize"_qs, 5));
    QVERIFY(store.write(u"Value"_qs, u"12"_qs));
    M_Degit cell;
    cell.resize(10, 10);
    QSignalSpy spy(&cell, &DegitControl::propertyChanged);
    cell.ReadProperties(store);
    QCOMPARE(cell.Keta(), qint16(20));
    QCOMPARE(cell.Shift(), qint16(9));
    QCOMPARE(cell.ZeroMode(), qint16(7));
    QCOMPARE(cell.FillZero(), qint16(30));
    QCOMPARE(cell.DegitSize(), qint16(5));
    QCOMPARE(cell.Value(), Value("12"));
    QCOMPARE(cell.size(), QSize(10, 10)); // no resizing
    QCOMPARE(cell.litText(), QString());  // no redraw
    QCOMPARE(spy.count(), 0);
}

void TestDigitCell::writePropertiesKeepsOnlyChanges() {
    M_DegitEm cell;
    cell.ReadProperties({});
    cell.setDegitStyle(2);
    cell.setKeta(4);
    cell.setValue(u"0"_qs); // a text 0 is not the integer 0 of the default
    cell.setUserSet(true);
    DegitPropertyStore store;
    cell.WriteProperties(store);
    // Four setters were called, but Keta 4 and UserSet true equal the defaults and are left out.
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(store.storedNames(), (QStringList{u"DegitStyle"_qs, u"Value"_qs}));

    M_DegitEm copy;
    copy.ReadProperties(store);
    QCOMPARE(copy.DegitStyle(), qint16(2));
    QCOMPARE(copy.Keta(), qint16(4));
    QCOMPARE(copy.Value(), Value(u"0"_qs));
    QVERIFY(copy.Value().isText());
}

void TestDigitCell::storeRejectsBadValues_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    // 40000 exceeds 32767, the largest qint16, and 0x100000000 is one more than 32 bits can hold.
    // Text is refused for numeric properties even when it spells a number.
    QTest::newRow("16-bit out of range") << u"Keta"_qs << QVariant(40000);
    QTest::newRow("text for a 16-bit value") << u"Keta"_qs << QVariant(u"4"_qs);
    QTest::newRow("negative colour") << u"BackColor"_qs << QVariant(-1);
    QTest::newRow("colour beyond 32 bits") << u"BackColor"_qs << QVariant(qlonglong(0x100000000));
    QTest::newRow("text for a colour") << u"BaseForeColor"_qs << QVariant(u"red"_qs);
    QTest::newRow("text for a boolean") << u"UserSet"_qs << QVariant(u"yes"_qs);
    QTest::newRow("nothing for Value") << u"Value"_qs << QVariant();
    QTest::newRow("unknown name") << u"Colour"_qs << QVariant(1);
}

void TestDigitCell::storeRejectsBadValues() {
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    DegitPropertyStore store;
    // These differ from the defaults, so the test notices a rejected write that resets the
    // property as well as one that stores the bad value.
    QVERIFY(store.write(u"Keta"_qs, 6));
    QVERIFY(store.write(u"BackColor"_qs, 5u));
    QVERIFY(store.write(u"UserSet"_qs, false));
    QVERIFY(store.write(u"Value"_qs, 12));
    const QVariant before = store.read(name);
    QVERIFY(!store.write(name, value));
    QCOMPARE(store.read(name), before);
}

void TestDigitCell::sameValueSetters_data() {
    QTest::addColumn<QString>("between");  // a setting that does not redraw, changed in between
    QTest::addColumn<bool>("redraws");
    QTest::newRow("nothing changed: the same value does nothing") << "" << false;
    // The caller gives Value again to show a new zero rule or leading zeros.
    QTest::newRow("after FillZero the same value redraws") << "FillZero" << true;
    QTest::newRow("after ZeroMode the same value redraws") << "ZeroMode" << true;
}

void TestDigitCell::sameValueSetters() {
    QFETCH(QString, between);
    QFETCH(bool, redraws);
    M_DegitEm cell;
    cell.ReadProperties({});
    cell.resize(88, 34);
    cell.setValue(Value(5));
    cell.setBackColor(0x112233);
    if (between == QLatin1String("FillZero"))
        cell.setFillZero(4);
    else if (between == QLatin1String("ZeroMode"))
        cell.setZeroMode(1);
    // Cleared after the setting in between, so a Value mark found below can come only from the
    // repeated setValue.
    cell.clearChangedProperties();
    cell.setValue(Value(5));
    cell.setBackColor(0x112233);
    QCOMPARE(cell.changedProperties().contains(u"Value"_qs), redraws);
    // ZeroMode 1 does not alter a 5, so in that row the text cannot show the redraw and the mark
    // on Value is the evidence.
    QCOMPARE(cell.litText(), between == QLatin1String("FillZero") ? u"0005"_qs : u"   5"_qs);
}

void TestDigitCell::showSetDlgStoresWhatComesBack_data() {
    QTest::addColumn<int>("result");
    QTest::newRow("confirmed") << 1;
    QTest::newRow("cancelled") << 0;
    QTest::newRow("other result passed through") << 5;
}

// The rows differ only in the returned number: ShowSetDlg takes over the three settings whatever
// it is and passes it on. A cancelled dialog therefore has to leave its reference arguments
// unchanged itself, which showSetDlgThroughTheDialog checks for Call_dlg100.
void TestDigitCell::showSetDlgStoresWhatComesBack() {
    QFETCH(int, result);
    g_fakeResult = result;
    M_DegitEm cell;
    cell.ReadProperties({});
    cell.setShift(1);
    cell.setZeroMode(2);
    cell.setFillZero(3);
    cell.setValue(12);
    QCOMPARE(cell.ShowSetDlg(&fakeDialog), qint32(result));
    QCOMPARE(g_call.owner, static_cast<QWidget*>(&cell));
    QCOMPARE(g_call.keta, qint16(4));
    QCOMPARE(g_call.zeroMode, qint16(2));
    QCOMPARE(g_call.shift, qint16(1));
    QCOMPARE(g_call.fillZero, qint16(3));
    // Stored without the setters' limits, and redrawn with them.
    QCOMPARE(cell.ZeroMode(), qint16(7));
    QCOMPARE(cell.Shift(), qint16(4));
    QCOMPARE(cell.FillZero(), qint16(9));
    // Shift 4 moves both digits of 12 out of the four positions, so the blanks show that the new
    // settings were drawn at once.
    QCOMPARE(cell.litText(), u"    "_qs);
}

void TestDigitCell::showSetDlgThroughTheDialog_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK with shift equal to Keta") << true;
    QTest::newRow("cancel") << false;
}

void TestDigitCell::showSetDlgThroughTheDialog() {
    QFETCH(bool, ok);
    QWidget window;
    auto* cell = new M_DegitEm(&window);
    cell->ReadProperties({});
    cell->setGeometry(10, 10, 88, 34);
    cell->setZeroMode(1);
    cell->setValue(7);
    window.show();

    QString ketaText;
    QWidget* dialogParent = nullptr;
    // Armed before ShowSetDlg, which returns only after the dialog has closed, so the locals
    // captured by reference are still alive. The widgets are looked up by object name, which makes
    // these names part of the dialog's interface.
    whenModal([&](QWidget* dlg) {
        dialogParent = dlg->parentWidget();
        ketaText = dlg->findChild<QLabel*>(u"ketaLabel"_qs)->text();
        dlg->findChild<QRadioButton*>(u"zeroMode3"_qs)->click();
        // 4 equals Keta and is one more than setShift would keep, so finding it in the cell
        // afterwards shows that this limit was not applied.
        dlg->findChild<QSpinBox*>(u"shiftBox"_qs)->setValue(4);
        dlg->findChild<QSpinBox*>(u"fillZeroBox"_qs)->setValue(2);
        dlg->findChild<QAbstractButton*>(ok ? u"okButton"_qs : u"cancelButton"_qs)->click();
    });
    const qint32 result = cell->ShowSetDlg(&Call_dlg100);

    // The cell passes itself as owner, yet the dialog has to be attached to the window that
    // contains it.
    QCOMPARE(dialogParent, static_cast<QWidget*>(&window));
    QVERIFY(ketaText.contains(u'4'));
    QCOMPARE(result, ok ? 1 : 0);
    QCOMPARE(cell->ZeroMode(), qint16(ok ? 3 : 1));
    QCOMPARE(cell->Shift(), qint16(ok ? 4 : 0));
    QCOMPARE(cell->FillZero(), qint16(ok ? 2 : 0));
    QCOMPARE(cell->litText(), ok ? u"    "_qs : u"   7"_qs);
}

void TestDigitCell::dialogReturnsForeignValuesUnchanged() {
    // Values that no choice of the dialog stands for come back as they went in.
    qint16 zeroMode = -1;
    qint16 shift = 9;
    qint16 fillZero = -2;
    whenModal([](QWidget* dlg) { dlg->findChild<QAbstractButton*>(u"okButton"_qs)->click(); });
    QCOMPARE(Call_dlg100(nullptr, 4, zeroMode, shift, fillZero), 1);
    QCOMPARE(zeroMode, qint16(-1));
    QCOMPARE(shift, qint16(9));
    QCOMPARE(fillZero, qint16(-2));
}

void TestDigitCell::doubleClickRaisesDblClick_data() {
    creation_data();
}

void TestDigitCell::doubleClickRaisesDblClick() {
    QFETCH(QString, kind);
    auto cell = makeCell(kind);
    QSignalSpy spy(cell.get(), &DegitControl::DblClick);
    QTest::mouseDClick(cell.get(), Qt::LeftButton);
    // The simulated double click also includes ordinary presses and releases; a count of 1 shows
    // that these raise nothing of their own.
    QCOMPARE(spy.count(), 1);
}

void TestDigitCell::paintsFromCache() {
    M_DegitEm cell;
    cell.ReadProperties({});
    cell.resize(88, 34);
    cell.setValue(350);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    // grab runs the widget's painting, so the comparison covers what is shown against the cached
    // picture. Both sides are converted to one format because QImage treats images of different
    // formats as unequal.
    const QImage shown = cell.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, cell.renderedImage().convertToFormat(QImage::Format_RGB32));
}

// Supplies a main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDigitCell)
#include "test_digitcell.moc"
