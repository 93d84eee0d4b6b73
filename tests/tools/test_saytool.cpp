// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-say as a process: the reading it prints is the one the voice speaks (user
// dictionary, numbers, ruby), the WAV files follow the voice settings, and a bad
// announcement file or an impossible output writes nothing.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "text/sjis.h"

namespace {

// Runs zelmora-say as a child process and judges it by its exit code, the text on both streams and
// the files it leaves in a temporary folder. say() gathers the first three into a Run; writeFile
// makes the voice and announcement files the tool is given, and readAll with samplesOf turns its
// WAV files back into samples. Input files and the output folder have to exist before say() is
// called, since it returns only after the process is done. An exitCode still at -1 means there was
// no normal exit, and no test expects that value.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Waits up to two minutes, as speech synthesis can outlast QProcess's default of 30 seconds. A
// tool that cannot start, hangs or crashes gives the untouched Run, with both texts empty, so the
// caller's exit code check fails.
Run say(const QStringList& args) {
    QProcess p;
    p.start(ZELMORA_SAY_TOOL, args);
    Run r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The QFile closes on return, which flushes its buffer, so a tool started afterwards finds the
// whole content.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The samples of a 16-bit mono WAV file image as zelmora-say writes it (44-byte header).
QList<qint16> samplesOf(const QByteArray& wav) {
    QList<qint16> out;
    // The size test comes first so that the header and the loop below stay within the array; a
    // file that is no WAV gives an empty list.
    if (wav.size() < 44 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return out;
    // Samples are low byte first, and an odd last byte is left out. Bytes 18 FC make 0xFC18 =
    // 64536, which as qint16 is -1000.
    for (qsizetype i = 44; i + 1 < wav.size(); i += 2)
        out << qint16(quint8(wav[i]) | (quint8(wav[i + 1]) << 8));
    return out;
}

// A missing file reads as empty, which samplesOf turns into no samples, so the tests need no
// separate check that the WAV exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestSayTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reading_data();
    void reading();
    void wavFollowsTheVoiceSettings_data();
    void wavFollowsTheVoiceSettings();
    void oneWavPerAnnouncement();
    void englishIsReadAsWritten();
    void refusals_data();
    void refusals();
};

void TestSayTool::reading_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reading");
    QTest::newRow("ruby in an announcement") << u"次は、｜御崎駅前《みさきえきまえ》です。"_qs << u"ツギワ、ミサキエキマエデス。"_qs;
    // Without the full-width bar of the row above, the ruby belongs to the kanji just before it.
    QTest::newRow("ruby and the user dictionary")
        << u"次は、母恋《ぼこい》です。お降りの方は、お知らせください。"_qs << u"ツギワ、ボコイデス。オオリノカタワ、オシラセクダサイ。"_qs;
    QTest::newRow("numbers") << u"運賃は２３０円です。"_qs << u"ウンチンワニヒャクサンジュウエンデス。"_qs;
    // One line whatever the text holds: a line break would split the output.
    QTest::newRow("line break in the text") << u"次は、\n東町《ひがしまち》です。"_qs << u"ツギワ、ヒガシマチデス。"_qs;
}

void TestSayTool::reading() {
    QFETCH(QString, text);
    QFETCH(QString, reading);
    const Run r = say({"--reading", text});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The comparison takes in all of stdout: a second line or a missing final newline fails.
    QCOMPARE(r.out, reading + QLatin1Char('\n'));
}

void TestSayTool::wavFollowsTheVoiceSettings_data() {
    QTest::addColumn<QStringList>("lang");  // the options before the text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("slow");   // voice files: slow, fast, silent
    QTest::addColumn<QByteArray>("fast");
    QTest::addColumn<QByteArray>("mute");
    QTest::newRow("Japanese") << QStringList{} << u"次は、母恋《ぼこい》です。"_qs
                              << QByteArray("rate=100\npitch=50\nvolume=100\n")
                              << QByteArray("rate=300\npitch=50\nvolume=100\n")
                              << QByteArray("rate=300\npitch=50\nvolume=0\n");
    // The English voice by its own lines, whatever the Japanese ones say.
    QTest::newRow("English") << QStringList{"--lang", "en"} << u"The next stop is Kitahama."_qs
                             << QByteArray("rate=300\nvolume=100\nen.rate=100\n")
                             << QByteArray("rate=100\nvolume=100\nen.rate=300\n")
                             << QByteArray("rate=300\nvolume=100\nen.volume=0\n");
}

void TestSayTool::wavFollowsTheVoiceSettings() {
    QFETCH(QStringList, lang);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QFETCH(QByteArray, slow);
    QFETCH(QByteArray, fast);
    QFETCH(QByteArray, mute);
    // The index ties voice file, WAV and samples together: 0 slow, 1 fast, 2 silent.
    const QByteArray voices[3] = {slow, fast, mute};
    QList<qint16> samples[3];
    for (int k = 0; k < 3; ++k) {
        const QString voice = dir.filePath(QStringLiteral("%1.voice").arg(k));
        QVERIFY(writeFile(voice, voices[k]));
        const QString wav = dir.filePath(QStringLiteral("%1.wav").arg(k));
        const Run r = say(lang + QStringList{text, "-o", wav, "--voice", voice});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        samples[k] = samplesOf(readAll(wav));
        QVERIFY(!samples[k].isEmpty());
    }
    // The rates differ threefold, but pauses and rounding need not scale exactly, so half as long
    // again is enough: 20000 fast samples call for more than 30000 slow ones.
    QVERIFY2(samples[0].size() > samples[1].size() * 3 / 2,
             qPrintable(QStringLiteral("%1 vs %2").arg(samples[0].size()).arg(samples[1].size())));
    // Guards the length comparison against files of the right size that hold only silence.
    QVERIFY(std::any_of(samples[1].begin(), samples[1].end(), [](qint16 s) { return std::abs(s) > 1000; }));
    // all_of is true for an empty list; the check in the loop above is what makes this one mean
    // something.
    QVERIFY(std::all_of(samples[2].begin(), samples[2].end(), [](qint16 s) { return s == 0; }));
}

void TestSayTool::englishIsReadAsWritten() {
    const QString text = u"The next stop is Kitahama."_qs;
    // The exit code is not looked at here, but a run that fails to finish leaves out empty and the
    // comparison fails.
    QCOMPARE(say({"--lang", "en", "--reading", text}).out, text + u"\n"_qs);
}

void TestSayTool::oneWavPerAnnouncement() {
    QTemporaryDir dir;
    const QString tape = dir.filePath("12tp.csv");
    // The third record quotes its text because it holds a comma; split there, it would lose its
    // second stop name.
    QVERIFY(writeFile(tape, sjis::encode(u"毎度ご乗車ありがとうございます。,0,2\r\n次は、母恋《ぼこい》です。,1,1\r\n"
                                         "\"次は、御崎《みさき》, 東町《ひがしまち》です。\",1,0\r\n"_qs)
                                .bytes));
    const QString out = dir.filePath("wav");
    QVERIFY(QDir().mkdir(out));
    const Run r = say({"--file", tape, "-o", out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The names are the announcement file's base name and a three-digit number from 001, and
    // nothing else may be in the folder.
    QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"12tp-001.wav", "12tp-002.wav", "12tp-003.wav"}));
    for (const QString& name : QDir(out).entryList(QDir::Files))
        QVERIFY2(samplesOf(readAll(out + QLatin1Char('/') + name)).size() > 11025, qPrintable(name));  // over half a second
    // One line per record in file order, with the quoted comma kept and the ruby brackets gone.
    const Run readings = say({"--reading", "--file", tape});
    QCOMPARE(readings.out, u"マイドゴジョーシャアリガトーゴザイマス。\nツギワ、ボコイデス。\nツギワ、ミサキ,ヒガシマチデス。\n"_qs);
}

void TestSayTool::refusals_data() {
    QTest::addColumn<QStringList>("args");    // {tape} a bad announcement file, {out} a folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // Exit code 1 goes with a bad file, text or output path, 2 with arguments that do not fit
    // together or are unknown.
    QTest::newRow("flag out of range names the line") << QStringList{"--file", "{tape}", "-o", "{out}"} << 1
                                                      << u"の 2 行目：数値が範囲"_qs;
    QTest::newRow("reading of a bad file") << QStringList{"--reading", "--file", "{tape}"} << 1 << u"の 2 行目"_qs;
    QTest::newRow("nothing to say") << QStringList{u"、。"_qs, "-o", "{out}/x.wav"} << 1 << u"読み上げるものがありません"_qs;
    QTest::newRow("WAV over a folder") << QStringList{u"次は、東町です。"_qs, "-o", "{out}"} << 1 << u"通常のファイルではありません"_qs;
    QTest::newRow("text and file both") << QStringList{"abc", "--file", "{tape}", "--reading"} << 2 << u"zelmora-say --help"_qs;
    QTest::newRow("no output") << QStringList{"abc"} << 2 << u"zelmora-say --help"_qs;
    QTest::newRow("a language without a voice") << QStringList{"--lang", "fr", "abc", "--reading"} << 2
                                                << u"--lang は ja か en です"_qs;
}

void TestSayTool::refusals() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString tape = dir.filePath("3tp.csv"), out = dir.filePath("out");
    // Only the second line is bad, so a tool that wrote WAV files while still reading would leave
    // one for the first.
    QVERIFY(writeFile(tape, sjis::encode(u"次は、東町です。,1,0\r\n次は、御崎です。,40000,0\r\n"_qs).bytes));
    QVERIFY(QDir().mkdir(out));
    QStringList concrete;
    // Each argument is copied because replace() changes the string in place.
    for (QString a : args)
        concrete << a.replace("{tape}", tape).replace("{out}", out);
    const Run r = say(concrete);
    QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // The folder was made before the run, so this holds for refused arguments as well as for
    // refused files.
    QVERIFY(QDir(out).isEmpty());
}

QTEST_GUILESS_MAIN(TestSayTool)
#include "test_saytool.moc"
