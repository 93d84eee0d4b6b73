// SPDX-License-Identifier: GPL-3.0-or-later
// Speech: the kana reading (MeCab), the markup, the real synthesiser (espeak-ng), the real
// engine on the audio output and the voice settings file.
#include <QtTest>
#include <cmath>

#include "sound/espeaksynth.h"
#include "sound/kana.h"
#include "sound/speech.h"

namespace {

// Root mean square of the samples, used as a loudness figure: {3, -4} gives sqrt(25 / 2), about
// 3.5. The sum is a double because the squares of a few full-scale 16-bit samples would already
// overflow an int.
double rms(const std::vector<qint16>& pcm) {
    double sum = 0;
    for (qint16 s : pcm)
        sum += double(s) * s;
    // An empty buffer counts as silence; dividing 0 by 0 would give NaN instead.
    return pcm.empty() ? 0 : std::sqrt(sum / double(pcm.size()));
}

}  // namespace

// The steps from text to sound are tested singly (numbers, reading, markup, synthesis, cutting
// into pieces) and then together through JapaneseSpeech. The engine tests play in real time and
// need the event loop to turn while they wait.
class TestSpeech : public QObject {
    Q_OBJECT
private:
    // Removed with its contents when the test object goes. The tests share it, so those that write
    // files use names of their own.
    QTemporaryDir m_dir;
    // Opened once in initTestCase and shared by the tests that only read. Tests that need a
    // damaged or vanishing dictionary open their own reader.
    std::unique_ptr<KanaReader> m_reader;

    // Takes the default dictionaries but a settings file in the temporary folder, so a run does
    // not depend on the voice settings of whoever starts it.
    SpeechConfig config(const QString& settingsName = QStringLiteral("voice.txt")) const {
        return SpeechConfig{defaultDictionaryDir(), userDictionaryPath(), m_dir.filePath(settingsName)};
    }

private Q_SLOTS:
    // Qt Test calls initTestCase before everything else, then the tests in the order declared
    // here. A _data slot is not a test: it supplies the rows for the slot of the same name.
    void initTestCase();
    void japaneseNumbers_data();
    void japaneseNumbers();
    void readings_data();
    void readings();
    void ruby_data();
    void ruby();
    void userDictionaryIsUsed();
    void missingDictionary();
    void dictionaryGoneAfterTheOpen();
    void markup_data();
    void markup();
    void synthesisIsSpeech();
    void rateChangesLength();
    void engineSpeaksAndStops();
    void newSpeechCutsOld();
    void speechEndsByItself();
    void longSpeechStopsAtOnce();
    void pieces_data();
    void pieces();
    void englishPieces_data();
    void englishPieces();
    void englishFollowsJapanese();
    void englishVoiceSettings();
    void nothingToSay_data();
    void nothingToSay();
    void settingsFile_data();
    void settingsFile();
    void settingsWriteFailsSafely();
    void linkedSettingsFile_data();
    void linkedSettingsFile();
};

// If a check here fails, Qt Test runs none of the other tests, which is why they use m_reader
// without testing it for null.
void TestSpeech::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_reader = KanaReader::open(defaultDictionaryDir(), userDictionaryPath());
    QVERIFY2(m_reader, "MeCab with the UTF-8 IPA dictionary (mecab-ipadic-utf8) must load");
}

// The rows cover the sound changes between digit and unit, the units that speak or omit a leading
// one, and places that hold zero.
void TestSpeech::japaneseNumbers_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("reading");
    QTest::newRow("0") << "0" << "ゼロ";
    QTest::newRow("10") << "10" << "ジュウ";
    QTest::newRow("17") << "17" << "ジュウナナ";
    QTest::newRow("100") << "100" << "ヒャク";
    // サン and ヒャク join as サンビャク; simply putting digit and unit side by side would give サンヒャク.
    QTest::newRow("300 voiced") << "300" << "サンビャク";
    QTest::newRow("600 doubled") << "600" << "ロッピャク";
    QTest::newRow("800 doubled") << "800" << "ハッピャク";
    QTest::newRow("230 fare") << "230" << "ニヒャクサンジュウ";
    QTest::newRow("1000") << "1000" << "セン";
    QTest::newRow("3000 voiced") << "3000" << "サンゼン";
    QTest::newRow("8000 doubled") << "8000" << "ハッセン";
    QTest::newRow("1234") << "1234" << "センニヒャクサンジュウヨン";
    // The leading one is spoken before マン, although 100 and 1000 are plain ヒャク and セン.
    QTest::newRow("10000") << "10000" << "イチマン";
    // Two ten-thousands and then 500: the empty thousands place is skipped, not read as zero.
    QTest::newRow("20500") << "20500" << "ニマンゴヒャク";
    QTest::newRow("100000000") << "100000000" << "イチオク";
    // A one and twelve zeros. The one before チョウ shortens to イッ, unlike in イチマン and イチオク.
    QTest::newRow("1 trillion") << "1000000000000" << "イッチョウ";
    // With a leading zero the digits are read one by one; taken as an amount, 007 would lose both
    // zeros.
    QTest::newRow("leading zero digit by digit") << "007" << "ゼロゼロナナ";
}

// The number is passed as text, so leading zeros reach the function. No reader is involved: a
// failure here lies in the number rules, not in the dictionary.
void TestSpeech::japaneseNumbers() {
    QFETCH(QString, digits);
    QFETCH(QString, reading);
    QCOMPARE(japaneseNumber(digits), reading);
}

// The expected kana follow the pronunciation, not the spelling: the particle は becomes ワ, へ
// becomes エ, and long vowels are written with ー. The marks 、 and 。 stay in the reading, and
// pieces() cuts after them.
void TestSpeech::readings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reading");
    // Kanji must become Japanese words: espeak-ng alone says "Chinese letter" for each.
    QTest::newRow("next stop") << "次は、市役所前です。" << "ツギワ、シヤクショマエデス。";
    QTest::newRow("alighting (user dictionary)") << "次は、市役所前です。お降りの方は、お知らせください。"
                                                 << "ツギワ、シヤクショマエデス。オオリノカタワ、オシラセクダサイ。";
    QTest::newRow("hospital stop") << "次は、県立総合医療センター入口です。病院へお越しの方は、こちらでお降りください。"
                                   << "ツギワ、ケンリツソーゴーイリョーセンターイリグチデス。"
                                      "ビョーインエオコシノカタワ、コチラデオオリクダサイ。";
    QTest::newRow("terminus") << "次は、終点、山辺車庫です。お忘れ物のないよう、ご注意ください。"
                              << "ツギワ、シューテン、ヤマベシャコデス。オワスレモノノナイヨー、ゴチューイクダサイ。";
    // After a name 橋 is voiced to バシ; the next row has the same kanji standing alone, where it
    // must stay ハシ.
    QTest::newRow("bridge as suffix") << "次は、桜川橋です。" << "ツギワ、サクラガワバシデス。";
    QTest::newRow("bridge alone") << "橋を渡ります。" << "ハシヲワタリマス。";
    QTest::newRow("stop request") << "次、停まります。" << "ツギ、トマリマス。";
    QTest::newRow("front door") << "前扉からお降りください。" << "マエトビラカラオオリクダサイ。";
    // Full-width digits count as digits, so the three are read together as the amount 230 and 円
    // follows as エン.
    QTest::newRow("full-width digits") << "運賃は２３０円です。" << "ウンチンワニヒャクサンジュウエンデス。";
    // A comma inside a number is no pause: 1,000 is joined to 1000 and read セン, without a leading
    // イチ.
    QTest::newRow("digit group comma") << "1,000円" << "センエン";
    QTest::newRow("half-width katakana") << "ｺﾐｭﾆﾃｨｾﾝﾀｰ前" << "コミュニティセンターマエ";
    QTest::newRow("wave dash is a pause") << "大沢温泉郷～湯元" << "オーサワオンセンキョー、ユモト";
    // Latin text passes through unchanged, blanks included, so that speechMarkup can give the
    // whole run to the English voice.
    QTest::newRow("English kept with its blanks") << "Next, please press the button."
                                                  << "Next, please press the button.";
    QTest::newRow("brackets dropped") << "「北浜」" << "キタハマ";
    QTest::newRow("empty") << "" << "";
}

// The comparison is exact, so another edition of the dictionary can change a result here without
// any change to the code.
void TestSpeech::readings() {
    QFETCH(QString, text);
    QFETCH(QString, reading);
    QCOMPARE(m_reader->read(text), reading);
}

// Each text has two expected results, because the displays and the voice take different halves of
// a ruby: the base is shown, the kana in 《》 are spoken.
void TestSpeech::ruby_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");    // rubyBase: what displays show
    QTest::addColumn<QString>("reading");  // what the voice says
    // The dictionary alone reads 御崎 as オンザキ, 母恋 as ハハコイ, 東町 as アズママチ.
    QTest::newRow("with bar") << u"｜御崎駅前《みさきえきまえ》"_qs << u"御崎駅前"_qs << u"ミサキエキマエ"_qs;
    // Without a bar the base reaches back over the kanji directly before 《.
    QTest::newRow("kanji base without bar") << u"母恋《ぼこい》"_qs << u"母恋"_qs << u"ボコイ"_qs;
    QTest::newRow("inside a sentence") << u"次は、東町《ひがしまち》です。"_qs << u"次は、東町です。"_qs
                                       << u"ツギワ、ヒガシマチデス。"_qs;
    // Without the bar only the kanji just before 《 are the base: 次は stays with the dictionary.
    QTest::newRow("base is the kanji run only") << u"次は御崎《みさき》"_qs << u"次は御崎"_qs << u"ツギワミサキ"_qs;
    // The bar is needed here: ひばり is kana, so a base found by the kanji run alone would not
    // include it.
    QTest::newRow("bar gives a base with kana") << u"｜ひばりヶ丘《ひばりがおか》"_qs << u"ひばりヶ丘"_qs
                                                << u"ヒバリガオカ"_qs;
    QTest::newRow("ヶ belongs to the kanji run") << u"霞ヶ関《かすみがせき》"_qs << u"霞ヶ関"_qs << u"カスミガセキ"_qs;
    // ｹ and ﾞ are two half-width characters that must be joined into the single ゲ.
    QTest::newRow("half-width katakana reading") << u"鉄原《ﾃﾂｹﾞﾝ》"_qs << u"鉄原"_qs << u"テツゲン"_qs;
    // The first base starts at the bar, the second is found by its kanji run, which ends at the
    // kana から. One text may mix both forms.
    QTest::newRow("two rubies") << u"｜御崎《みさき》から母恋《ぼこい》まで"_qs << u"御崎から母恋まで"_qs
                                << u"ミサキカラボコイマデ"_qs;
    // A kanji outside the basic plane is two UTF-16 units: the base must not split it.
    QTest::newRow("kanji beyond the basic plane") << u"𠮷野《よしの》"_qs << u"𠮷野"_qs << u"ヨシノ"_qs;
    // Not ruby: the text stays as it is, and the marks are not read out.
    QTest::newRow("unclosed 《") << u"次は、母恋《ぼこい"_qs << u"次は、母恋《ぼこい"_qs << u"ツギワ、ハハコイボコイ"_qs;
    // Nothing stands before 《, so there is no base to replace and the bracketed words are read as
    // ordinary text.
    QTest::newRow("《 in plain text") << u"《お知らせ》お降りの方は"_qs << u"《お知らせ》お降りの方は"_qs
                                      << u"オシラセオオリノカタワ"_qs;
    // 改定 is not kana and so cannot be a reading. Base and bracketed word are both shown and both
    // spoken.
    QTest::newRow("reading not kana") << u"運賃《改定》"_qs << u"運賃《改定》"_qs << u"ウンチンカイテイ"_qs;
    QTest::newRow("empty reading") << u"母恋《》"_qs << u"母恋《》"_qs << u"ハハコイ"_qs;
    QTest::newRow("reading across a line break") << u"母恋《ぼ\nこい》"_qs << u"母恋《ぼ\nこい》"_qs
                                                 << u"ハハコイボコイ"_qs;
    // A bar that starts no ruby is shown as written and becomes the pause 、 in the reading.
    QTest::newRow("bar without ruby") << u"A｜B"_qs << u"A｜B"_qs << u"A、B"_qs;
}

// Both functions get the same text and must agree on what counts as ruby. Otherwise a display
// could show the marks while the voice follows them, or the reverse.
void TestSpeech::ruby() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, reading);
    QCOMPARE(rubyBase(text), shown);
    QCOMPARE(m_reader->read(text), reading);
}

void TestSpeech::userDictionaryIsUsed() {
    QVERIFY2(!userDictionaryPath().isEmpty(), "the build compiles zelmora-user.dic");
    // A path alone does not show that the dictionary was loaded; the reader has to confirm it.
    QVERIFY(m_reader->hasUserDictionary());
    // Without it the IPA dictionary reads お降り as オフリ (rain falling).
    const auto plain = KanaReader::open(defaultDictionaryDir(), QString());
    QVERIFY(plain);
    QVERIFY(!plain->hasUserDictionary());
    // Comparing the two readers shows that the extra entries really change a reading, not just
    // that the file was accepted.
    QVERIFY(plain->read(QStringLiteral("お降りの方")) != m_reader->read(QStringLiteral("お降りの方")));
    // A damaged user dictionary costs only the corrections, not the reader.
    const QString broken = m_dir.filePath(QStringLiteral("broken.dic"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a dictionary");
    // Closing writes the buffered bytes out, so that the reader below finds the damaged file and
    // not an empty one.
    f.close();
    const auto fallback = KanaReader::open(defaultDictionaryDir(), broken);
    QVERIFY(fallback);
    QVERIFY(!fallback->hasUserDictionary());
}

// Unlike a damaged user dictionary, a missing main dictionary is fatal: both KanaReader::open and
// JapaneseSpeech::create return null, and callers have to check for it.
void TestSpeech::missingDictionary() {
    QVERIFY(!KanaReader::open(m_dir.filePath(QStringLiteral("no-such-dic")), QString()));
    // Only the dictionary folder is changed in this copy; the other settings stay as in the engine
    // tests, so the failure can be put down to that folder.
    SpeechConfig c = config();
    c.dictionaryDir = m_dir.filePath(QStringLiteral("no-such-dic"));
    QVERIFY(!JapaneseSpeech::create(c));
}

// The dictionary is opened again for every text: one that has gone since the reader was
// opened leaves the text as written (no crash), and one that is back reads again.
void TestSpeech::dictionaryGoneAfterTheOpen() {
    // A folder of links stands in for the dictionary, so its files can vanish and return without
    // touching the installed ones.
    const QString dir = m_dir.filePath(QStringLiteral("linked-dic"));
    QVERIFY(QDir().mkpath(dir));
    const QDir source(defaultDictionaryDir());
    const QStringList files = source.entryList(QDir::Files);
    // Used twice, to set the dictionary up and to bring it back. QVERIFY leaves only this lambda
    // when it fails, so the test function itself would go on after a failed link.
    const auto link = [&] {
        for (const QString& f : files)
            QVERIFY(QFile::link(source.filePath(f), dir + QLatin1Char('/') + f));
    };
    link();
    const auto reader = KanaReader::open(dir, QString());
    QVERIFY(reader);
    const QString text = QStringLiteral("次は１２番");
    const QString reading = reader->read(text);
    QCOMPARE(reading, QStringLiteral("ツギワジュウニバン"));
    QCOMPARE(reader->read(text), reading);  // the second reading opens it again
    for (const QString& f : files)
        QVERIFY(QFile::remove(dir + QLatin1Char('/') + f));
    // Only the dictionary step is lost: the kanji and kana stay as written, but the full-width １２
    // has still been turned into 12.
    QCOMPARE(reader->read(text), QStringLiteral("次は12番"));
    QCOMPARE(reader->read(QStringLiteral("｜御崎《みさき》")), QStringLiteral("ミサキ"));  // ruby needs no dictionary
    link();
    // The same reader object recovers by itself; nobody has to open a new one once the files are
    // back.
    QCOMPARE(reader->read(text), reading);
}

void TestSpeech::markup_data() {
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("markup");
    QTest::newRow("kana only") << "ツギワ、キタハマデス。" << "<speak>ツギワ、キタハマデス。</speak>";
    // The comma, the blank and the full stop belong to the English run and stay inside the voice
    // element, while the Japanese marks stay outside.
    QTest::newRow("English run to its voice")
        << "ツギワ、Next, please.デス" << "<speak>ツギワ、<voice name=\"en\">Next, please.</voice>デス</speak>";
    // Each markup character ends the English run, so A, B and C get an element each and the
    // escaped characters stand between them. Unescaped, & and < would break the markup.
    QTest::newRow("markup characters escaped") << "A&B<C>" << "<speak><voice name=\"en\">A</voice>&amp;"
                                                             "<voice name=\"en\">B</voice>&lt;"
                                                             "<voice name=\"en\">C</voice>&gt;</speak>";
    QTest::newRow("empty") << "" << "<speak></speak>";
}

void TestSpeech::markup() {
    QFETCH(QString, reading);
    QFETCH(QString, markup);
    QCOMPARE(speechMarkup(reading), markup);
}

// Follows a sentence through every step without the audio output: text to kana, kana to markup,
// markup to samples.
void TestSpeech::synthesisIsSpeech() {
    const auto synth = EspeakSynth::acquire();
    QVERIFY2(synth, "espeak-ng with its ja voice must load");
    std::vector<qint16> pcm;
    QVERIFY(synth->synthesize(speechMarkup(m_reader->read(QStringLiteral("次は、市役所前です。"))), 175, 50, pcm));
    // One sample per moment is assumed (a single channel). At 22050 samples a second, for example,
    // 44100 samples last 2 seconds.
    const double seconds = double(pcm.size()) / synth->sampleRate();
    // The bounds are wide on purpose of the check: they rule out a sentence cut short or one with
    // symbols spelled out, not small differences in tempo.
    QVERIFY2(seconds > 1.0 && seconds < 5.0, qPrintable(QString::number(seconds)));
    // A buffer of the right length could still be silent, so the level is checked as well; full
    // scale is 32767.
    QVERIFY2(rms(pcm) > 500, qPrintable(QString::number(rms(pcm))));
}

void TestSpeech::rateChangesLength() {
    const auto synth = EspeakSynth::acquire();
    QVERIFY(synth);
    const QString markup = speechMarkup(m_reader->read(QStringLiteral("次は、中央郵便局前です。")));
    std::vector<qint16> slow, fast;
    QVERIFY(synth->synthesize(markup, 100, 50, slow));
    QVERIFY(synth->synthesize(markup, 300, 50, fast));
    // Rates of 100 and 300 would ideally give three times the length. Asking for only 1.5 times
    // leaves room for parts that do not shrink with the rate.
    QVERIFY2(double(slow.size()) > 1.5 * double(fast.size()),
             qPrintable(QStringLiteral("%1 vs %2").arg(slow.size()).arg(fast.size())));
}

// The reading, the status and isSpeaking are checked directly after speak, before the event loop
// turns, so all three must be set when it returns. The sound itself comes later.
void TestSpeech::engineSpeaksAndStops() {
    auto engine = JapaneseSpeech::create(config());
    QVERIFY(engine);
    engine->speak(QStringLiteral("次は、市役所前です。お降りの方は、お知らせください。"));
    QCOMPARE(engine->status(), 0);
    QCOMPARE(engine->lastReading(), QStringLiteral("ツギワ、シヤクショマエデス。オオリノカタワ、オシラセクダサイ。"));
    QVERIFY(engine->isSpeaking());
    // Runs the event loop while waiting, for five seconds at most by default, since the output
    // works in the background.
    QTRY_VERIFY(engine->firstSoundAt().has_value());  // audible samples reach the output
    engine->stop();
    QVERIFY(!engine->isSpeaking());
    engine->stop();  // harmless when silent
}

// There is no stop between the two calls: speak itself has to drop what is still playing. If it
// queued the new text instead, the wait at the end would run out.
void TestSpeech::newSpeechCutsOld() {
    auto engine = JapaneseSpeech::create(config());
    QVERIFY(engine);
    engine->speak(QStringLiteral("次は、県立総合医療センター入口です。病院へお越しの方は、こちらでお降りください。"));
    QVERIFY(engine->isSpeaking());
    engine->speak(QStringLiteral("ハイ"));
    // The short word ends long before the long sentence (over five seconds) would.
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isSpeaking(), 2500);
}

void TestSpeech::speechEndsByItself() {
    auto engine = JapaneseSpeech::create(config());
    QVERIFY(engine);
    engine->speak(QStringLiteral("次は、北浜です。"));
    QVERIFY(engine->isSpeaking());
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isSpeaking(), 6000);
    // Reaching the end is not an error, so the status is still 0 after the engine has fallen
    // silent.
    QCOMPARE(engine->status(), 0);
}

void TestSpeech::longSpeechStopsAtOnce() {
    auto engine = JapaneseSpeech::create(config());
    QVERIFY(engine);
    // About 5,000 characters: minutes of speech, synthesised piece by piece.
    QString text;
    // The sentence has 18 characters as written and 27 in kana, so 200 of them make 3,600
    // characters of text and 5,400 of reading.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("次は、県立総合医療センター入口です。");
    engine->speak(text);
    QVERIFY(engine->isSpeaking());
    // The first sound has to arrive within five seconds although the whole text lasts for minutes,
    // so it cannot wait for all pieces to be spoken.
    QTRY_VERIFY_WITH_TIMEOUT(engine->firstSoundAt().has_value(), 5000);
    engine->stop();
    QVERIFY(!engine->isSpeaking());
    // Nothing of the rest follows.
    QTest::qWait(300);
    QVERIFY(!engine->isSpeaking());
    // And the engine speaks the next text as usual.
    engine->speak(QStringLiteral("次は、北浜です。"));
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isSpeaking(), 6000);
    QCOMPARE(engine->status(), 0);
}

void TestSpeech::pieces_data() {
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("short: one piece") << "ツギワ、キタハマデス。" << QStringList{"ツギワ、キタハマデス。"};
    // The 、 after ツギワ comes after only 4 characters, too early for a cut. The 。 after 27
    // characters and the 、 after a further 14 do end a piece.
    QTest::newRow("cut after a mark once long enough")
        << "ツギワ、ケンリツソウゴウイリョウセンターイリグチデス。ビョウインエオコシノカタワ、コチラデ。"
        << QStringList{"ツギワ、ケンリツソウゴウイリョウセンターイリグチデス。", "ビョウインエオコシノカタワ、", "コチラデ。"};
    // With no mark to cut at, 170 characters are split at the limit of 80: 80, 80 and the
    // remaining 10.
    QTest::newRow("no mark: cut at the limit")
        << QString(170, QChar(u'ア')) << QStringList{QString(80, QChar(u'ア')), QString(80, QChar(u'ア')), QString(10, QChar(u'ア'))};
    // The three blanks stay with the piece before them and do not become a piece of their own.
    QTest::newRow("blank tail dropped") << "ハイ。   " << QStringList{"ハイ。   "};
}

void TestSpeech::pieces() {
    QFETCH(QString, reading);
    QFETCH(QStringList, pieces);
    const QStringList cut = JapaneseSpeech::pieces(reading);
    QCOMPARE(cut, pieces);
    // Checks the row as well as the function: an expected list that lacks a character would pass
    // the comparison above but fail here.
    QCOMPARE(cut.join(QString()).size(), reading.size());  // nothing lost
    for (const QString& p : cut)
        QVERIFY(p.size() <= JapaneseSpeech::MaxPieceChars);
}

void TestSpeech::nothingToSay_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("punctuation only") << "、。";
    QTest::newRow("blanks") << "   ";
}

// Silence is a valid outcome, not a failure: the status must be 0, and the engine may not stay in
// the speaking state waiting for sound that never comes.
void TestSpeech::nothingToSay() {
    QFETCH(QString, text);
    auto engine = JapaneseSpeech::create(config());
    QVERIFY(engine);
    engine->speak(text);
    QCOMPARE(engine->status(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isSpeaking(), 1000);
}

void TestSpeech::settingsFile_data() {
    QTest::addColumn<QByteArray>("content");  // "<none>": no file
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<int>("volume");
    QTest::newRow("no file: defaults") << QByteArray("<none>") << 175 << 50 << 100;
    QTest::newRow("values") << QByteArray("rate=220\npitch=30\nvolume=60\n") << 220 << 30 << 60;
    // Blanks around key and value and the CR are ignored. The file does not mention pitch, which
    // therefore keeps its default of 50.
    QTest::newRow("CR LF and blanks") << QByteArray("rate = 120\r\n volume=5\r\n") << 120 << 50 << 5;
    // Values are moved to the nearest limit, not replaced by the default: 9999 becomes 400, -4
    // becomes 0 and 101 becomes 100.
    QTest::newRow("out of range brought in") << QByteArray("rate=9999\npitch=-4\nvolume=101\n") << 400 << 0 << 100;
    // A value that is no number, a line without = and a line without a key are each skipped, and
    // reading goes on with the next line.
    QTest::newRow("garbage ignored") << QByteArray("rate=fast\n\x01\x02\npitch\n=7\n") << 175 << 50 << 100;
}

void TestSpeech::settingsFile() {
    QFETCH(QByteArray, content);
    QFETCH(int, rate);
    QFETCH(int, pitch);
    QFETCH(int, volume);
    // The row name makes the file name unique, so the row without a file cannot find one left by
    // another row.
    const QString file = m_dir.filePath(QStringLiteral("settings-%1.voice").arg(QTest::currentDataTag()));
    if (content != "<none>") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const VoiceSettings v = readVoiceSettings(file);
    QCOMPARE(v.rate, rate);
    QCOMPARE(v.pitch, pitch);
    QCOMPARE(v.volume, volume);
    // What is written reads back the same.
    QVERIFY(writeVoiceSettings(file, v));
    QCOMPARE(readVoiceSettings(file), v);
}

void TestSpeech::englishPieces_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("one sentence") << QStringLiteral("The next stop is Shiyakusho-mae.")
                                  << QStringList{QStringLiteral("The next stop is Shiyakusho-mae.")};
    // Words stay whole: cutting after every blank, as Japanese pieces are, made espeak-ng
    // speak each word as a sentence of its own.
    QTest::newRow("two sentences")
        << QStringLiteral("The next stop is Kitahama. This bus is bound for Chuo Hospital.")
        << QStringList{QStringLiteral("The next stop is Kitahama."), QStringLiteral("This bus is bound for Chuo Hospital.")};
    // "Stop. Go." has only 9 characters, too few for a piece, so the sentence after it is taken in
    // as well.
    QTest::newRow("short sentences stay together")
        << QStringLiteral("Stop. Go. The next stop is Kitahama.")
        << QStringList{QStringLiteral("Stop. Go. The next stop is Kitahama.")};
    // Blank English text gives no piece at all, whereas the Japanese pieces keep their blanks.
    QTest::newRow("blank") << QStringLiteral("   ") << QStringList{};
    // Eleven characters with the blank. Seven words take 76 without the last blank and an eighth
    // would make 87, so ten words are cut into seven and three.
    const QString word = QStringLiteral("Abcdefghij ");
    QString run;
    for (int i = 0; i < 10; ++i)
        run += word;
    QTest::newRow("no mark: cut at a blank") << run
                                             << QStringList{word.repeated(7).trimmed(), word.repeated(3).trimmed()};
}

void TestSpeech::englishPieces() {
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(JapaneseSpeech::englishPieces(text), pieces);
}

void TestSpeech::englishFollowsJapanese() {
    const auto synth = EspeakSynth::acquire();
    QVERIFY(synth);
    // The English voice speaks English words, not Japanese kana readings of letters.
    std::vector<qint16> en;
    // The English text goes straight to its markup, without passing through the kana reader.
    QVERIFY(synth->synthesize(englishSpeechMarkup(QStringLiteral("The next stop is Kitahama.")), 175, 50, en));
    QVERIFY2(rms(en) > 500, qPrintable(QString::number(rms(en))));

    auto engine = JapaneseSpeech::create(config());
    QVERIFY(engine);
    QElapsedTimer alone;
    engine->speak(QStringLiteral("次は、北浜です。"));
    alone.start();
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isSpeaking(), 6000);
    // The Japanese sentence alone is timed first, so the later comparison adapts to the speed of
    // the machine and its output.
    const qint64 japanese = alone.elapsed();
    QElapsedTimer both;
    engine->speak(QStringLiteral("次は、北浜です。"), QStringLiteral("The next stop is Kitahama."));
    both.start();
    QVERIFY(engine->isSpeaking());
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isSpeaking(), 12000);
    QCOMPARE(engine->status(), 0);
    // The English sentence plays after the Japanese one, on the same channel.
    QVERIFY2(both.elapsed() > japanese + 800, qPrintable(QStringLiteral("%1 vs %2").arg(both.elapsed()).arg(japanese)));
    // And stop ends both.
    engine->speak(QStringLiteral("次は、北浜です。"), QStringLiteral("The next stop is Kitahama."));
    engine->stop();
    QVERIFY(!engine->isSpeaking());
}

void TestSpeech::englishVoiceSettings() {
    const QString file = m_dir.filePath(QStringLiteral("english.voice"));
    // English settings at their defaults leave the file as it always was.
    QVERIFY(writeVoiceSettings(file, VoiceSettings{200, 40, 70}));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared byte for byte: no English keys may appear while the English voice has its default
    // values.
    QCOMPARE(f.readAll(), QByteArray("rate=200\npitch=40\nvolume=70\n"));
    f.close();
    QCOMPARE(readEnglishVoiceSettings(file), VoiceSettings{});
    // Both voices kept apart.
    QVERIFY(writeVoiceSettings(file, VoiceSettings{200, 40, 70}, VoiceSettings{150, 60, 90}));
    QCOMPARE(readVoiceSettings(file), (VoiceSettings{200, 40, 70}));
    QCOMPARE(readEnglishVoiceSettings(file), (VoiceSettings{150, 60, 90}));
}

void TestSpeech::settingsWriteFailsSafely() {
    const QString file = m_dir.filePath(QStringLiteral("keep.voice"));
    QVERIFY(writeVoiceSettings(file, VoiceSettings{200, 40, 70}));
    // A folder that does not exist: the write fails and reports it, nothing else happens.
    QVERIFY(!writeVoiceSettings(m_dir.filePath(QStringLiteral("no/such/folder/x.voice")), VoiceSettings{}));
    // The failed write must leave an existing settings file in another folder as it was.
    QCOMPARE(readVoiceSettings(file), (VoiceSettings{200, 40, 70}));
}

void TestSpeech::linkedSettingsFile_data() {
    QTest::addColumn<QByteArray>("target");  // the bytes of the file the link names; "<none>" for no file
    QTest::addColumn<bool>("followed");
    QTest::newRow("a voice file") << QByteArray("rate=200\npitch=40\nvolume=70\n") << true;
    // Written through and replaced at the next save.
    QTest::newRow("a system file") << QByteArray("root:x:0:0:root:/root:/bin/bash\n") << false;
    QTest::newRow("nothing") << QByteArray("<none>") << false;
}

void TestSpeech::linkedSettingsFile() {
    QFETCH(QByteArray, target);
    QFETCH(bool, followed);
    // A folder for each row, because every row uses the same two file names.
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real"));
    if (target != "<none>") {
        QFile f(real);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(target);
    }
    const QString link = dir.filePath(QStringLiteral("zelmora.voice"));
    QVERIFY(QFile::link(real, link));
    // For links that are not followed, the read has to give something other than 200/40/70.
    QCOMPARE(readVoiceSettings(link) == (VoiceSettings{200, 40, 70}), followed);
    QCOMPARE(writeVoiceSettings(link, VoiceSettings{150, 50, 90}), followed);
    // The link must survive the save; replacing it with a regular file would cut it off from its
    // target.
    QVERIFY(QFileInfo(link).isSymLink());
    if (followed) {
        QCOMPARE(readVoiceSettings(real), (VoiceSettings{150, 50, 90}));
    } else if (target == "<none>") {
        // A refused write must not create the file that the dangling link names.
        QVERIFY(!QFileInfo::exists(real));
    } else {
        QFile f(real);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), target);
    }
}

// Starts a QCoreApplication, which provides the event loop for the timed waits without needing a
// display.
QTEST_GUILESS_MAIN(TestSpeech)
#include "test_speech.moc"
