// zelmora-say: what the announcement voice says, as katakana text or as WAV files, with the
// program's own reader (MeCab, the user dictionary, numbers, ruby) and voice (espeak-ng).
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

int usage() {
    err(QStringLiteral("usage:\n"
                       "  zelmora-say --reading TEXT              print the katakana reading the voice speaks\n"
                       "  zelmora-say --reading --file Ntp.csv    the reading of each announcement, one a line\n"
                       "  zelmora-say TEXT -o OUT.wav             speak TEXT into a WAV file\n"
                       "  zelmora-say --file Ntp.csv -o FOLDER    one WAV per announcement (Ntp-001.wav, ...)\n"
                       "options:\n"
                       "  --voice FILE   voice settings (rate, pitch, volume); by default the program's,\n"
                       "                 zelmora.voice next to it"));
    return 2;
}

// Prints text on standard output; false, with the cause, when it did not all get there.
bool print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const bool wrote = std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == static_cast<size_t>(bytes.size());
    if (!wrote || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        err(QStringLiteral("cannot write to standard output: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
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
bool speakToWav(EspeakSynth& synth, const QString& reading, const VoiceSettings& voice, QByteArray& wav) {
    std::vector<qint16> pcm;
    if (hasWords(reading) && !synth.synthesize(speechMarkup(reading), voice.rate, voice.pitch, pcm))
        return false;
    for (qint16& s : pcm)
        s = static_cast<qint16>(s * voice.volume / VoiceSettings::MaxVolume);
    wav = makeWav(pcm.data(), static_cast<qsizetype>(pcm.size()), synth.sampleRate(), 1);
    return true;
}

int run(const QStringList& args) {
    bool reading = false;
    QString text, file, output;
    QString voicePath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zelmora.voice"));
    bool haveText = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        QString* value = a == QLatin1String("--file") ? &file
                         : a == QLatin1String("-o")   ? &output
                         : a == QLatin1String("--voice") ? &voicePath
                                                         : nullptr;
        if (value) {
            if (i + 1 >= args.size())
                return usage();
            *value = args.at(++i);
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
            return usage();
        if (haveText)
            return usage();
        text = args.at(i);
        haveText = true;
    }
    // One source (TEXT or --file) and one output (--reading or -o).
    if (haveText == !file.isEmpty() || reading == !output.isEmpty())
        return usage();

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
    const auto reader = KanaReader::open(defaultDictionaryDir(), userDictionaryPath());
    if (!reader) {
        err(QStringLiteral("%1: the MeCab IPA dictionary in UTF-8 does not load (Debian: mecab-ipadic-utf8)")
                .arg(defaultDictionaryDir()));
        return 1;
    }
    QStringList readings;
    for (const QString& t : texts)
        readings << reader->read(t);

    if (reading) {
        QString out;
        for (const QString& r : readings)
            out += QString(r).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' ')) +
                   QLatin1Char('\n');
        return print(out) ? 0 : 1;
    }

    const auto synth = EspeakSynth::acquire();
    if (!synth) {
        err(QStringLiteral("espeak-ng with its Japanese voice does not load (Debian: espeak-ng-data)"));
        return 1;
    }
    const VoiceSettings voice = readVoiceSettings(voicePath);
    std::vector<std::pair<QString, QByteArray>> files;
    if (haveText) {
        if (!hasWords(readings.first())) {
            err(QStringLiteral("nothing to say: the text has no words to speak"));
            return 1;
        }
        files.push_back({output, {}});
    } else {
        if (!QFileInfo(output).isDir()) {
            err(QStringLiteral("%1: no such folder").arg(output));
            return 1;
        }
        const QString base = QFileInfo(file).completeBaseName();
        for (qsizetype k = 0; k < readings.size(); ++k) {
            files.push_back({QDir(output).filePath(QStringLiteral("%1-%2.wav").arg(base).arg(k + 1, 3, 10, QLatin1Char('0'))), {}});
            if (!hasWords(readings.at(k)))
                err(QStringLiteral("%1:%2: nothing to say; the WAV file is silent").arg(file).arg(k + 1));
        }
    }
    // Everything is spoken before anything is written, so a failure leaves no files.
    for (size_t k = 0; k < files.size(); ++k) {
        if (!speakToWav(*synth, readings.at(static_cast<qsizetype>(k)), voice, files[k].second)) {
            err(QStringLiteral("espeak-ng could not speak \"%1\"").arg(readings.at(static_cast<qsizetype>(k))));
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
    return run(app.arguments().mid(1));
}
