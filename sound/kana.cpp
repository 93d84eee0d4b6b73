// SPDX-License-Identifier: GPL-3.0-or-later
#include "kana.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QThreadPool>
#include <algorithm>
#include <mecab.h>
#include <utility>
#include <vector>

#include "core/paths.h"

#ifndef ZELMORA_MECAB_DICDIR
// Used when the build defines no folder of its own; defaultDictionaryDir() returns whichever
// applies.
#define ZELMORA_MECAB_DICDIR "/var/lib/mecab/dic/ipadic-utf8"
#endif
#ifndef ZELMORA_USER_DIC_NAME
#define ZELMORA_USER_DIC_NAME "zelmora-user.dic"
#endif

namespace {

// Indexed by the digit's value, so the order is fixed. Both the grouped reading and the digit by
// digit reading of japaneseNumber draw on it.
const char* const Digits[] = {"ゼロ", "イチ", "ニ", "サン", "ヨン", "ゴ", "ロク", "ナナ", "ハチ", "キュウ"};

// 1..9999 (0 reads as nothing).
QString readUpTo9999(int n) {
    // Each decimal place adds its own piece, with the sound changes of thousands and hundreds
    // spelled out as cases: 3680 gives サンゼン, ロッピャク, ハチジュウ and nothing for the ones.
    QString out;
    const int th = n / 1000, hu = n / 100 % 10, te = n / 10 % 10, on = n % 10;
    if (th) {
        if (th == 1) out += QStringLiteral("セン");
        else if (th == 3) out += QStringLiteral("サンゼン");
        else if (th == 8) out += QStringLiteral("ハッセン");
        else out += QString::fromUtf8(Digits[th]) + QStringLiteral("セン");
    }
    if (hu) {
        if (hu == 1) out += QStringLiteral("ヒャク");
        else if (hu == 3) out += QStringLiteral("サンビャク");
        else if (hu == 6) out += QStringLiteral("ロッピャク");
        else if (hu == 8) out += QStringLiteral("ハッピャク");
        else out += QString::fromUtf8(Digits[hu]) + QStringLiteral("ヒャク");
    }
    // A single ten is read without its digit: 10 is ジュウ, 20 is ニジュウ.
    if (te)
        out += (te == 1 ? QString() : QString::fromUtf8(Digits[te])) + QStringLiteral("ジュウ");
    if (on)
        out += QString::fromUtf8(Digits[on]);
    return out;
}

// Deliberately narrower than QChar::isDigit(): japaneseNumber subtracts '0' from each character to
// index Digits, so a digit of another script must not pass. Empty text is no number.
bool isAsciiDigits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// True for empty text as well; blanks count as symbols here.
bool isSymbolsOnly(const QString& s) {
    for (QChar c : s)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

// Digits count as word characters, so speechMarkup tests for them separately where a run must
// start with a letter.
bool isLatinWordChar(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Symbols the synthesiser would otherwise read out by name become a short pause; the
// sentence marks stay; brackets and the like are dropped.
QString symbolReading(const QString& surface) {
    // readPlain normalises to NFKC before it gets here, so a full-width ！ or ？ arrives as its
    // ASCII form and is found in this list.
    static const QString kept = QStringLiteral("、。,.!?");
    static const QString pauses = QStringLiteral("~・/:;-=|―‐…");
    QString out;
    for (QChar c : surface) {
        if (kept.contains(c))
            out += c;
        else if (pauses.contains(c))
            out += QStringLiteral("、");
    }
    return out;
}

// The markup is parsed as SSML, so a bare & or < in the text would be taken for markup. Quotes
// stay as they are, which suits element content but not an attribute value.
QString xmlEscaped(QStringView s) {
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('&')) out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<')) out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>')) out += QStringLiteral("&gt;");
        else out += c;
    }
    return out;
}

mecab_t* newTagger(const std::vector<QByteArray>& args) {
    // These pointers borrow the bytes held by args, which must stay unchanged until mecab_new
    // returns. The result is null when MeCab cannot load the dictionaries named there.
    std::vector<const char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(a.constData());
    return mecab_new(static_cast<int>(argv.size()), const_cast<char**>(argv.data()));
}

}  // namespace

// One MeCab tagger, destroyed (its dictionary unmapped) when it goes.
struct KanaReader::Tagger {
    // Null when the dictionaries could not be loaded; open() and read() test it before use.
    mecab_t* tagger;
    explicit Tagger(const std::vector<QByteArray>& args) : tagger(newTagger(args)) {}
    ~Tagger() {
        if (tagger)
            mecab_destroy(tagger);
    }
    // The struct owns its tagger, and a copy would destroy the same one twice.
    Tagger(const Tagger&) = delete;
    Tagger& operator=(const Tagger&) = delete;
};

// Loads a tagger as a trial, to prove that the dictionaries open and have the right encoding. The
// trial tagger goes when this returns; the reader keeps the arguments that worked, and read()
// builds its own tagger from them. Null means no usable system dictionary.
std::unique_ptr<KanaReader> KanaReader::open(const QString& dictionaryDir, const QString& userDictionary) {
    if (!QFileInfo(dictionaryDir + QStringLiteral("/sys.dic")).isFile())
        return nullptr;
    const auto argsFor = [&](bool withUser) {
        std::vector<QByteArray> args = {"mecab", "-d", QFile::encodeName(dictionaryDir)};
        if (withUser) {
            args.push_back("-u");
            args.push_back(QFile::encodeName(userDictionary));
        }
        return args;
    };
    // A user dictionary that is not there is left out beforehand, so a second load is needed only
    // when an existing one fails.
    bool withUser = !userDictionary.isEmpty() && QFileInfo(userDictionary).isFile();
    std::vector<QByteArray> args = argsFor(withUser);
    auto tagger = std::make_unique<Tagger>(args);
    if (!tagger->tagger && withUser) {
        withUser = false;  // a broken user dictionary must not cost the whole reader
        args = argsFor(false);
        tagger = std::make_unique<Tagger>(args);
    }
    if (!tagger->tagger)
        return nullptr;
    const mecab_dictionary_info_t* info = mecab_dictionary_info(tagger->tagger);
    // The name is reduced to bare lower case, so "UTF-8" and "utf8" both pass, while "EUC-JP"
    // becomes "eucjp" and is refused. readPlain hands MeCab UTF-8 bytes and decodes its answers as
    // UTF-8, so another encoding would give garbled readings.
    const QByteArray charset = info && info->charset ? QByteArray(info->charset).toLower().replace('-', "") : "";
    if (charset != "utf8")
        return nullptr;
    return std::unique_ptr<KanaReader>(new KanaReader(std::move(args), withUser));
}

KanaReader::~KanaReader() = default;

QString KanaReader::read(const QString& text) const {
    // The ruby is split off before any normalising: NFKC turns the full-width ｜ into an ASCII bar,
    // which splitRuby would no longer recognise.
    const std::vector<RubyPart> parts = splitRuby(text);
    // An empty reading marks a plain part. Text that is empty or all ruby needs no dictionary, so
    // no tagger is loaded; the loop below may dereference the tagger because a plain part
    // guarantees that it was created.
    const bool plain = std::any_of(parts.begin(), parts.end(), [](const RubyPart& p) { return p.reading.isEmpty(); });
    std::unique_ptr<Tagger> tagger = plain ? std::make_unique<Tagger>(m_args) : nullptr;
    QString out;
    for (const RubyPart& part : parts) {
        if (!part.reading.isEmpty())
            out += rubyKatakana(part.reading);
        else if (tagger->tagger)
            out += readPlain(tagger->tagger, part.base);
        else
            out += part.base.normalized(QString::NormalizationForm_KC);
    }
    // Unmapping what the reading touched takes milliseconds on a busy machine: it is
    // done on a pool thread, away from the caller (the user-interface thread).
    if (tagger)
        QThreadPool::globalInstance()->start([t = tagger.release()] { delete t; });
    return out;
}

// Reads text without ruby: normalises it, lets MeCab cut it into words, and picks for each word a
// number reading, a symbol reading, the dictionary's pronunciation or, failing these, the word
// itself.
QString KanaReader::readPlain(mecab_t* tagger, const QString& text) const {
    QString normal = text.normalized(QString::NormalizationForm_KC);
    // Digit-group commas (1,000) belong to the number.
    static const QRegularExpression groupComma(QStringLiteral("(?<=\\d),(?=\\d{3}(?!\\d))"));
    // A comma goes only between a digit and exactly three digits: 1,234,567 becomes 1234567, while
    // 1,23 and 1,0000 keep theirs.
    normal.remove(groupComma);
    // Must outlive the loop, since the nodes' surfaces point into these bytes. The nodes
    // themselves belong to the tagger and last until its next parse.
    const QByteArray utf8 = normal.toUtf8();
    const mecab_node_t* node = mecab_sparse_tonode2(tagger, utf8.constData(), static_cast<size_t>(utf8.size()));
    QString out;
    // A failed parse gives a null node, and so an empty reading.
    for (; node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
            continue;
        // The surface is not zero-terminated; its length in bytes bounds it.
        const QString surface = QString::fromUtf8(node->surface, node->length);
        // In the ipadic layout field 0 is the part of speech (記号 is a symbol) and field 8 the
        // pronunciation. Words unknown to the dictionary have fewer fields, hence the size test
        // before field 8 is used.
        const QStringList features = QString::fromUtf8(node->feature).split(QLatin1Char(','));
        QString word;
        // Digits are tested first, so that no dictionary entry takes the place of japaneseNumber's
        // reading.
        if (isAsciiDigits(surface))
            word = japaneseNumber(surface);
        else if (features.value(0) == QStringLiteral("記号") || isSymbolsOnly(surface))
            word = symbolReading(surface);
        else if (features.size() > 8 && features.at(8) != QLatin1String("*"))
            word = features.at(8);
        else
            word = surface;
        // Dropped brackets end here; word.front() below needs at least one character.
        if (word.isEmpty())
            continue;
        // MeCab drops the blanks between words; Latin words need them back.
        const bool blankBefore = node->rlength > node->length;
        // rlength counts the blanks before the word, length does not. "Hello world" keeps its
        // blank, while one between two Japanese words is dropped.
        if (blankBefore && !out.isEmpty() && (isLatinWordChar(out.back()) || isLatinWordChar(word.front()) ||
                                               out.back() == QLatin1Char(',') || out.back() == QLatin1Char('.')))
            out += QLatin1Char(' ');
        out += word;
    }
    return out;
}

namespace {

constexpr char16_t RubyBar = u'｜', RubyOpen = u'《', RubyClose = u'》';

// Besides the ideograph blocks this takes 々, 〆, 〇 and the small ヵ and ヶ, so that a base such as
// 一ヶ月 stays one run.
bool isKanjiCodePoint(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3005 || c == 0x3006 || c == 0x3007 || c == 0x30F5 ||
           c == 0x30F6;
}

// Includes the long mark ー, the middle dot ・, the combining voice marks and half-width katakana,
// which rubyKatakana later folds or passes on.
bool isKanaCodePoint(char32_t c) {
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x3099 && c <= 0x309F) || (c >= 0x30A1 && c <= 0x30FF) ||
           (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

// Where the reading after the 《 at `open` ends (its 》), or -1 when there is no ruby here:
// no 》 before the line ends or another ruby mark comes, or a reading that is not kana.
qsizetype rubyClose(const QString& text, qsizetype open) {
    for (qsizetype k = open + 1; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (c == QChar(RubyClose))
            return isRubyReading(QStringView(text).mid(open + 1, k - open - 1)) ? k : -1;
        if (c == QChar(RubyOpen) || c == QChar(RubyBar) || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return -1;
    }
    return -1;
}

// Start of the run of kanji that ends the text (its size when there is none).
qsizetype kanjiRunStart(const QString& text) {
    // Walks back one code point at a time: for "私は東京" it stops at は and returns 2.
    qsizetype s = text.size();
    while (s > 0) {
        qsizetype start = s - 1;
        char32_t c = text.at(start).unicode();
        // A kanji beyond the basic plane takes two units, which must be tested and stepped over
        // together.
        if (text.at(start).isLowSurrogate() && start > 0 && text.at(start - 1).isHighSurrogate()) {
            --start;
            c = QChar::surrogateToUcs4(text.at(start), text.at(start + 1));
        }
        if (!isKanjiCodePoint(c))
            break;
        s = start;
    }
    return s;
}

}  // namespace

// Empty text is refused, so 《》 stays literal and a ruby part never has the empty reading that
// marks plain text.
bool isRubyReading(QStringView text) {
    if (text.isEmpty())
        return false;
    for (char32_t c : text.toUcs4())
        if (!isKanaCodePoint(c))
            return false;
    return true;
}

// Cuts text into plain and ruby parts in their order: "私は東京《とうきょう》へ" gives 私は, then 東京 with its
// reading, then へ. Characters gather in `plain` until a ruby is confirmed; marks that form no ruby
// stay there as ordinary text.
std::vector<RubyPart> splitRuby(const QString& text) {
    std::vector<RubyPart> parts;
    QString plain;
    const auto flush = [&] {
        if (!plain.isEmpty())
            parts.push_back({plain, QString()});
        plain.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == QChar(RubyBar)) {
            // ｜ base 《reading》: the base runs to the next 《, on the same line.
            qsizetype j = i + 1;
            while (j < text.size() && text.at(j) != QChar(RubyBar) && text.at(j) != QChar(RubyOpen) &&
                   text.at(j) != QChar(RubyClose) && text.at(j) != QLatin1Char('\n') && text.at(j) != QLatin1Char('\r'))
                ++j;
            // The base must have at least one character and end at a 《, not at another mark, a
            // line end or the end of the text.
            const qsizetype close = j < text.size() && text.at(j) == QChar(RubyOpen) && j > i + 1 ? rubyClose(text, j) : -1;
            if (close >= 0) {
                flush();
                parts.push_back({text.mid(i + 1, j - i - 1), text.mid(j + 1, close - j - 1)});
                i = close + 1;
                continue;
            }
        } else if (c == QChar(RubyOpen)) {
            const qsizetype close = rubyClose(text, i);
            // Without a ｜ the base is the run of kanji just before the 《. It is sought in `plain`,
            // so it cannot reach back into an earlier ruby part.
            const qsizetype start = kanjiRunStart(plain);
            if (close >= 0 && start < plain.size()) {
                const QString base = plain.mid(start);
                // The base has to leave `plain` before the flush, or it would be spoken twice.
                plain.truncate(start);
                flush();
                parts.push_back({base, text.mid(i + 1, close - i - 1)});
                i = close + 1;
                continue;
            }
        }
        // After a ｜ that starts no ruby only the mark itself is taken, and scanning goes on right
        // behind it: in "｜a｜b《ビ》" the second bar still gives b its reading.
        plain += c;
        ++i;
    }
    flush();
    return parts;
}

QString rubyBase(const QString& text) {
    QString out;
    for (const RubyPart& part : splitRuby(text))
        out += part.base;
    return out;
}

QString rubyKatakana(const QString& reading) {
    QString out;
    // Normalising first joins half-width kana with their voice marks, as ｶﾞ to ガ.
    for (QChar c : reading.normalized(QString::NormalizationForm_KC)) {
        const char16_t u = c.unicode();
        // Hiragana and katakana lie 0x60 apart: か U+304B becomes カ U+30AB. The iteration marks ゝ
        // and ゞ shift by the same amount.
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
            out += QChar(char16_t(u + 0x60));
        else if (u == 0x30FB)
            out += QStringLiteral("、");
        else
            out += c;
    }
    return out;
}

// Text that is not all ASCII digits, the empty text included, comes back unchanged.
QString japaneseNumber(QStringView digits) {
    if (!isAsciiDigits(digits))
        return digits.toString();
    // A leading zero suggests a code, not a quantity: 007 is ゼロゼロナナ. Sixteen digits are the limit
    // because the four units below cover four groups of four.
    if ((digits.size() > 1 && digits.front() == QLatin1Char('0')) || digits.size() > 16) {
        QString out;
        for (QChar c : digits)
            out += QString::fromUtf8(Digits[c.unicode() - '0']);
        return out;
    }
    const qulonglong value = digits.toULongLong();
    if (value == 0)
        return QString::fromUtf8(Digits[0]);
    static const char* const Units[] = {"", "マン", "オク", "チョウ"};
    QString out;
    // Highest group first: 12034567 splits into 1203 and 4567, read センニヒャクサンマン and
    // ヨンセンゴヒャクロクジュウナナ.
    for (int unit = 3; unit >= 0; --unit) {
        qulonglong scale = 1;
        for (int i = 0; i < unit; ++i)
            scale *= 10000;
        const int group = static_cast<int>(value / scale % 10000);
        // An empty group loses its unit too: 100000000 is just イチオク.
        if (!group)
            continue;
        QString part = readUpTo9999(group);
        if (unit == 3) {
            // 一兆 イッチョウ, 八兆 ハッチョウ, 十兆 ジュッチョウ.
            for (const auto& [plain, joined] : {std::pair{u"イチ", u"イッ"}, std::pair{u"ハチ", u"ハッ"},
                                                std::pair{u"ジュウ", u"ジュッ"}}) {
                const QString p = QString::fromUtf16(plain);
                // Only the ending changes, so 18 in this group gives ジュウハッチョウ. The break keeps one
                // change from being followed by another.
                if (part.endsWith(p)) {
                    part.chop(p.size());
                    part += QString::fromUtf16(joined);
                    break;
                }
            }
        }
        out += part + QString::fromUtf8(Units[unit]);
    }
    return out;
}

// The whole text goes to the English voice, without kana conversion or a search for Latin runs.
QString englishSpeechMarkup(const QString& text) {
    return QStringLiteral("<speak><voice name=\"en\">") + xmlEscaped(text) + QStringLiteral("</voice></speak>");
}

// Wraps a reading for the Japanese voice and switches to the English one for each Latin run: in
// "カナ Hello, world カナ" the run is "Hello, world " with its closing blank.
QString speechMarkup(const QString& reading) {
    static const QString latinExtras = QStringLiteral(" ,.!?'-:;");
    QString out = QStringLiteral("<speak>");
    qsizetype i = 0;
    const qsizetype n = reading.size();
    while (i < n) {
        // A digit does not start an English run but may continue one: MP3 is wholly English, while
        // the 3 of 3D stays with the Japanese voice.
        if (!isLatinWordChar(reading.at(i)) || reading.at(i).isDigit()) {
            // Up to the next Latin letter.
            qsizetype j = i + 1;
            while (j < n && !(isLatinWordChar(reading.at(j)) && !reading.at(j).isDigit()))
                ++j;
            out += xmlEscaped(QStringView(reading).mid(i, j - i));
            i = j;
            continue;
        }
        // A run of Latin words with the blanks and marks between and after them.
        qsizetype j = i;
        while (j < n && (isLatinWordChar(reading.at(j)) || latinExtras.contains(reading.at(j))))
            ++j;
        out += QStringLiteral("<voice name=\"en\">") + xmlEscaped(QStringView(reading).mid(i, j - i)) +
               QStringLiteral("</voice>");
        i = j;
    }
    out += QStringLiteral("</speak>");
    return out;
}

QString defaultDictionaryDir() { return QStringLiteral(ZELMORA_MECAB_DICDIR); }

// The first folder that holds the file wins. An empty result means no user dictionary, which
// open() accepts.
QString userDictionaryPath() {
    // Beside the program (the build tree) or in an installed program's data folder.
    for (const QString& folder : programDataFolders()) {
        const QString path = QDir(folder).filePath(QStringLiteral(ZELMORA_USER_DIC_NAME));
        if (QFileInfo(path).isFile())
            return path;
    }
#ifdef ZELMORA_USER_DIC_BUILD_PATH
    if (QFileInfo(QStringLiteral(ZELMORA_USER_DIC_BUILD_PATH)).isFile())
        return QStringLiteral(ZELMORA_USER_DIC_BUILD_PATH);
#endif
    return {};
}
