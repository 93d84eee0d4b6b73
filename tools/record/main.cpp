// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-record: a run of a route recorded as a video file, the fare panel (and the control
// panel) as the program draws them, with its announcements and cue sounds, faster than
// real time and without a display or a sound card.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>

#include "core/settingsfile.h"
#include "record/encoder.h"
#include "record/recorder.h"
#include "tools/common/toolout.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Turns the command line into a RecordOptions, passes it to recordRun() and turns the result into
// messages and an exit code. main() first sets the environment and the message handler, which has
// to happen before QApplication exists, lets standardOption() answer, and then calls run(). run()
// checks the options' syntax before it looks at folders and files, and records last. Progress
// comes back through a callback, either as a redrawn bar on stderr or as plain lines on stdout.
// This flag is the one piece of shared state: the signal handler sets it and recordRun() gets its
// address.
std::atomic<bool> g_interrupted{false};

// Only stores to the atomic, because little else is allowed inside a signal handler. Further
// signals during the recording just set the flag again.
extern "C" void onInterrupt(int) { g_interrupted = true; }

// The offscreen platform's remarks on what it cannot do (raise a window, a window mask)
// say nothing about the recording; warnings stay off the terminal, errors are shown.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Debug, info and warning messages are dropped. After a fatal message Qt aborts the process
    // once this handler returns.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        err(text);
}

// The shell convention of 128 plus the signal number, 2 for SIGINT. A run stopped by SIGTERM ends
// with the same code.
constexpr int ExitInterrupted = 130;

// Asks for each encoder name whether it is available and marks the ones that are not, so the help
// shows which formats can work on this machine. Both arguments go into one arg() call, so a
// percent sign in a name is not taken for a marker.
QString encoderLine(VideoFormat f, const QString& label) {
    QStringList names;
    for (const QString& n : VideoEncoder::encoderNames(f))
        names << (VideoEncoder::hasEncoder(n) ? n : n + QStringLiteral("（このFFmpegにはありません）"));
    return QStringLiteral("  %1  %2\n").arg(label, names.join(QStringLiteral(" + ")));
}

// The text is built at run time because the encoder lines depend on the FFmpeg in use. The label
// "mp4 " is padded to the width of "webm" to keep the columns aligned.
QString helpText() {
    return QStringLiteral(
               "使い方:\n"
               "  zelmora-record --route N [--section S] -o OUT.webm [オプション]\n"
               "      系統 N の運行を、運賃表示器の画面と放送・効果音ごと\n"
               "      動画ファイルに録画する。画面は表示器そのものの描画、\n"
               "      時間は録画用の時計で進むので、実時間より速く終わる。\n"
               "      画面もサウンドカードも要らない。\n"
               "\n"
               "オプション:\n"
               "  --route N         系統（数字 5 桁まで）\n"
               "  --section S       区間（数字 3 桁まで、既定 1）\n"
               "  -o FILE           書き出す動画ファイル。完成してから置き換える\n"
               "  --data DIR        運賃データ（N.hy3）、放送用データ（Ntp.csv）、\n"
               "                    時刻表（N.route.toml）のフォルダー。\n"
               "                    既定は設定ファイルのフォルダー\n"
               "  --settings FILE   見た目の設定（.in4）。既定はプログラムと同じ zelmora.in4\n"
               "  --scale X         表示器の倍率 1、1.5、2、3（既定 1）\n"
               "  --fps N           毎秒のコマ数 25、30、50、60（既定 25）\n"
               "  --console         集中操作盤を表示器の右に並べる\n"
               "  --from R          録画する最初の行（既定は区間の行）\n"
               "  --to R            録画する最後の行（既定は最後の行）\n"
               "  --interval S      時刻表がないときの停留所の間の秒数（既定 10）\n"
               "  --speed N         時刻表を N 倍に縮める（既定 1）\n"
               "  --no-audio        音声を入れない\n"
               "  --format F        webm か mp4。既定はファイル名から\n"
               "  --progress-lines  進み具合を標準出力に 1 行ずつ書く（プログラムから使うとき）\n"
               "  --help            この使い方を表示して終わる\n"
               "  --version         版を表示して終わる\n"
               "\n"
               "符号化器:\n") +
           encoderLine(VideoFormat::WebM, QStringLiteral("webm")) + encoderLine(VideoFormat::Mp4, QStringLiteral("mp4 ")) +
           QStringLiteral(
               "\n"
               "Ctrl+C で止めると、それまでの分を完全な動画として\n"
               "書いて終わる。\n"
               "変わらないコマは描き直さず前のコマを繰り返す\n"
               "（ZELMORA_RECORD_DRAW_ALL=1 で毎コマ描く）。\n"
               "\n"
               "終了コード:\n"
               "  0    完了\n"
               "  1    失敗（系統やファイルが読めない、書き込めない）。\n"
               "       動画ファイルは作らない\n"
               "  2    使い方の誤り\n"
               "  130  中断。それまでの分を書いた\n");
}

bool stderrIsTerminal() {
#ifdef Q_OS_UNIX
    return isatty(STDERR_FILENO) == 1;
#else
    return true;
#endif
}

void showProgress(const RecordProgress& p) {
    // An expected length of zero or less gives 0 instead of a division by zero, and a run longer
    // than expected stays at 1, so neither part of the bar gets a negative length. With 7500 of
    // 30000 ms the share is 0.25: 7 of the 30 places are filled and 25% is shown.
    const double share = p.expectedMs > 0 ? std::min(1.0, double(p.recordedMs) / p.expectedMs) : 0;
    constexpr int width = 30;
    const int filled = static_cast<int>(share * width);
    const QString bar = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'));
    // The leading carriage return makes each call overwrite the bar before it. No newline is
    // written here; run() adds one when the recording is over.
    const QString line = QStringLiteral("\r[%1] %2%  %3/%4 行  %5 秒  実時間の %6 倍 ")
                             .arg(bar)
                             .arg(qRound(share * 100), 3)
                             .arg(p.rowsDone)
                             .arg(p.rows)
                             .arg(p.recordedMs / 1000)
                             .arg(p.realTime, 0, 'f', 1);
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// For a program that runs the recorder: "progress RECORDED_MS EXPECTED_MS ROWS_DONE ROWS REALTIME".
void printProgressLine(const RecordProgress& p) {
    std::printf("progress %lld %lld %d %d %.1f\n", static_cast<long long>(p.recordedMs), static_cast<long long>(p.expectedMs),
                p.rowsDone, p.rows, p.realTime);
    // Stdout into a pipe is normally buffered in blocks, so without the flush the reading program
    // would get its progress late and in bursts.
    std::fflush(stdout);
}

// Accepts 1 to `most` ASCII digits; an empty text, a sign, a blank or a full-width digit fails.
// The length limit also keeps a later toInt() from overflowing.
bool digits(const QString& s, int most) {
    if (s.isEmpty() || s.size() > most)
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

int run(const QStringList& args) {
    RecordOptions o;
    QString format, scale = QStringLiteral("1"), fps = QStringLiteral("25"), from, to, interval, speed, settings;
    bool settingsGiven = false, progressLines = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Points at the variable that receives the option's value, or is null for switches and
        // unknown arguments. If an option is repeated, the last value wins.
        QString* value = a == QLatin1String("--route")      ? &o.route
                         : a == QLatin1String("--section")  ? &o.section
                         : a == QLatin1String("-o")         ? &o.output
                         : a == QLatin1String("--data")     ? &o.dataDir
                         : a == QLatin1String("--settings") ? &settings
                         : a == QLatin1String("--scale")    ? &scale
                         : a == QLatin1String("--fps")      ? &fps
                         : a == QLatin1String("--from")     ? &from
                         : a == QLatin1String("--to")       ? &to
                         : a == QLatin1String("--interval") ? &interval
                         : a == QLatin1String("--speed")    ? &speed
                         : a == QLatin1String("--format")   ? &format
                                                            : nullptr;
        if (value) {
            // The next argument is taken as it stands, even when it starts with a dash: "-o
            // --console" names the output "--console".
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("%1 には値を指定します").arg(a));
            *value = args.at(++i);
            // Remembered separately from the text, so that an empty --settings value still counts
            // as given and fails the file check below instead of falling back to the default file.
            settingsGiven = settingsGiven || value == &settings;
        } else if (a == QLatin1String("--console")) {
            o.console = true;
        } else if (a == QLatin1String("--no-audio")) {
            o.audio = false;
        } else if (a == QLatin1String("--progress-lines")) {
            progressLines = true;
        } else if (a.startsWith(QLatin1Char('-'))) {
            return usageError(QStringLiteral("不明なオプション %1").arg(a));
        } else {
            return usageError(QStringLiteral("余分な引数 %1").arg(a));
        }
    }
    if (!digits(o.route, 5))
        return usageError(o.route.isEmpty() ? QStringLiteral("--route で系統を指定します")
                                            : QStringLiteral("--route %1: 系統は数字 5 桁までです").arg(o.route));
    if (!digits(o.section, 3))
        return usageError(QStringLiteral("--section %1: 区間は数字 3 桁までです").arg(o.section));
    if (o.output.isEmpty())
        return usageError(QStringLiteral("-o で出力ファイルを指定します"));
    static const QStringList scales{QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("3")};
    // Compared as text, so only these exact spellings pass: "1.5" is accepted, "2.0" is not.
    if (!scales.contains(scale))
        return usageError(QStringLiteral("--scale %1: 倍率は 1、1.5、2、3 のどれかです").arg(scale));
    o.scale = scale.toDouble();
    static const QStringList rates{QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("60")};
    if (!rates.contains(fps))
        return usageError(QStringLiteral("--fps %1: コマ数は 25、30、50、60 のどれかです").arg(fps));
    o.fps = fps.toInt();
    bool ok = true;
    // digits() runs first, so toInt() sees at most three digits. The assignment inside the
    // condition stores the row: "007" gives 7, while "0" is refused. Without the option, fromRow
    // keeps its initial value.
    if (!from.isEmpty() && (!digits(from, 3) || (o.fromRow = from.toInt()) < 1))
        return usageError(QStringLiteral("--from %1: 行は 1 から 301 までの数です").arg(from));
    if (!to.isEmpty() && (!digits(to, 3) || (o.toRow = to.toInt()) < 1))
        return usageError(QStringLiteral("--to %1: 行は 1 から 301 までの数です").arg(to));
    if (!interval.isEmpty()) {
        const double s = interval.toDouble(&ok);
        if (!ok || !std::isfinite(s) || s < 1 || s > 3600)
            return usageError(QStringLiteral("--interval %1: 秒数は 1 から 3600 までです").arg(interval));
        // Seconds become whole milliseconds: 2.5 gives 2500.
        o.intervalMs = std::llround(s * 1000);
    }
    if (!speed.isEmpty()) {
        o.speed = speed.toDouble(&ok);
        if (!ok || !std::isfinite(o.speed) || o.speed < 0.1 || o.speed > 1000)
            return usageError(QStringLiteral("--speed %1: 倍率は 0.1 から 1000 までです").arg(speed));
    }
    // An explicit --format wins over the file name. Otherwise the part after the last dot decides,
    // in any case of letters: "run.MP4" gives mp4.
    if (format.isEmpty()) {
        const QString suffix = QFileInfo(o.output).suffix().toLower();
        format = suffix == QLatin1String("mp4") || suffix == QLatin1String("m4v") ? QStringLiteral("mp4")
                 : suffix == QLatin1String("webm")                                ? QStringLiteral("webm")
                                                                                  : QString();
        if (format.isEmpty())
            return usageError(QStringLiteral("%1: 形式が分かりません。名前を .webm か .mp4 で終えるか --format で指定します").arg(o.output));
    }
    if (format == QLatin1String("webm"))
        o.format = VideoFormat::WebM;
    else if (format == QLatin1String("mp4"))
        o.format = VideoFormat::Mp4;
    else
        return usageError(QStringLiteral("--format %1: 形式は webm か mp4 です").arg(format));

    // From here on the command line is well formed, and failures concern files and folders, so
    // they return ExitFailed instead of a usage error.
    if (!o.dataDir.isEmpty() && !QFileInfo(o.dataDir).isDir()) {
        err(QStringLiteral("%1: フォルダーがありません").arg(o.dataDir));
        return ExitFailed;
    }
    if (settingsGiven) {
        const QFileInfo info(settings);
        if (!info.isFile() || !info.isReadable()) {
            err(QStringLiteral("%1: 設定ファイルを開けません").arg(settings));
            return ExitFailed;
        }
        // A settings file named by the user must be readable, but the default one is optional: if
        // it does not exist, settingsPath is left as it was.
        o.settingsPath = settings;
    } else if (const QString own = QDir(settingsFolder()).filePath(QStringLiteral("zelmora.in4")); QFileInfo(own).isFile()) {
        o.settingsPath = own;
    }
    // The voice file is looked for beside the settings file in use: with --settings /a/b/x.in4 the
    // path is /a/b/zelmora.voice. Whether it exists is not checked here.
    o.voicePath = QDir(o.settingsPath.isEmpty() ? settingsFolder() : QFileInfo(o.settingsPath).absolutePath())
                      .filePath(QStringLiteral("zelmora.voice"));
    // Asked before recording starts, so a problem with the output path costs no recording time.
    if (const QString p = outputProblem(o.output); !p.isEmpty()) {
        err(p);
        return ExitFailed;
    }

    // The one speed mechanism, off: every frame drawn and coded afresh.
    const QByteArray drawAll = qgetenv("ZELMORA_RECORD_DRAW_ALL");
    // Unset, empty and exactly "0" keep the reuse of frames; any other value, even "false", turns
    // it off.
    o.reuseFrames = drawAll.isEmpty() || drawAll == "0";
    // Installed only now: until this point a signal ends the program in the default way, with no
    // recording begun.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    const bool terminal = stderrIsTerminal() && !progressLines;
    // Stays empty when no progress lines are asked for and stderr is no terminal, so recordRun()
    // has to cope with an empty function.
    std::function<void(const RecordProgress&)> progress;
    if (progressLines)
        progress = printProgressLine;
    else if (terminal)
        progress = showProgress;
    const RecordResult r = recordRun(o, progress, &g_interrupted);
    // Ends the bar's line, so that the messages below do not continue on it.
    if (terminal)
        std::fputc('\n', stderr);
    if (!r.note.isEmpty())
        err(r.note);
    if (!r.ok()) {
        err(r.error);
        // An interrupted run that also reports an error still exits with 130, so that code alone
        // does not prove a video was written.
        return r.interrupted ? ExitInterrupted : ExitFailed;
    }
    const QString what = QStringLiteral("%1: %2 秒（%3 から %4 行）、%5×%6、%7 秒で書きました")
                             .arg(r.path)
                             .arg(r.durationMs / 1000.0, 0, 'f', 1)
                             .arg(r.firstRow)
                             .arg(r.rowsShown.empty() ? r.firstRow : r.rowsShown.back().row)
                             .arg(r.frameSize.width())
                             .arg(r.frameSize.height())
                             .arg(r.seconds, 0, 'f', 1);
    // Interrupted without an error: the summary describes the shortened video, and only the prefix
    // and the exit code differ from a full run.
    if (r.interrupted) {
        err(QStringLiteral("中断しました。") + what);
        return ExitInterrupted;
    }
    err(what);
    return ExitDone;
}

}  // namespace

// The order matters: Qt reads QT_QPA_PLATFORM while QApplication is constructed, so the variable
// has to be set before that.
int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A file-size limit then fails the write with EFBIG, which is reported.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Drawn offscreen, on a screen large enough for every zoom and the console beside it;
    // sounds are mixed, never played.
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/zelmora-record-XXXXXX.json"));
    if (screens.open()) {
        screens.write(R"({"screens": [{"name": "record", "x": 0, "y": 0, "width": 8000, "height": 6000, "logicalDpi": 96, "dpr": 1}]})");
        // The platform plugin opens the file by name, so the buffered text must be on disk first.
        // The temporary file is declared before app and so is removed only after app is gone.
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    } else {
        // Without the temporary file the program still runs, on the offscreen platform's default
        // screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("SDL_AUDIODRIVER", "dummy");
    // Installed before QApplication, so that messages from its start-up are filtered too.
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelmora-record"));
    // Taken from app and not from argv because QApplication removes the options it handles itself,
    // such as -platform. mid(1) drops the program name.
    const QStringList args = app.arguments().mid(1);
    int rc = ExitDone;
    // helpText() is evaluated on every start, not just for --help, so the encoder queries run each
    // time.
    if (standardOption(args, helpText(), rc))
        return rc;
    return run(args);
}
