// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts in Japanese: after installQtTranslations the standard buttons of the
// message boxes and of the pickers' button boxes read in Japanese, whatever the locale.
#include <QtTest>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

#include "app/translations.h"

// Installs Qt's Japanese texts once for the whole run, then builds message boxes and button boxes
// and reads the captions of their standard buttons. The first step leaves a flag that the caption
// tests look at: without the translation file on the machine they skip instead of failing. The
// boxes are never shown, because their buttons exist with their texts as soon as they are built.
class TestTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void buttonBoxButtons_data();
    void buttonBoxButtons();

private:
    // Stays false when the translation file is not there, and the caption tests then skip.
    bool m_installed = false;
};

namespace {
// Used both to decide whether the tests can run and to name the file in the skip message.
QString qmPath() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm");
}
// A button's caption as shown, without its mnemonic: "はい(&Y)" reads "はい".
QString shown(const QString& text) {
    // The bracketed mnemonic goes first, brackets and all, then a plain one: "&Open" becomes
    // "Open". The other way round, "はい(&Y)" would lose its "&", no longer match the pattern and
    // stay "はい(Y)".
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
    return t.remove(QLatin1Char('&'));
}
}  // namespace

void TestTranslations::initTestCase() {
    // The system's locale does not matter: the program asks for Japanese.
    QLocale::setDefault(QLocale::c());
    // Returning here is no failure; the flag stays false.
    if (!QFileInfo::exists(qmPath()))
        return;
    m_installed = installQtTranslations(*qApp);
    QVERIFY(m_installed);
    // The default locale was C a moment ago, so Japanese here can only come from the call above.
    QCOMPARE(QLocale().language(), QLocale::Japanese);
}

void TestTranslations::messageBoxButtons_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << QStringLiteral("はい");
    QTest::newRow("No") << int(QMessageBox::No) << QStringLiteral("いいえ");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringLiteral("キャンセル");
}

void TestTranslations::messageBoxButtons() {
    if (!m_installed)
        QSKIP(qPrintable(QStringLiteral("Qt's Japanese translation %1 is missing (package qt6-translations-l10n)").arg(qmPath())));
    QFETCH(int, button);
    QFETCH(QString, text);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Zelmoraの終了確認"), QStringLiteral("Zelmoraを終了しますか？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Gives null for a button the box does not have, hence the check before its text is read.
    QAbstractButton* b = box.button(QMessageBox::StandardButton(button));
    QVERIFY(b);
    QCOMPARE(shown(b->text()), text);
}

void TestTranslations::buttonBoxButtons_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("キャンセル");
    QTest::newRow("Open") << int(QDialogButtonBox::Open) << QStringLiteral("開く");
}

void TestTranslations::buttonBoxButtons() {
    if (!m_installed)
        QSKIP(qPrintable(QStringLiteral("Qt's Japanese translation %1 is missing (package qt6-translations-l10n)").arg(qmPath())));
    QFETCH(int, button);
    QFETCH(QString, text);
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    QPushButton* b = box.button(QDialogButtonBox::StandardButton(button));
    QVERIFY(b);
    QCOMPARE(shown(b->text()), text);
}

// Widgets need a QApplication, which this main makes.
QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
