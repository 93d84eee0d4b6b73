// SPDX-License-Identifier: GPL-3.0-or-later
// Ticket plugins without windows: the property list, what makes a file no plugin, the
// placeholders, the barcode data, barcodes decoded back with ZXing's reader, the drawing
// of numbers and texts, and plugin files that change or are hostile.
#include <QtTest>

#include <QPainter>
#include <QRandomGenerator>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include "ticket/barcode.h"
#include "ticket/host.h"
#include "ticket/plugins.h"
#include "ticket/properties.h"
#include "ticket/render.h"
#include "tests/stub/stubports.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// A plugin that uses every kind of item; rows change it by text replacement.
const char kBase[] = R"(format = "zelmora-ticket"
version = 1
remarks = "試験用"
companies = ["甲交通", "乙バス", "丙観光"]

[info]
PrevWidth = 200
PrevHeight = 120
CanDate = 1
CanTime = 1
CanRoute = 1
CanStopName = 1
CanBarcode = 1
BarcodeCount = 1
RouteMax = 999
BarcodeRouteMode = 2
StopFrom = 1
StopTo = 99
CorpCount = 3

[barcode]
symbology = "itf"

[[item]]
type = "text"
text = "{stop} {date} {time} {route} {company}"
x = 2
y = 2

[[item]]
type = "number"
x = 2
y = 20
width = 60
height = 40

[[item]]
type = "line"
x = 0
y = 70
x2 = 200
y2 = 70

[[item]]
type = "box"
x = 100
y = 20
width = 40
height = 40

[[item]]
type = "barcode"
x = 20
y = 80
height = 30
)";

// Builds a fresh copy on each call, so a test may edit the result without touching the text other
// tests start from.
QByteArray base() { return QByteArray(kBase); }
// The base plugin with the first `from` replaced.
QByteArray with(const char* from, const char* to) {
    // Edits a copy at the first match alone, so a row that aims at one item needs text that does
    // not occur earlier: "x = 20\ny = 80" reaches the barcode item, because the items before it
    // hold no such pair.
    QByteArray b = base();
    const qsizetype at = b.indexOf(from);
    // A search text that has dropped out of kBase stops the whole run. Otherwise the row would go
    // on with a plugin that lacks the change it is named after.
    if (at < 0)
        qFatal("the base plugin holds no \"%s\"", from);
    // Lengths are counted in bytes, so `from` may be UTF-8 text, and `to` may hold bytes that are
    // not valid UTF-8. Both end at their first NUL.
    return b.replace(at, qsizetype(qstrlen(from)), to);
}

// A plugin of 200 × 120 that prints the stop name, with the given items only.
QByteArray minimal(const QString& items) {
    // The item header is already written here, so `items` holds just the key lines of one item; a
    // second item would have to bring its own [[item]] line. Of the printing flags CanStopName
    // alone is set, so an item that prints the date or time needs another base.
    return "format = \"zelmora-ticket\"\nversion = 1\n[info]\nPrevWidth = 200\nPrevHeight = 120\nCanStopName = 1\n"
           "[[item]]\n" +
           items.toUtf8() + "\n";
}

// The source directory is a string literal joined in at compile time, so the samples are found
// whatever the working directory is.
QString samplePath(const char* name) { return QStringLiteral(ZELMORA_SOURCE_DIR "/data/plugins/") + QLatin1String(name); }


// Gives the text ZXing reads from the picture, or a null string when it finds no valid symbol. A
// missing barcode and an unreadable one therefore look the same to the caller.
QString decode(const QImage& image, ZXing::BarcodeFormat format) {
    // One byte of brightness per pixel is the layout ImageFormat::Lum expects. The copy has to
    // stay alive through the read, because ImageView points into its pixels without owning them.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    // Narrowed to the one symbology asked for, so a symbol drawn in the wrong one counts as not
    // found.
    hints.setFormats(format);
    // Keeps the start and stop characters of a Codabar symbol in the text. barcodesDecode compares
    // with the full symbol text, which would not match if the reader dropped them.
    hints.setReturnCodabarStartEnd(true);
    // Needed for the vertical barcodes, whose bars are stacked from top to bottom.
    hints.setTryRotate(true);
    // The row stride is passed explicitly because QImage pads its rows to a multiple of four
    // bytes; with a width that is no such multiple, rows read without it would slide sideways.
    const ZXing::Result r =
        ZXing::ReadBarcode(ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                            static_cast<int>(grey.bytesPerLine())),
                           hints);
    return r.isValid() ? QString::fromStdString(r.text()) : QString();
}

// The smallest rectangle holding every pixel darker than mid grey.
QRect inkBounds(const QImage& image, const QRect& area) {
    // Starts as a null rectangle, and uniting that with the first dark pixel gives just the pixel.
    // An area without ink thus returns QRect(), which invalidFiles relies on. The area must lie
    // within the image.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

}  // namespace

// Lets PlgInfo be a column type for addColumn and QFETCH. It has to stand at global scope, outside
// the unnamed namespace, and before propertyLines_data uses it.
Q_DECLARE_METATYPE(PlgInfo)

class TestTicketPlugin : public QObject {
    Q_OBJECT
private:
    // One folder shared by all the test functions, since Qt Test runs them on a single object; it
    // is deleted with that object. Files written under the same name replace each other.
    QTemporaryDir m_dir;
    // Returns the full path, or an empty string if the file could not be opened or written in
    // full. Opening with WriteOnly truncates, so nothing of a longer earlier file is left behind.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        // The data is flushed when `f` is destroyed on return, so the caller can read the file at
        // once.
        return f.fileName();
    }

private Q_SLOTS:
    // Qt Test pairs the slots by name: the one ending in _data runs first and fills the table,
    // then its partner runs once per row. Renaming one without the other breaks the pair.
    void propertyLines_data();
    void propertyLines();
    void samplesLoad();
    void documentedExamplesLoad();
    void invalidFiles_data();
    void invalidFiles();
    void aBadChoiceKeepsThePreviousPlugin();
    void windowsTextAndTextsInAnyScript();
    void placeholders_data();
    void placeholders();
    void barcodeData_data();
    void barcodeData();
    void barcodesDecode_data();
    void barcodesDecode();
    void sampleBarcodeDecodes();
    void numberFillsItsBox_data();
    void numberFillsItsBox();
    void textAlignsAndFits_data();
    void textAlignsAndFits();
    void aChangedFileIsReadAgain();
    void hostileFilesAreNoPlugins();
};

void TestTicketPlugin::propertyLines_data() {
    QTest::addColumn<PlgInfo>("info");
    QTest::addColumn<QStringList>("lines");
    // The company line has a colon in front of the arrow where the other lines have a space, so
    // the arrow belongs to these two constants and each label brings its own separator.
    const QString Y = QStringLiteral("---> 可能"), N = QStringLiteral("---> 不可");
    // The figures follow the member order of PlgInfo: after the leading 1 come width and height,
    // the flags for date, time, route, stop name and barcode, then barcode count, RouteMax,
    // BarcodeRouteMode, StopFrom, StopTo and CorpCount.
    PlgInfo plain{1, 72, 112, 1, 0, 0, 1, 0, 3, 50, 1, 1, 20, 0};
    // The five barcode fields are listed only with CanBarcode 1, whatever they hold.
    QTest::newRow("no barcode, no companies: six lines")
        << plain
        << QStringList{"日付の印字 " + Y, "時刻の印字 " + N, "系統番号の印字 " + N, "停名の印字 " + Y, "バーコード印字 " + N,
                       "社名切り替え:" + N};
    // The five barcode fields add four lines, because StopFrom and StopTo share one: six lines
    // become ten.
    PlgInfo serial{1, 100, 120, 1, 1, 1, 1, 1, 2, 999, 1, 1, 99, 3};
    QTest::newRow("barcode, serial, three companies: ten lines")
        << serial
        << QStringList{"日付の印字 " + Y,       "時刻の印字 " + Y,
                       "系統番号の印字 " + Y,   "停名の印字 " + Y,
                       "バーコード印字 " + Y,   "バーコード本数 ---> 2",
                       "バーコード系統方式 ---> 連番式", "設定可能な系統範囲 ---> 1 ～ 999",
                       "停留所認識範囲 ---> 1 ～ 99",   "社名切り替え:" + Y};
    // Starts from the serial case, so the expected lines differ just where a field is changed: the
    // mode name, both ranges and the company line. A negative StopFrom is shown as it is, not
    // raised to 0 or 1.
    PlgInfo flag = serial;
    flag.BarcodeRouteMode = 2;
    flag.CorpCount = 0;
    flag.StopFrom = -5;
    flag.RouteMax = 12;
    QTest::newRow("route + flag, negative StopFrom, no companies")
        << flag
        << QStringList{"日付の印字 " + Y,       "時刻の印字 " + Y,
                       "系統番号の印字 " + Y,   "停名の印字 " + Y,
                       "バーコード印字 " + Y,   "バーコード本数 ---> 2",
                       "バーコード系統方式 ---> 系統番号＋往復フラグ", "設定可能な系統範囲 ---> 1 ～ 12",
                       "停留所認識範囲 ---> -5 ～ 99",  "社名切り替え:" + N};
    // Only 1 means yes: a flag of 2 (or -1) is not a yes, and a CanBarcode of 2 lists no
    // barcode lines.
    PlgInfo odd{1, 16, 16, 2, -1, 0, 0, 2, 1, 1, 1, 0, 0, 1};
    // CorpCount is a count and not a flag: a single company already makes the last line a yes,
    // while the 2 and -1 in the flags before it read as no.
    QTest::newRow("flags other than 1 are no")
        << odd
        << QStringList{"日付の印字 " + N, "時刻の印字 " + N, "系統番号の印字 " + N, "停名の印字 " + N, "バーコード印字 " + N,
                       "社名切り替え:" + Y};
}

void TestTicketPlugin::propertyLines() {
    QFETCH(PlgInfo, info);
    QFETCH(QStringList, lines);
    QCOMPARE(plgPropertyLines(info), lines);
    // The lists are known to be equal here, so checking the expected lines checks the produced
    // ones too. It also catches a wrong tilde typed into the table, which the comparison above
    // would accept if the code had the same one.
    for (const QString& l : lines)
        QVERIFY2(!l.contains(QChar(u'〜')) && !l.contains(QChar(u'~')), qPrintable(l));  // only the full-width tilde
}

void TestTicketPlugin::samplesLoad() {
    TicketPlugins plugins;
    PlgInfo info;
    // The return value is 1 for a plugin and 0 for anything else; invalidFiles covers the 0.
    QCOMPARE(plugins.Zelmora4_GetPlgInfo(samplePath("plain.4SP"), info), 1);
    QCOMPARE(info, (PlgInfo{1, 72, 112, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    QVERIFY(plugins.Zelmora4_SetCorpAddList(samplePath("plain.4SP")).isEmpty());

    // Overwrites the figures of the plain sample. `info` has to hold those of the full one from
    // here on, since the property lines of SetPlgin are compared with it below.
    QCOMPARE(plugins.Zelmora4_GetPlgInfo(samplePath("full.4SP"), info), 1);
    QCOMPARE(info, (PlgInfo{1, 104, 124, 1, 1, 1, 1, 1, 1, 999, 2, 1, 99, 3}));
    QCOMPARE(plugins.Zelmora4_SetCorpAddList(samplePath("full.4SP")), (QStringList{"大沢交通", "青葉台バス", "みなと観光"}));
    QVERIFY(plugins.Zelmora4_SetPlgComment(samplePath("full.4SP")).startsWith(QStringLiteral("社名・番号")));

    // SetPlgin: the page's texts back, the console sized and given the companies.
    StubPorts console;
    // The host acts on the stub console, which records each call as a line of text. Comparing the
    // log therefore checks the order of the calls as well: the picture size first, then the
    // companies.
    TicketPluginHost host(plugins, console.console);
    const std::optional<PluginDescription> d = host.SetPlgin(samplePath("full.4SP"));
    QVERIFY(d);
    QCOMPARE(d->properties, plgPropertyLines(info));
    QCOMPARE(d->remarks, plugins.Zelmora4_SetPlgComment(samplePath("full.4SP")));
    QCOMPARE(console.log, (QStringList{"preview size 104x124", "companies add 大沢交通|青葉台バス|みなと観光"}));
    // A plugin without companies leaves the list alone.
    console.log.clear();
    // Set right after a plugin with three companies, so that an unwanted clearing of the list
    // would show up in the log.
    QVERIFY(host.SetPlgin(samplePath("plain.4SP")));
    QCOMPARE(console.log, QStringList{"preview size 72x112"});
}

void TestTicketPlugin::documentedExamplesLoad() {
    // Every TOML example of the plugin documentation is a plugin, and the property list
    // shown there is the one the last example gives.
    QFile doc(QStringLiteral(ZELMORA_SOURCE_DIR "/docs/ticket-plugins.md"));
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    QStringList examples, plain;
    // Walks the fenced blocks one after another. `at` stands on an opening fence at the top of
    // each pass, and the loop ends when no further fence is found.
    for (qsizetype at = 0; (at = text.indexOf(QStringLiteral("```"), at)) >= 0;) {
        const qsizetype eol = text.indexOf(QLatin1Char('\n'), at);
        const qsizetype end = text.indexOf(QStringLiteral("\n```"), eol);
        // A fence without an end, or a block with no content, fails here instead of giving a wrong
        // cut below.
        QVERIFY(eol > 0 && end > eol);
        const QString lang = text.mid(at + 3, eol - at - 3).trimmed();
        // The length takes in the line break before the closing fence: with eol at 10 and end at
        // 50, the 40 characters 11 to 50 are copied, and the last of them is the break.
        const QString body = text.mid(eol + 1, end - eol);
        (lang == QLatin1String("toml") ? examples : plain) << body;
        // Skips the line break and the three backquotes of the closing fence, which would
        // otherwise be taken for the start of the next block.
        at = end + 4;
    }
    // Guards against a loop that checks nothing because no block was recognised. An example added
    // to the documentation has to be counted here.
    QCOMPARE(examples.size(), 2);
    PluginParse last;
    // `last` keeps the result of the final example, because the property list in the documentation
    // is compared with that one. The order of the examples in the text matters for this.
    for (const QString& e : examples) {
        last = loadPlugin(e.toUtf8());
        QVERIFY2(last.ok(), qPrintable(last.error));
    }
    // value(0) gives an empty string when no block holds the heading, so the comparison below
    // fails with a readable difference and does not index past the end.
    const QString shown = plain.filter(QStringLiteral("上記プラグインのプロパティ：")).value(0);
    QCOMPARE(shown.trimmed().split(QLatin1Char('\n')),
             QStringList{QStringLiteral("上記プラグインのプロパティ：")} + plgPropertyLines(last.plugin->info));
}

void TestTicketPlugin::invalidFiles_data() {
    QTest::addColumn<QByteArray>("bytes");  // written to a file, unless a special path is named
    QTest::addColumn<QString>("path");      // "missing", "folder" or empty
    QTest::addColumn<QString>("reason");    // a part of the reason given

    // The first two rows name a special path, so their bytes are ignored.
    QTest::newRow("missing") << QByteArray() << "missing" << "ファイルがありません";
    QTest::newRow("a folder") << QByteArray() << "folder" << "通常のファイルではありません";
    QTest::newRow("empty") << QByteArray() << "" << "ファイルが空です";
    QByteArray random(4096, '\0');
    // A fixed seed makes the same 4096 bytes on every run, so the reason expected for this row
    // cannot change from one run to the next. The bound 256 is exclusive, giving values from 0 to
    // 255.
    QRandomGenerator gen(15);
    for (char& c : random)
        c = static_cast<char>(gen.bounded(256));
    QTest::newRow("random bytes") << random << "" << "UTF-8 のテキストではありません";
    // Plain INI lines are TOML too: the format line says what the file is.
    QTest::newRow("an INI file") << QByteArray("[Plugin]\nWidth=100\nHeight=120\n") << "" << "整理券プラグインではありません";
    // The byte 0xFF occurs nowhere in UTF-8. In the next row 0x8E can only continue a character,
    // so it is wrong right after the opening quote.
    QTest::newRow("invalid UTF-8") << with("試験用", "\xff\xfe") << "" << "UTF-8 のテキストではありません";
    QTest::newRow("Shift-JIS") << with("試験用", "\x8e\x8e\x8c\xb1") << "" << "UTF-8 のテキストではありません";
    // Plain ASCII passes both the encoding check and the character check, so the refusal has to
    // come from the TOML parser.
    QTest::newRow("ASCII but not TOML") << with("version = 1", "version == 1") << "" << "TOML として読めません";
    // Characters that toml++ 3.3 must never be asked to class as whitespace.
    QTest::newRow("full-width digits") << with("PrevWidth = 200", "PrevWidth = ２００") << "" << "ASCII 以外の文字";
    QTest::newRow("kana after a value") << with("CanTime = 1", "CanTime = 1あ") << "" << "ASCII 以外の文字";
    // The two bytes are valid UTF-8 for "§", so the file passes as text and is refused for where
    // the character stands, outside quotes and comments.
    QTest::newRow("Latin-1 after a key") << with("CanTime = 1", "CanTime\xc2\xa7 = 1") << "" << "ASCII 以外の文字";
    // Here the character is inside quotes, where it is normally allowed, but a backslash stands
    // directly before it.
    QTest::newRow("non-ASCII escaped") << with("remarks = \"試験用\"", "remarks = \"\"\"\\試\"\"\"") << "" << "ASCII 以外の文字";
    QTest::newRow("another format") << with("zelmora-ticket", "other-ticket") << "" << "整理券プラグインではありません";
    QTest::newRow("another version") << with("version = 1", "version = 2") << "" << "version = 2 のファイル";
    QTest::newRow("no version") << with("version = 1", "") << "" << "version = 1";
    // The limits are tested one step outside: 15 against a least width of 16, and 2001 against a
    // greatest height of 2000.
    QTest::newRow("width below 16") << with("PrevWidth = 200", "PrevWidth = 15") << "" << "PrevWidth";
    QTest::newRow("height above 2000") << with("PrevHeight = 120", "PrevHeight = 2001") << "" << "PrevHeight";
    QTest::newRow("no width") << with("PrevWidth = 200", "") << "" << "PrevWidth";
    QTest::newRow("fewer companies than CorpCount") << with(", \"丙観光\"", "") << "" << "CorpCount は 3 なのに、会社名が 2 社";
    QTest::newRow("more companies than CorpCount") << with("CorpCount = 3", "CorpCount = 2") << "" << "CorpCount は 2 なのに、会社名が 3 社";
    QTest::newRow("unknown placeholder") << with("{route}", "{rout}") << "" << "プレースホルダー {rout} はありません";
    QTest::newRow("unclosed placeholder") << with("{company}", "{company") << "" << "閉じていない \"{\"";
    // A misspelt key would otherwise be ignored and its default used.
    QTest::newRow("misspelt key") << with("CanTime = 1", "CanTim = 1") << "" << "不明なキー \"CanTim\"";
    // Stricter than the property list, which takes a 2 as no: in a file the same value is refused.
    QTest::newRow("a flag of 2") << with("CanTime = 1", "CanTime = 2") << "" << "CanTime";
    // The flags must agree with the items. The first text still holds {time}, so switching CanTime
    // off makes the two contradict each other.
    QTest::newRow("prints the time without CanTime") << with("CanTime = 1", "CanTime = 0") << "" << "CanTime が 0 なのに、文字列が時刻を印字します";
    QTest::newRow("a barcode without CanBarcode")
        << with("CanBarcode = 1", "CanBarcode = 0") << "" << "CanBarcode = 1 が要ります";
    QTest::newRow("BarcodeCount unlike the barcodes") << with("BarcodeCount = 1", "BarcodeCount = 2") << "" << "BarcodeCount は 2 なのに、バーコードの項目が 1 個";
    QTest::newRow("barcode beyond the picture") << with("x = 20\ny = 80", "x = 150\ny = 80") << "" << "画像に収まりません";
    // The bars themselves start inside the picture, but 5 pixels are too few for the blank margin
    // on the left, which counts as part of the space the barcode needs.
    QTest::newRow("barcode without its quiet zone") << with("x = 20\ny = 80", "x = 5\ny = 80") << "" << "画像に収まりません";
    QTest::newRow("unknown item type") << with("type = \"box\"", "type = \"circle\"") << "" << "不明な項目の種類";
    // The doubled backslash puts the two characters \n into the file. The TOML stays valid, and
    // the line break appears only in the parsed text.
    QTest::newRow("a line break in a text") << with("{stop} {date}", "{stop}\\n{date}") << "" << "改行";
    QTest::newRow("a bad colour") << with("type = \"box\"", "type = \"box\"\ncolor = \"#12345G\"") << "" << "#RRGGBB";
    // The filler is a comment, so apart from its size the plugin is valid. The x's alone reach the
    // limit, and the base text takes the file beyond it.
    QByteArray huge = base() + "\n# " + QByteArray(MaxPluginBytes, 'x') + "\n";
    QTest::newRow("larger than 64 KiB") << huge << "" << "64 KiB を超えています";
}

void TestTicketPlugin::invalidFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QString file;
    if (path == QLatin1String("missing"))
        file = m_dir.filePath(QStringLiteral("nothing-here.4SP"));
    else if (path == QLatin1String("folder"))
        file = m_dir.path();
    else
        file = write(QStringLiteral("bad.4SP"), bytes);
    // Stops the row if the file could not be written; an empty path would otherwise be refused
    // too, for a different reason.
    QVERIFY(!file.isEmpty());

    // New for each row. The rows reuse the name bad.4SP, so a result remembered from the row
    // before must not play a part.
    TicketPlugins plugins;
    // Filled with 7s so that a field left untouched by the failed call can be told from one set to
    // zero.
    PlgInfo info{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    QCOMPARE(plugins.Zelmora4_GetPlgInfo(file, info), 0);
    QCOMPARE(info, PlgInfo{});  // zeroed, never half filled
    const TicketPlugins::Loaded l = plugins.load(file);
    QVERIFY(!l.plugin);
    QVERIFY2(l.error.contains(reason), qPrintable(l.error));
    QVERIFY(plugins.Zelmora4_SetPlgComment(file).isEmpty());
    QVERIFY(plugins.Zelmora4_SetCorpAddList(file).isEmpty());
    // Drawing with a broken plugin leaves the surface as it is.
    QImage surface(50, 50, QImage::Format_RGB32);
    // The fill gives a known surface: QImage leaves its pixels uninitialised, and stray dark ones
    // would count as ink below.
    surface.fill(Qt::white);
    plugins.Zelmora4_DrawSeiriken(file, surface, QStringLiteral("停"), QStringLiteral("12-20-2026"), QStringLiteral("10:00:00"), 12, 5, 5, 0);
    QCOMPARE(inkBounds(surface, surface.rect()), QRect());
}

void TestTicketPlugin::aBadChoiceKeepsThePreviousPlugin() {
    // The plugin "..." button empties the company list, then sets the plugin: a bad file
    // sizes nothing and adds nothing, so the previous plugin's picture size stays and the
    // company list stays empty.
    TicketPlugins plugins;
    StubPorts console;
    TicketPluginHost host(plugins, console.console);
    QVERIFY(host.SetPlgin(samplePath("full.4SP")));
    // Drops the entries of the successful call, so the final comparison sees just what happens
    // from the clearing on.
    console.log.clear();
    const QString bad = write(QStringLiteral("placeholder.4SP"), with("{route}", "{nope}"));
    host.clearCompanyList();
    QVERIFY(!host.SetPlgin(bad));
    // An empty path, as when no file was chosen, is refused in the same way and leaves no trace in
    // the log either.
    QVERIFY(!host.SetPlgin(QString()));
    QCOMPARE(console.log, QStringList{"companies clear"});
}

void TestTicketPlugin::windowsTextAndTextsInAnyScript() {
    // As Notepad saves it: a byte-order mark and CR LF line ends.
    QByteArray windows = base();
    // The line ends are changed before the mark EF BB BF goes in front, and the first key then
    // follows the mark directly. A parser that took the mark as part of that key would not find
    // the format.
    windows.replace("\n", "\r\n").prepend("\xef\xbb\xbf");
    QVERIFY2(loadPlugin(windows).ok(), qPrintable(loadPlugin(windows).error));
    // Any script inside quoted texts and comments; multi-line texts with quotes and a
    // line-ending backslash going on in ASCII; literal texts and quoted keys.
    QByteArray texts = with("remarks = \"試験用\"\ncompanies = [\"甲交通\", \"乙バス\", \"丙観光\"]",
                            "# 注意：ここはコメント «§» 🚌\n"
                            "remarks = \"\"\"\nかな、カナ。「括弧」 ¶ ΑΒΓ Жж 🚏 \"\"引用\"\" \\\n   §and more \\\"\"\"\"\n"
                            "\"companies\" = ['甲\\交\"通', '''乙バス''''', \"丙観光\"]");
    const PluginParse p = loadPlugin(texts);
    QVERIFY2(p.ok(), qPrintable(p.error));
    // TOML drops the line break right after the opening quotes. The backslash at the line's end
    // removes the next break and the indent, so "§and" follows the space before it. The escaped
    // quote at the end is content, and the three after it close the text.
    QCOMPARE(p.plugin->remarks, QStringLiteral("かな、カナ。「括弧」 ¶ ΑΒΓ Жж 🚏 \"\"引用\"\" §and more \""));
    // Literal texts keep a backslash as it is. Of the five single quotes after the second name,
    // two belong to the text and three close it.
    QCOMPARE(p.plugin->companies, (QStringList{"甲\\交\"通", "乙バス''", "丙観光"}));
    // Line numbers still count the author's lines.
    QByteArray late = with("remarks = \"試験用\"", "remarks = '''\n§ 試験\n「用」''' # 注意");
    late.replace("PrevWidth = 200", "PrevWidth = 15");
    const PluginParse bad = loadPlugin(late);
    QVERIFY2(bad.error.startsWith(QStringLiteral("9 行目: \"PrevWidth\" = 15")), qPrintable(bad.error));
}

void TestTicketPlugin::placeholders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("expected");
    // Ticket and row are given as 26 and 27, different on purpose, so that a mix-up of the two
    // shows.
    QTest::newRow("stop, time, route, ticket, row") << "{stop}/{time}/{route}/{ticket}/{row}" << "12-20-2026" << 0
                                                    << "大沢温泉郷～湯元/09:05:03/12/26/27";
    QTest::newRow("date as MM-DD-YYYY") << "{date} {year}年{month}月{day}日" << "07-05-2008" << 0 << "07-05-2008 2008年07月05日";
    // The parts are found in this form too, although the year stands first here and last in the
    // row above.
    QTest::newRow("fixed date yyyy/mm/dd") << "{year}.{month}.{day}" << "2008/07/05" << 0 << "2008.07.05";
    // A fixed date typed by hand in another form is printed whole but has no parts.
    QTest::newRow("date of another form") << "[{date}][{year}]" << "R8.12.20" << 0 << "[R8.12.20][]";
    // Doubled braces stand for single ones: "{{ticket}}" prints {ticket} unfilled, "}}" gives },
    // the real placeholder gives 26, and "{{" gives {.
    QTest::newRow("braces") << "{{ticket}} }}{ticket}{{" << "12-20-2026" << 0 << "{ticket} }26{";
    QTest::newRow("second company") << "{company}" << "12-20-2026" << 1 << "乙バス";
    QTest::newRow("no company chosen: the first") << "{company}" << "12-20-2026" << -1 << "甲交通";
    QTest::newRow("company beyond the list: the first") << "{company}" << "12-20-2026" << 7 << "甲交通";
    // Mode 2 joins the route 012, the flag 0 and the ticket 26.
    QTest::newRow("barcode data") << "*{barcode}*" << "12-20-2026" << 0 << "*012026*";
}

void TestTicketPlugin::placeholders() {
    QFETCH(QString, text);
    QFETCH(QString, date);
    QFETCH(int, company);
    QFETCH(QString, expected);
    // Backslashes are doubled because the text goes into a quoted TOML string, where a single one
    // would begin an escape.
    QByteArray source = with("{stop} {date} {time} {route} {company}", text.toUtf8().replace("\\", "\\\\").constData());
    const PluginParse p = loadPlugin(source);
    QVERIFY2(p.ok(), qPrintable(p.error));
    const TicketData d{QStringLiteral("大沢温泉郷～湯元"), date, QStringLiteral("09:05:03"), 12, 26, 27, company};
    // The replaced text belongs to the first item of the base plugin, which is why front() is the
    // one to fill.
    QCOMPARE(fillTemplate(*p.plugin, p.plugin->items.front().text, d), expected);
}

void TestTicketPlugin::barcodeData_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("routeMax");
    QTest::addColumn<int>("stopFrom");
    QTest::addColumn<int>("stopTo");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("route");
    QTest::addColumn<int>("ticket");
    QTest::addColumn<QString>("data");
    // RouteMax 999 makes the route three digits wide and StopTo 99 the ticket two: 012 and 05.
    QTest::newRow("serial: route, ticket") << 1 << 999 << 1 << 99 << 0 << 12 << 5 << "01205";
    // The same figures in mode 2 have the flag between route and ticket: 012, 0, 05.
    QTest::newRow("route + flag") << 2 << 999 << 1 << 99 << 0 << 12 << 5 << "012005";
    QTest::newRow("return flag") << 2 << 999 << 1 << 99 << 1 << 12 << 5 << "012105";
    // The five digits of 99999 and the three of 300 set the widths, so route 7 becomes 00007 and
    // ticket 3 becomes 003.
    QTest::newRow("widths follow RouteMax and StopTo") << 1 << 99999 << 0 << 300 << 0 << 7 << 3 << "00007003";
    QTest::newRow("highest route and ticket") << 1 << 999 << 1 << 99 << 0 << 999 << 99 << "99999";
    // From here on a value outside its range gives empty data, not a shortened or wrapped number.
    QTest::newRow("ticket above StopTo") << 1 << 999 << 1 << 99 << 0 << 12 << 100 << "";
    QTest::newRow("ticket below StopFrom") << 1 << 999 << 5 << 99 << 0 << 12 << 4 << "";
    // -1 lies between -5 and 99, yet it is refused: a minus sign has no place in a string of
    // digits.
    QTest::newRow("negative ticket in range") << 1 << 999 << -5 << 99 << 0 << 12 << -1 << "";
    QTest::newRow("route 0 (none set)") << 1 << 999 << 1 << 99 << 0 << 0 << 5 << "";
    QTest::newRow("route above RouteMax") << 1 << 999 << 1 << 99 << 0 << 1000 << 5 << "";
}

void TestTicketPlugin::barcodeData() {
    QFETCH(int, mode);
    QFETCH(int, routeMax);
    QFETCH(int, stopFrom);
    QFETCH(int, stopTo);
    QFETCH(int, flag);
    QFETCH(int, route);
    QFETCH(int, ticket);
    QFETCH(QString, data);
    TicketPlugin p;
    // Only the fields that the data depends on vary; the plugin is never loaded from a file, so
    // the checks of the loader do not apply to these values.
    p.info = PlgInfo{1, 100, 100, 0, 0, 0, 0, 1, 1, routeMax, mode, stopFrom, stopTo, 0};
    p.barcode.roundTripFlag = flag;
    // The leading :: is needed because this test function has the same name and would hide the
    // free function.
    QCOMPARE(::barcodeData(p, route, static_cast<qint16>(ticket)), data);
    // barcodeDigits gets no route or ticket, so it tells the length from the plugin alone. It has
    // to agree with the real data in every row that yields some.
    if (!data.isEmpty())
        QCOMPARE(barcodeDigits(p), data.size());
}

// Two symbologies, two orientations and three module widths make twelve rows.
void TestTicketPlugin::barcodesDecode_data() {
    QTest::addColumn<QString>("symbology");
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<int>("module");
    for (const char* s : {"itf", "nw7"})
        for (const char* o : {"horizontal", "vertical"})
            for (int m : {1, 2, 3})
                QTest::addRow("%s %s module %d", s, o, m) << s << o << m;
}

void TestTicketPlugin::barcodesDecode() {
    QFETCH(QString, symbology);
    QFETCH(QString, orientation);
    QFETCH(int, module);
    const bool vertical = orientation == QLatin1String("vertical");
    QByteArray source = with("symbology = \"itf\"", QStringLiteral("symbology = \"%1\"").arg(symbology).toUtf8().constData());
    // The larger picture leaves room for the widest modules. QByteArray::replace does nothing when
    // the text is missing, unlike with(), so these strings have to follow any change in kBase.
    source.replace("PrevWidth = 200", "PrevWidth = 400").replace("PrevHeight = 120", "PrevHeight = 400");
    // The symbol starts 40 pixels along its own direction and 300 across it, so the two
    // orientations mirror each other. The height of 30 is the length of the bars in both.
    source.replace("x = 20\ny = 80\nheight = 30",
                   QStringLiteral("x = %1\ny = %2\nheight = 30\nmodule = %3\norientation = \"%4\"")
                       .arg(vertical ? 300 : 40)
                       .arg(vertical ? 40 : 300)
                       .arg(module)
                       .arg(orientation)
                       .toUtf8());
    const PluginParse p = loadPlugin(source);
    QVERIFY2(p.ok(), qPrintable(p.error));
    const TicketData d{QStringLiteral("停"), QStringLiteral("12-20-2026"), QStringLiteral("10:00:00"), 12, 26, 26, 0};
    const QImage image = renderTicket(*p.plugin, d);
    const Symbology sym = symbology == QLatin1String("itf") ? Symbology::Itf : Symbology::Codabar;
    // The expected text is made from the data by the plugin code, so it includes whatever the
    // symbology adds to the digits 012026.
    const QString expected = barcodeSymbolText(sym, QStringLiteral("012026"));
    QCOMPARE(decode(image, sym == Symbology::Itf ? ZXing::BarcodeFormat::ITF : ZXing::BarcodeFormat::Codabar), expected);

    // Crisp: inside the symbol only pure black and white, every bar and gap a whole number
    // of modules, the symbol as long as its modules say.
    const std::vector<bool> modules = barcodeModules(sym, QStringLiteral("012026"));
    // Each entry of `modules` is one module, true for a bar, so the count times the module width
    // is the length in pixels.
    const int length = static_cast<int>(modules.size()) * module;
    const QRect area = vertical ? QRect(300, 40, 30, length) : QRect(40, 300, length, 30);
    // The search area is 5 pixels wider on each side, so ink that spills past the symbol is found.
    // Equality also shows that the outermost bars reach both ends.
    QCOMPARE(inkBounds(image, area.adjusted(-5, -5, 5, 5)), area);
    for (int along = 0; along < length; ++along) {
        // With a module of 3, pixels 0 to 2 belong to the first entry, 3 to 5 to the second, and
        // so on.
        const bool bar = modules[static_cast<size_t>(along / module)];
        for (int across = 0; across < 30; ++across) {
            const QPoint at = vertical ? QPoint(300 + across, 40 + along) : QPoint(40 + along, 300 + across);
            QCOMPARE(image.pixel(at), bar ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
}

void TestTicketPlugin::sampleBarcodeDecodes() {
    // The full sample at the sample route's stop 26 on route 12: route 012, flag 0, ticket 26.
    TicketPlugins plugins;
    const TicketPlugins::Loaded l = plugins.load(samplePath("full.4SP"));
    QVERIFY2(l.plugin, qPrintable(l.error));
    // 1 and 99 are the ends of the range in the full sample, with 26 between them.
    for (int ticket : {1, 26, 99}) {
        const TicketData d{QStringLiteral("大沢温泉郷～湯元"), QStringLiteral("12-20-2026"), QStringLiteral("10:04:07"), 12,
                           static_cast<qint16>(ticket), static_cast<qint16>(ticket), 0};
        // The ticket is padded to two digits, so ticket 1 is expected as 012001.
        QCOMPARE(decode(renderTicket(*l.plugin, d), ZXing::BarcodeFormat::ITF), QStringLiteral("0120%1").arg(ticket, 2, 10, QLatin1Char('0')));
    }
    // Outside the plugin's range no barcode is printed (and nothing is decoded).
    const TicketData far{QStringLiteral("停"), QStringLiteral("12-20-2026"), QStringLiteral("10:04:07"), 12, 120, 1, 0};
    // Ticket 120 is above StopTo 99. The picture is still drawn, and decode gives a null string
    // because it holds no symbol.
    QCOMPARE(decode(renderTicket(*l.plugin, far), ZXing::BarcodeFormat::ITF), QString());
}

void TestTicketPlugin::numberFillsItsBox_data() {
    QTest::addColumn<int>("ticket");
    QTest::addColumn<QString>("align");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("squeezed");
    QTest::newRow("one digit, centred") << 7 << "center" << 60 << false;
    QTest::newRow("two digits, left") << 26 << "left" << 60 << false;
    QTest::newRow("three digits, right") << 120 << "right" << 60 << false;
    // Wider than the box: squeezed to its width, never beyond it.
    QTest::newRow("four digits squeezed") << 1234 << "center" << 40 << true;
}

void TestTicketPlugin::numberFillsItsBox() {
    QFETCH(int, ticket);
    QFETCH(QString, align);
    QFETCH(int, width);
    QFETCH(bool, squeezed);
    const PluginParse p =
        loadPlugin(minimal(QStringLiteral("type = \"number\"\nalign = \"%1\"\nx = 2\ny = 20\nwidth = %2\nheight = 40").arg(align).arg(width)));
    QVERIFY2(p.ok(), qPrintable(p.error));
    // Date and time may be empty here, as the single item prints neither.
    const TicketData d{QStringLiteral("停"), QString(), QString(), 12, static_cast<qint16>(ticket), 1, 0};
    const QRect ink = inkBounds(renderTicket(*p.plugin, d), QRect(0, 0, 200, 120));
    // The digits' ink spans the box's height (within a pixel of smoothing).
    QVERIFY2(qAbs(ink.top() - 20) <= 1 && qAbs(ink.bottom() - 59) <= 1, qPrintable(QStringLiteral("%1..%2").arg(ink.top()).arg(ink.bottom())));
    // The box covers columns 2 to 61 when it is 60 wide; columns 1 and 62 are allowed as well, for
    // smoothed edges.
    QVERIFY(ink.left() >= 1 && ink.right() <= 2 + width);
    // Squeezed digits have to use nearly the whole width, at least 38 of 40 pixels. Centred ones
    // are judged by their middle, which for a width of 60 may be at most 2 pixels from 32.
    if (squeezed)
        QVERIFY(ink.width() >= width - 2);
    else if (align == QLatin1String("left"))
        QVERIFY(ink.left() <= 3);
    else if (align == QLatin1String("right"))
        QVERIFY(ink.right() >= width);
    else
        QVERIFY(qAbs((ink.left() + ink.right()) / 2 - (2 + width / 2)) <= 2);
}

void TestTicketPlugin::textAlignsAndFits_data() {
    QTest::addColumn<QString>("align");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("fit");
    QTest::addColumn<int>("left");  // the ink starts at or after, 0 for either
    QTest::addColumn<int>("right"); // and ends at or before
    // The name is about 13 × 12 px wide.
    QTest::newRow("left: starts at the anchor") << "left" << 20 << 0 << 20 << 199;
    QTest::newRow("right: ends at the anchor") << "right" << 190 << 0 << 0 << 190;
    // 60 pixels centred on 100 reach from 70 to 130; in the next row they end at 100 and so begin
    // at 40.
    QTest::newRow("squeezed into 60 px, centred") << "center" << 100 << 60 << 70 << 130;
    QTest::newRow("squeezed, right") << "right" << 100 << 60 << 40 << 100;
}

void TestTicketPlugin::textAlignsAndFits() {
    QFETCH(QString, align);
    QFETCH(int, x);
    QFETCH(int, fit);
    QFETCH(int, left);
    QFETCH(int, right);
    const PluginParse p = loadPlugin(
        minimal(QStringLiteral("type = \"text\"\ntext = \"{stop}\"\nx = %1\ny = 2\nalign = \"%2\"\nfit = %3").arg(x).arg(align).arg(fit)));
    QVERIFY2(p.ok(), qPrintable(p.error));
    const TicketData d{QStringLiteral("森の里自然休養村センター前"), QString(), QString(), 12, 5, 1, 0};
    const QRect ink = inkBounds(renderTicket(*p.plugin, d), QRect(0, 0, 200, 120));
    QVERIFY(!ink.isEmpty());
    QVERIFY2(ink.left() >= left - 1 && ink.right() <= right, qPrintable(QStringLiteral("%1..%2").arg(ink.left()).arg(ink.right())));
    // A fit of 0 means no limit. With 60 the ink must be 53 to 60 pixels wide, so squeezing it
    // much further than needed fails too.
    if (fit)
        QVERIFY2(ink.width() > fit - 8 && ink.width() <= fit, qPrintable(QString::number(ink.width())));
    else
        QVERIFY2(ink.width() > 120, qPrintable(QString::number(ink.width())));  // not squeezed
}

void TestTicketPlugin::aChangedFileIsReadAgain() {
    // One object is kept for the whole test, since the point is what it does with a path it has
    // already read.
    TicketPlugins plugins;
    const QString path = write(QStringLiteral("changing.4SP"), base());
    PlgInfo info;
    QCOMPARE(plugins.Zelmora4_GetPlgInfo(path, info), 1);
    QCOMPARE(info.PrevWidth, 200);
    // The new file has exactly as many bytes as the old one and is written right after it, so the
    // size does not give the change away and a coarse time stamp may not either.
    QVERIFY(!write(QStringLiteral("changing.4SP"), with("PrevWidth = 200", "PrevWidth = 300")).isEmpty());
    QCOMPARE(plugins.Zelmora4_GetPlgInfo(path, info), 1);
    QCOMPARE(info.PrevWidth, 300);
    // Broken now: no longer a plugin, although it was one a moment ago.
    QVERIFY(!write(QStringLiteral("changing.4SP"), with("{route}", "{x}")).isEmpty());
    QCOMPARE(plugins.Zelmora4_GetPlgInfo(path, info), 0);
    // A file that has gone must not be answered from an earlier reading.
    QVERIFY(QFile::remove(path));
    QCOMPARE(plugins.Zelmora4_GetPlgInfo(path, info), 0);
}

void TestTicketPlugin::hostileFilesAreNoPlugins() {
    TicketPlugins plugins;
    PlgInfo info;
#ifdef Q_OS_UNIX
    // A pipe nobody writes to: reading it would never end.
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.4SP"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The type of the file has to be checked before it is opened for reading; otherwise this call
    // would hang the test and not fail it.
    QCOMPARE(plugins.Zelmora4_GetPlgInfo(fifo, info), 0);
    QVERIFY(plugins.load(fifo).error.contains(QStringLiteral("通常のファイルではありません")));
#endif
    // Deeply nested values, a huge number of items, an endless company list.
    const QByteArray nested = base() + "\ndeep = " + QByteArray(5000, '[') + QByteArray(5000, ']') + "\n";
    // The brackets are balanced, so it is not an unclosed array that is refused. The key lands in
    // the last [[item]] table, because kBase ends inside one, and no particular reason is asked
    // for.
    QVERIFY(!loadPlugin(nested).ok());
    // One dotted key of 32,000 parts in 64 KiB ran toml++ out of stack.
    QByteArray dotted = base() + "\na";
    // Adds two bytes at a time and stops 7 or 8 below the limit. The five bytes of " = 1\n" still
    // fit, so the file is refused for its depth and not for its size.
    while (dotted.size() < MaxPluginBytes - 8)
        dotted += ".a";
    QVERIFY(loadPlugin(dotted + " = 1\n").error.contains(QStringLiteral("キーが 8 段を超えて入れ子になっています")));
    // The added items come on top of the five in the base plugin. At 49 bytes each they stay far
    // below the size limit, so the count is what gets refused.
    QByteArray many = base();
    for (int i = 0; i < MaxItems + 1; ++i)
        many += "[[item]]\ntype = \"line\"\nx = 0\ny = 0\nx2 = 1\ny2 = 1\n";
    QVERIFY(loadPlugin(many).error.contains(QStringLiteral("項目が 256 個を超えています")));
    // Twenty nines exceed the range of a signed 64-bit integer, so the number cannot be held, let
    // alone compared with the company list.
    QVERIFY(!loadPlugin(with("CorpCount = 3", "CorpCount = 99999999999999999999")).ok());
    static const char withNul[] = "format = \"zelmora-ticket\"\0version = 1\n";
    // The length is given explicitly, since a QByteArray made from the pointer alone would end at
    // the NUL. Subtracting 1 leaves out the terminator of the literal but keeps the NUL in the
    // middle.
    QVERIFY(!loadPlugin(QByteArray(withNul, sizeof withNul - 1)).ok());
}

// Creates the application object before the slots run, which drawing text with QPainter depends
// on. The moc output is included below because the class is declared in a source file, not a
// header.
QTEST_MAIN(TestTicketPlugin)
#include "test_ticketplugin.moc"
