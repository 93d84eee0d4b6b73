// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-ticket run as a process: info prints what the options page shows, render draws
// what the control panel shows (its barcode decoded back), and bad plugins, bad arguments
// and bad output paths end with a message and a non-zero exit.
#include <QtTest>

#include <QProcess>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include "ticket/plugins.h"
#include "ticket/properties.h"
#include "ticket/render.h"

namespace {

// Each test starts the built executable through tool(), which hands back its exit code and both
// output streams as a Run. The success tests also load the same plugin in this process and compare
// the tool's text or pixels with what the ticket code itself yields, so those expectations follow
// the code, not a stored copy. The failure rows fix an exit code and a piece of the message, and
// also require that no output file is left. Files written by the tool go to one temporary folder
// shared by the whole test object.
QString samplePath(const char* name) { return QStringLiteral(ZELMORA_SOURCE_DIR "/data/plugins/") + QLatin1String(name); }

struct Run {
    int exitCode = -1;
    QString out, err;
};

Run tool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(ZELMORA_TICKET_TOOL), args);
    Run r;
    // False on a timeout of one minute and also when the program could not start; the caller then
    // sees -1 and empty streams, which match none of the expected codes 0, 1 and 2.
    if (!p.waitForFinished(60000))
        return r;
    // After a crash exitCode() has no meaning, so a crash is reported as -1 too.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace

class TestTicketTool : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void infoShowsThePage_data();
    void infoShowsThePage();
    void renderDrawsTheTicket();
    void failures_data();
    void failures();
};

void TestTicketTool::infoShowsThePage_data() {
    QTest::addColumn<QString>("plugin");
    QTest::newRow("plain") << samplePath("plain.4SP");
    QTest::newRow("full") << samplePath("full.4SP");
}

void TestTicketTool::infoShowsThePage() {
    QFETCH(QString, plugin);
    TicketPlugins plugins;
    const TicketPlugins::Loaded l = plugins.load(plugin);
    // A failed QVERIFY leaves the function, which keeps l.plugin from being dereferenced when null
    // below.
    QVERIFY(l.plugin);
    const Run r = tool({QStringLiteral("info"), plugin});
    QCOMPARE(r.exitCode, 0);
    // The whole output is compared: join() puts no line end after the last property, so the second
    // heading brings its own, and exactly one follows the remarks.
    const QString expected = QStringLiteral("上記プラグインのプロパティ：\n") + plgPropertyLines(l.plugin->info).join(QLatin1Char('\n')) +
                             QStringLiteral("\n上記プラグインの特記事項：\n") + l.plugin->remarks + QLatin1Char('\n');
    QCOMPARE(r.out, expected);
}

void TestTicketTool::renderDrawsTheTicket() {
    const QString png = m_dir.filePath(QStringLiteral("full.png"));
    const Run r = tool({QStringLiteral("render"), samplePath("full.4SP"), QStringLiteral("--stop"), QStringLiteral("大沢温泉郷～湯元"),
                        QStringLiteral("--ticket"), QStringLiteral("26"), QStringLiteral("--route"), QStringLiteral("12"),
                        QStringLiteral("--row"), QStringLiteral("26"), QStringLiteral("--company"), QStringLiteral("1"),
                        QStringLiteral("--date"), QStringLiteral("12-20-2026"), QStringLiteral("--time"), QStringLiteral("10:04:07"),
                        QStringLiteral("-o"), png});
    QCOMPARE(r.exitCode, 0);
    QImage image(png);
    QCOMPARE(image.size(), QSize(104, 124));
    // Exactly the control panel's drawing of the same ticket.
    TicketPlugins plugins;
    // Filled by position, and must repeat the arguments above: 12 is the route, the two 26s are
    // ticket and row, 1 is the company.
    const TicketData d{QStringLiteral("大沢温泉郷～湯元"), QStringLiteral("12-20-2026"), QStringLiteral("10:04:07"), 12, 26, 26, 1};
    // Images of different pixel formats do not compare equal, so the loaded PNG is converted
    // first.
    QVERIFY(image.convertToFormat(QImage::Format_RGB32) == renderTicket(*plugins.load(samplePath("full.4SP")).plugin, d));
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::ITF);
    hints.setTryRotate(true);
    // ImageView only points at the pixels, so grey must outlive this call. QImage pads lines to 4
    // bytes, hence the explicit line length.
    const ZXing::Result code = ZXing::ReadBarcode(
        ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine())),
        hints);
    QVERIFY(code.isValid());
    QCOMPARE(QString::fromStdString(code.text()), QStringLiteral("012026"));

    // A ticket the barcode cannot carry is still drawn, with a note.
    const Run far = tool({QStringLiteral("render"), samplePath("full.4SP"), QStringLiteral("--stop"), QStringLiteral("停"),
                          QStringLiteral("--ticket"), QStringLiteral("120"), QStringLiteral("--route"), QStringLiteral("12"),
                          QStringLiteral("--row"), QStringLiteral("1"), QStringLiteral("-o"), png});
    // The note goes to the error stream without changing the exit code.
    QCOMPARE(far.exitCode, 0);
    QVERIFY2(far.err.contains(QStringLiteral("バーコードはありません")), qPrintable(far.err));
}

// Exit code 1 stands for a file that cannot be read or written, 2 for a faulty command line.
void TestTicketTool::failures_data() {
    QTest::addColumn<QStringList>("args");  // "OUT" stands for a file in the test's folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    // A file that exists, so the row gets past the missing-file message.
    const QString bad = QStringLiteral(ZELMORA_SOURCE_DIR "/tests/ticket/test_tickettool.cpp");  // no plugin
    const QString notAPlugin = QStringLiteral("指定したファイルはプラグインでないか、内容が不正です");
    QTest::newRow("info of no plugin") << QStringList{"info", bad} << 1 << notAPlugin;
    QTest::newRow("info of a missing file") << QStringList{"info", "/nonexistent/x.4SP"} << 1 << "ファイルがありません";
    QTest::newRow("render of no plugin")
        << QStringList{"render", bad, "--stop", "a", "--ticket", "1", "--route", "1", "--row", "1", "-o", "OUT"} << 1 << notAPlugin;
    QTest::newRow("render without a stop")
        << QStringList{"render", samplePath("plain.4SP"), "--ticket", "1", "--route", "1", "--row", "1", "-o", "OUT"} << 2 << "zelmora-ticket --help";
    // 40000 is above 32767, the largest signed 16-bit number.
    QTest::newRow("a ticket number beyond 16 bits")
        << QStringList{"render", samplePath("plain.4SP"), "--stop", "a", "--ticket", "40000", "--route", "1", "--row", "1", "-o", "OUT"}
        << 2 << "--ticket には -32768 から 32767 の数";
    QTest::newRow("a route that is no number")
        << QStringList{"render", samplePath("plain.4SP"), "--stop", "a", "--ticket", "1", "--route", "x", "--row", "1", "-o", "OUT"}
        << 2 << "--route には 0 から";
    QTest::newRow("output to a folder")
        << QStringList{"render", samplePath("plain.4SP"), "--stop", "a", "--ticket", "1", "--route", "1", "--row", "1", "-o", "/tmp"}
        << 1 << "通常のファイルではありません";
    QTest::newRow("output to a missing folder")
        << QStringList{"render", samplePath("plain.4SP"), "--stop", "a", "--ticket", "1", "--route", "1", "--row", "1", "-o",
                       "/nonexistent/out.png"}
        << 1 << "out.png";
    QTest::newRow("unknown command") << QStringList{"draw", samplePath("plain.4SP")} << 2 << "不明なコマンド draw";
}

void TestTicketTool::failures() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    const QString out = m_dir.filePath(QStringLiteral("out.png"));
    // Anchored, so only an argument that is exactly OUT is replaced, not a path containing it.
    args.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), out);
    // Rows share this path; a file left by one row would fail the last check of the next.
    QFile::remove(out);
    const Run r = tool(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(out));  // nothing written on a failure
}

QTEST_MAIN(TestTicketTool)
#include "test_tickettool.moc"
