// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-say: what the announcement voice says, as katakana text or as WAV files, with the
// program's own reader (MeCab, the user dictionary, numbers, ruby) and voice (espeak-ng).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "tools/common/toolout.h"
#include "core/announcements.h"
#include "sound/espeaksynth.h"
#include "sound/kana.h"
#include "sound/pcm.h"
#include "sound/speech.h"
#include "tools/common/writefiles.h"

namespace {

const QString helpText = QStringLiteral(
    "使い方:\n"
    "  zelmora-say --reading TEXT\n"
    "      声が読むカタカナの読みを表示する\n"
    "  zelmora-say --reading --file Ntp.csv\n"
    "      放送ファイルの各放送の読みを 1 行にひとつ表示する\n"
    "  zelmora-say TEXT -o OUT.wav\n"
    "      TEXT を読み上げて WAV ファイルに書く\n"
    "  zelmora-say --file Ntp.csv -o FOLDER\n"
    "      放送ごとに WAV ファイルを書く（Ntp-001.wav、...）\n"
    "  \"-\" で始まる TEXT は -- の後に書く。\n"
    "\n"
    "オプション:\n"
    "  --reading     読みを標準出力に表示する\n"
    "  --file FILE   放送ファイル（Ntp.csv）の放送を読む\n"
    "  -o PATH       WAV ファイル、--file のときはそれを書くフォルダー\n"
    "  --voice FILE  声の設定（rate、pitch、volume）。既定はプログラムのもの、\n"
    "                ツールと同じフォルダーの zelmora.voice（なければ既定の値）\n"
    "  --lang LANG   ja（既定）か en。en は英語の声で英文をそのまま読み、\n"
    "                声の設定は en.rate、en.pitch、en.volume を使う\n"
    "  --help        この使い方を表示して終わる\n"
    "  --version     版を表示して終わる\n"
    "\n"
    "終了コード:\n"
    "  0  完了\n"
    "  1  失敗（読めない、正しくない、書き込めないファイル、\n"
    "     読み上げられないテキスト）\n"
    "  2  使い方の誤り\n");

// Why a voice settings file given by --voice cannot be used, or empty when it can: it must
// open and hold a rate, pitch or volume line, or its values would silently be the defaults.
QString voiceFileProblem(const QString& path) {
    QFile f(path);
    if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: 声の設定ファイルを開けません（%2）")
            .arg(path, QFileInfo::exists(path) ? f.errorString() : QStringLiteral("ありません"));
    static const QRegularExpression key(QStringLiteral("^\\s*(rate|pitch|volume)\\s*="),
                                        QRegularExpression::MultilineOption);
    if (!key.match(QString::fromUtf8(f.read(4096))).hasMatch())
        return QStringLiteral("%1: 声の設定ファイルではありません（rate、pitch、volume の行がありません）").arg(path);
    return {};
}

// Prints text on standard output; false, with the cause, when it did not all get there.
bool print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const bool wrote = std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == static_cast<size_t>(bytes.size());
    if (!wrote || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        err(QStringLiteral("標準出力に書き込めません: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

// The texts of an announcement file read as the program reads it; empty with the reason
// in `error` when it cannot be read.
QStringList announcementTexts(const QString& path, QString& error) {
    AnnouncementTable table;
    const TapeLoadResult r = loadAnnouncementFile(table, path);
    if (!r.ok()) {
        error = announcementLoadMessage(r, path);
        return {};
    }
    QStringList texts;
    for (qint32 i = 1; i <= table.Count; ++i)
        texts << table.Text(i);
    return texts;
}

// Whether a reading has anything to speak: marks alone are silence.
bool hasWords(const QString& reading) {
    return std::any_of(reading.begin(), reading.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The voice's WAV file image of a reading, at the settings' rate, pitch and volume.
bool speakToWav(EspeakSynth& synth, const QString& reading, bool english, const VoiceSettings& voice, QByteArray& wav) {
    std::vector<qint16> pcm;
    const QString markup = english ? englishSpeechMarkup(reading) : speechMarkup(reading);
    if (hasWords(reading) && !synth.synthesize(markup, voice.rate, voice.pitch, pcm))
        return false;
    for (qint16& s : pcm)
        s = static_cast<qint16>(s * voice.volume / VoiceSettings::MaxVolume);
    wav = makeWav(pcm.data(), static_cast<qsizetype>(pcm.size()), synth.sampleRate(), 1);
    return true;
}

int run(const QStringList& args) {
    bool reading = false;
    QString text, file, output, lang = QStringLiteral("ja");
    QString voicePath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zelmora.voice"));
    bool haveText = false, voiceGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        QString* value = a == QLatin1String("--file") ? &file
                         : a == QLatin1String("-o")   ? &output
                         : a == QLatin1String("--voice") ? &voicePath
                         : a == QLatin1String("--lang")  ? &lang
                                                         : nullptr;
        if (value) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("%1 には値を指定します").arg(a));
            *value = args.at(++i);
            voiceGiven = voiceGiven || value == &voicePath;
            continue;
        }
        if (a == QLatin1String("--reading")) {
            reading = true;
            continue;
        }
        // "--" lets a text start with a dash.
        if (a == QLatin1String("--") && i + 1 < args.size())
            ++i;
        else if (a.startsWith(QLatin1Char('-')))
            return usageError(QStringLiteral("不明なオプション %1").arg(a));
        if (haveText)
            return usageError(QStringLiteral("余分な引数 %1").arg(args.at(i)));
        text = args.at(i);
        haveText = true;
    }
    // One source (TEXT or --file) and one output (--reading or -o).
    if (haveText == !file.isEmpty())
        return usageError(QStringLiteral("TEXT か --file のどちらかひとつを指定します"));
    if (reading == !output.isEmpty())
        return usageError(QStringLiteral("--reading か -o のどちらかひとつを指定します"));
    if (lang != QLatin1String("ja") && lang != QLatin1String("en"))
        return usageError(QStringLiteral("--lang は ja か en です（\"%1\" ではなく）").arg(lang));
    const bool english = lang == QLatin1String("en");
    if (voiceGiven) {
        const QString problem = voiceFileProblem(voicePath);
        if (!problem.isEmpty()) {
            err(problem);
            return 1;
        }
    }

    QStringList texts;
    if (haveText) {
        texts << text;
    } else {
        QString error;
        texts = announcementTexts(file, error);
        if (!error.isEmpty()) {
            err(error);
            return 1;
        }
    }
    // English is read as it is written; Japanese through the kana reader.
    QStringList readings;
    if (english) {
        readings = texts;
    } else {
        const auto reader = KanaReader::open(defaultDictionaryDir(), userDictionaryPath());
        if (!reader) {
            err(QStringLiteral("%1: UTF-8 の MeCab IPA 辞書を読み込めません（Debian: mecab-ipadic-utf8）")
                    .arg(defaultDictionaryDir()));
            return 1;
        }
        for (const QString& t : texts)
            readings << reader->read(t);
    }

    if (reading) {
        QString out;
        for (const QString& r : readings)
            out += QString(r).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' ')) +
                   QLatin1Char('\n');
        return print(out) ? 0 : 1;
    }

    const auto synth = EspeakSynth::acquire();
    if (!synth) {
        err(QStringLiteral("espeak-ng と日本語の声を読み込めません（Debian: espeak-ng-data）"));
        return 1;
    }
    const VoiceSettings voice = english ? readEnglishVoiceSettings(voicePath) : readVoiceSettings(voicePath);
    std::vector<std::pair<QString, QByteArray>> files;
    if (haveText) {
        if (!hasWords(readings.first())) {
            err(QStringLiteral("読み上げるものがありません: テキストに読む言葉がありません"));
            return 1;
        }
        files.push_back({output, {}});
    } else {
        if (!QFileInfo(output).isDir()) {
            err(QStringLiteral("%1: そのようなフォルダーはありません").arg(output));
            return 1;
        }
        const QString base = QFileInfo(file).completeBaseName();
        for (qsizetype k = 0; k < readings.size(); ++k) {
            files.push_back({QDir(output).filePath(QStringLiteral("%1-%2.wav").arg(base).arg(k + 1, 3, 10, QLatin1Char('0'))), {}});
            if (!hasWords(readings.at(k)))
                err(QStringLiteral("%1:%2: 読み上げるものがありません。WAV ファイルは無音です").arg(file).arg(k + 1));
        }
    }
    // Everything is spoken before anything is written, so a failure leaves no files.
    for (size_t k = 0; k < files.size(); ++k) {
        if (!speakToWav(*synth, readings.at(static_cast<qsizetype>(k)), english, voice, files[k].second)) {
            err(QStringLiteral("espeak-ng が「%1」を読み上げられませんでした").arg(readings.at(static_cast<qsizetype>(k))));
            return 1;
        }
    }
    const QString failure = writeAllOrNothing(files);
    if (!failure.isEmpty()) {
        err(failure);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A file-size limit then fails the write with EFBIG, which is reported.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelmora-say"));
    const QStringList args = app.arguments().mid(1);
    int rc = ExitDone;
    if (standardOption(args, helpText, rc))
        return rc;
    return run(args);
}
