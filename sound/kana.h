// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Japanese text to its spoken form, for a synthesiser that reads kana but not kanji.
//
// The text is NFKC-normalised (full-width digits and letters, half-width katakana), split
// into words by MeCab with the IPA dictionary (UTF-8) and a small user dictionary of the
// words announcements need, and each word is replaced by its pronunciation (feature
// field 8: 次は → ツギワ). Numbers are read out in Japanese; words the dictionary does not
// know (Latin words) stay as written. A word written in ruby notation (below) is read as
// its reading says, without the dictionary.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

struct mecab_t;

class KanaReader {
public:
    // The reader on the dictionary folder, with the user dictionary when one is given and
    // loads; null when the dictionary cannot be loaded or is not UTF-8.
    static std::unique_ptr<KanaReader> open(const QString& dictionaryDir, const QString& userDictionary);
    ~KanaReader();
    KanaReader(const KanaReader&) = delete;
    KanaReader& operator=(const KanaReader&) = delete;

    // The katakana reading of a text; ruby readings replace their base. MeCab maps its
    // dictionary files, and the pages a reading touches (with their neighbours, which
    // the kernel maps along) would stay resident: after the sample route's announcements,
    // 18 MB. So the dictionary is mapped only while a text is read, and opened again for
    // the next one (a fraction of a millisecond, its pages still in the page cache); it is
    // unmapped on a pool thread. Where it can no longer be opened, the text is read
    // without it, as it is written.
    QString read(const QString& text) const;
    bool hasUserDictionary() const { return m_userDictionary; }

private:
    struct Tagger;
    QString readPlain(mecab_t* tagger, const QString& text) const;
    KanaReader(std::vector<QByteArray> args, bool user) : m_args(std::move(args)), m_userDictionary(user) {}
    std::vector<QByteArray> m_args;  // MeCab's command line: the dictionary folder, the user dictionary
    bool m_userDictionary;
};

// Ruby notation of Japanese e-texts gives a word its reading: ｜御崎駅前《みさきえきまえ》,
// or 母恋《ぼこい》 without the ｜ when the base is the run of kanji (with 々〆〇ヶヵ) just
// before the 《. The reading is kana only (hiragana, katakana, ー・ゝゞヽヾ, half-width
// katakana). Everything else is plain text: a 《 never closed on its line, a 《 with no
// kanji before it, a reading that holds anything but kana, a ｜ with no ruby after it.
struct RubyPart {
    QString base;     // the text as shown
    QString reading;  // empty: plain text, read by the dictionary
};
std::vector<RubyPart> splitRuby(const QString& text);

// The text as displays show it: each ruby word as its base, without ｜ and reading.
QString rubyBase(const QString& text);

// Whether a text can stand as a ruby reading (non-empty, kana only).
bool isRubyReading(QStringView text);

// A ruby reading in katakana (hiragana turned, half-width widened, ・ as a pause).
QString rubyKatakana(const QString& reading);

// ASCII digits read as a Japanese number (230 → ニヒャクサンジュウ); a run with a leading
// zero or longer than 16 digits is read digit by digit.
QString japaneseNumber(QStringView digits);

// The synthesiser's SSML for a reading: runs of Latin words go to the English voice,
// everything else stays with the Japanese one.
QString speechMarkup(const QString& reading);
// The synthesiser's SSML for an English text: all of it in the English voice.
QString englishSpeechMarkup(const QString& text);

// The MeCab dictionary folder the program uses (IPA dictionary in UTF-8).
QString defaultDictionaryDir();

// The compiled user dictionary: next to the executable, else where the build wrote it;
// empty when neither exists.
QString userDictionaryPath();
