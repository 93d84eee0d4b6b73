// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-route: dump, build and check route fare data files (.hy3), and make a route
// from a GTFS-JP feed.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "tools/common/toolout.h"
#include "core/farefile.h"
#include "core/paths.h"
#include "core/ticketlayout.h"
#include "tools/common/writefiles.h"
#include "gtfsfeed.h"
#include "gtfsimport.h"
#include "routecsv.h"

namespace {

// Standard output with every write checked, so that a full disk or a size limit is
// reported instead of a success. The first failure's cause is kept for the message.
class Output {
public:
    // Turns the text into UTF-8 and hands it to stdio. A short count means that some bytes were
    // not taken, and errno is read at once because a later call could overwrite it. Output is
    // buffered, so a clean return here does not prove that the bytes arrived; finish settles that.
    void write(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        if (std::fwrite(bytes.constData(), 1, bytes.size(), stdout) != static_cast<size_t>(bytes.size()))
            failed(errno);
    }
    // Flushes; false, with the cause on stderr, when anything did not reach the output.
    bool finish() {
        // Buffered bytes may meet a full disk only when they are pushed out, so the flush has to
        // come before the verdict.
        if (std::fflush(stdout) != 0)
            failed(errno);
        // The stream's error flag stays set after a failed write, so this catches a fault the
        // calls above did not see. A cause recorded earlier is kept, since failed ignores later
        // numbers.
        if (std::ferror(stdout))
            failed(errno);
        if (m_failed)
            err(QStringLiteral("標準出力に書き込めません: %1")
                    .arg(m_errno ? QString::fromLocal8Bit(std::strerror(m_errno)) : QStringLiteral("書き込みの誤り")));
        return !m_failed;
    }

private:
    // Keeps the errno of the first failure and drops later ones. If that number is 0, finish
    // prints a general text instead of a system message.
    void failed(int errnum) {
        if (!m_failed)
            m_errno = errnum;
        m_failed = true;
    }
    bool m_failed = false;
    int m_errno = 0;
};

// The ranges, defaults and exit codes quoted here are also written into the parsing functions
// below, so a change to a limit there needs the same change in this text.
const QString helpText = QStringLiteral(
    "使い方:\n"
    "  zelmora-route dump ROUTE.hy3 [--columns N]\n"
    "      運賃データファイルの路線を UTF-8 の CSV で標準出力に書く\n"
    "  zelmora-route build ROUTE.csv -o ROUTE.hy3\n"
    "      CSV から運賃データファイルを書く（列 name_en があれば経路ファイル\n"
    "      ROUTE.route.toml も）\n"
    "  zelmora-route check ROUTE.hy3 [--section N]\n"
    "      プログラムと同じようにファイルを読み込み、整理券の数と、\n"
    "      それをすべて表示できるレイアウトを示す\n"
    "  zelmora-route import-gtfs FEED --list\n"
    "      GTFS-JP フィードの路線と便の一覧を示す\n"
    "  zelmora-route import-gtfs FEED (--trip TRIP_ID | --route ROUTE_ID [--direction D]\n"
    "                [--service S]) --number N [-o FOLDER] [--missing-fare-zero]\n"
    "      1 便から N.hy3（運賃データ）、Ntp.csv（放送）と N.route.toml（経路：時刻、\n"
    "      読み、英語名）を書く\n"
    "  FEED は GTFS-JP フィードのフォルダーか .zip ファイル\n"
    "\n"
    "オプション:\n"
    "  --columns N          dump が書く運賃の列数（0 から 150、既定は 150）\n"
    "  --section N          check で始める区間（1 から 300、既定は 1）\n"
    "  -o FILE              build が書く運賃データファイル\n"
    "  -o FOLDER            import-gtfs が書くフォルダー（既定は現在のフォルダー）\n"
    "  --trip TRIP_ID       取り込む便（trips.txt の trip_id）\n"
    "  --route ROUTE_ID     取り込む路線（routes.txt の route_id）、その便がひとつに決まるとき\n"
    "  --direction D        direction_id が D の便だけ（--route とともに）\n"
    "  --service S          service_id が S の便だけ（--route とともに）\n"
    "  --number N           系統番号、1 から 5 桁（操作盤で入力する系統）\n"
    "  --missing-fare-zero  運賃のない区間を誤りとせず 0 とし、警告する\n"
    "  --help               この使い方を表示して終わる\n"
    "  --version            版を表示して終わる\n"
    "\n"
    "終了コード:\n"
    "  0  完了\n"
    "  1  失敗（読めない、正しくない、書き込めないファイル）\n"
    "  2  使い方の誤り\n");

// An argument a command does not take: an unknown option or one more than it takes.
int unexpected(const QString& arg) {
    // Only the wording depends on the leading dash. Callers return the result directly as their
    // exit code.
    return usageError(arg.startsWith(QLatin1Char('-')) ? QStringLiteral("不明なオプション %1").arg(arg)
                                                       : QStringLiteral("余分な引数 %1").arg(arg));
}

// Why the bytes at a file's start cannot be a fare data file, or empty when they can. A fare
// file starts with its stop count, 0 to 301 as a little-endian 16-bit number, so its second
// byte is 0 or 1: a text file (a CSV route given for its .hy3) or a picture never passes.
QString notFareFile(const QByteArray& start) {
    // Too short to hold a count. It is passed on so that the loader can give its own reason.
    if (start.size() < 2)
        return {};
    // Example: a CSV that starts with "st" has the bytes 73 74 hex, read as 0x7473 = 29811 and
    // refused as more than 301. A UTF-8 byte order mark, EF BB, reads as -17425 and is refused as
    // negative.
    const qint16 count = qFromLittleEndian<qint16>(start.constData());
    if (count >= 0 && count <= FareRowCount)
        return {};
    QString text = QStringLiteral("運賃データファイルではありません: 先頭の停留所数 %1 は正しくありません（0 から %2 のはずです）")
                       .arg(count)
                       .arg(FareRowCount);
    // Text without NUL bytes in UTF-8 is most likely the CSV form of a route.
    const QByteArray head = start.left(4096);
    // The decoder keeps state, so a character cut in two by the 4096-byte limit counts as
    // unfinished, not as an error.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion to QString is what runs the decoder, so it has to stand before hasError in
    // this condition.
    if (!head.contains('\0') && !QString(utf8(head)).isNull() && !utf8.hasError())
        text += QStringLiteral("\nテキストのファイルです。CSV の路線からは zelmora-route build で運賃データファイルを作ります");
    return text;
}

// The start of the file at path, for notFareFile; empty when it does not open (the loader
// then says why).
QByteArray fileStart(const QString& path) {
    QFile f(path);
    // An empty result makes notFareFile return no objection, so check goes on to the loader and
    // its message.
    return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
}

// Prints the reason itself when the file does not open, so callers just return 1.
bool readFile(const QString& path, QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    data = f.readAll();
    return true;
}

// The route file beside a fare file: N.route.toml for N.hy3.
QString routeFilePath(const QString& fareFile) {
    // The suffix is matched in either case and replaced: 12.HY3 gives 12.route.toml. Other names
    // are extended instead: 12.dat gives 12.dat.route.toml.
    if (fareFile.endsWith(QLatin1String(".hy3"), Qt::CaseInsensitive))
        return fareFile.chopped(4) + QStringLiteral(".route.toml");
    return fareFile + QStringLiteral(".route.toml");
}

// Reads the number after the option at args[i]. On success i is moved onto that number, so the
// caller's loop steps past it; on failure i and the message still refer to the option. A missing
// number, text that is no integer and a value outside lo..hi all end in the same message, and
// value may then have been overwritten.
bool intOption(const QStringList& args, int& i, int lo, int hi, int& value) {
    bool ok = false;
    if (i + 1 < args.size())
        value = args.at(i + 1).toInt(&ok);
    if (!ok || value < lo || value > hi) {
        err(QStringLiteral("%1 には %2 から %3 の数を指定します").arg(args.at(i)).arg(lo).arg(hi));
        return false;
    }
    ++i;
    return true;
}

// Reads the whole file into memory, checks it in three stages (first bytes, fare loader, names
// that CSV can hold) and writes only after all of them pass, so a refused file leaves standard
// output empty.
int dump(const QStringList& args, Output& out) {
    QString path;
    int columns = FareValueColumns;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--columns")) {
            // intOption has already printed the message, so only the usage code is returned.
            if (!intOption(args, i, 0, FareValueColumns, columns))
                return 2;
        } else if (path.isEmpty() && !args.at(i).startsWith(QLatin1Char('-'))) {
            path = args.at(i);
        } else {
            return unexpected(args.at(i));
        }
    }
    if (path.isEmpty())
        return usageError(QStringLiteral("dump には ROUTE.hy3 を指定します"));
    QByteArray data;
    if (!readFile(path, data))
        return 1;
    // Runs before the loader so that a text file gets the hint about build instead of a loader
    // message.
    const QString notFare = notFareFile(data);
    if (!notFare.isEmpty()) {
        err(QStringLiteral("%1: %2").arg(path, notFare));
        return 1;
    }
    // The buffer reads from data through a pointer, so data must stay alive and unchanged until
    // readFareStream returns.
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    std::vector<FareRow> rows;
    // Section 0 accepts every route of at least one stop.
    const FareLoadResult r = readFareStream(buf, 0, rows);
    if (!r.ok()) {
        err(QStringLiteral("%1: %2").arg(path, r.message));
        return 1;
    }
    // Has to precede routeToCsv, which writes names as they are and does no check for NUL
    // characters.
    const QString problem = routeCsvProblem(rows);
    if (!problem.isEmpty()) {
        err(QStringLiteral("%1: %2").arg(path, problem));
        return 1;
    }
    out.write(routeToCsv(rows, columns));
    return 0;
}

// Converts in memory first and touches the output paths only after the whole CSV has been
// accepted. Messages go through err, so this command needs no Output.
int build(const QStringList& args) {
    QString input, output;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-o") && i + 1 < args.size())
            output = args.at(++i);
        else if (input.isEmpty() && !args.at(i).startsWith(QLatin1Char('-')))
            input = args.at(i);
        else
            return unexpected(args.at(i));
    }
    if (input.isEmpty() || output.isEmpty())
        return usageError(QStringLiteral("build には ROUTE.csv と -o ROUTE.hy3 を指定します"));
    QByteArray csv;
    if (!readFile(input, csv))
        return 1;
    const RouteBuild b = buildRouteFromCsv(csv);
    if (!b.ok()) {
        // The column is added only for faults that have one: ROUTE.csv:12:5: for a quoting fault,
        // ROUTE.csv:12: for a fault of the whole line.
        const QString column = b.errorColumn > 0 ? QStringLiteral(":%1").arg(b.errorColumn) : QString();
        err(QStringLiteral("%1:%2%3: %4").arg(input).arg(b.errorLine).arg(column, b.error));
        return 1;
    }
    // Warnings do not change the exit code, and they are printed before the write, so they appear
    // even when the write then fails.
    for (const RouteWarning& w : b.warnings)
        err(QStringLiteral("%1:%2: 警告: %3").arg(input).arg(w.line).arg(w.text));
    // The fare file is always in the list. The route file joins it only when the CSV had a name_en
    // column; without one, a route file already beside the output is not touched here.
    std::vector<std::pair<QString, QByteArray>> files{{output, b.file}};
    if (!b.routeFile.isEmpty())
        files.push_back({routeFilePath(output), b.routeFile});
    const QString failure = writeAllOrNothing(files);
    if (!failure.isEmpty()) {
        err(failure);
        return 1;
    }
    return 0;
}

// Loads through loadFareFileAt, which starts at a section, whereas dump reads rows with
// readFareStream. It then reports from the loaded table how many tickets the route uses and which
// layouts show them all.
int check(const QStringList& args, Output& out) {
    QString path;
    int section = 1;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--section")) {
            if (!intOption(args, i, 1, 300, section))
                return 2;
        } else if (path.isEmpty() && !args.at(i).startsWith(QLatin1Char('-'))) {
            path = args.at(i);
        } else {
            return unexpected(args.at(i));
        }
    }
    if (path.isEmpty())
        return usageError(QStringLiteral("check には ROUTE.hy3 を指定します"));
    // A count the loader would take for a section past the route's end (any negative one)
    // or for too many stops is a file of another kind.
    const QString notFare = notFareFile(fileStart(path));
    if (!notFare.isEmpty()) {
        err(QStringLiteral("%1: %2").arg(path, notFare));
        return 1;
    }
    DataIo io;
    // Fills io.table and io.route, which the report below reads, so nothing may be taken from io
    // before ok has been tested.
    const FareLoadResult r = loadFareFileAt(io, path, section);
    if (!r.ok()) {
        err(QStringLiteral("%1: %2").arg(path, r.message));
        return 1;
    }
    QString name = io.table.stopName(io.route.DataIndex + 1);
    // Shows a NUL character as the two visible characters \0, so that no NUL byte goes to standard
    // output.
    name.replace(QChar(0), QLatin1String("\\0"));
    out.write(QStringLiteral("OK: 停留所 %1、区間 %2 から（%3）\n")
                  .arg(io.route.DataCount)
                  .arg(section)
                  .arg(name));
    // The layouts by caption and by the name zelmora-settings takes for tickets.layout.
    const int tickets = routeTicketCount(io.table, io.route.DataCount);
    QStringList layouts;
    for (const TicketLayout layout : layoutsShowingAll(tickets))
        layouts << QStringLiteral("%1 (%2)").arg(ticketLayoutCaption(layout), ticketLayoutName(layout));
    out.write(QStringLiteral("整理券 %1 枚: すべてを表示するレイアウトは %2\n")
                  .arg(tickets)
                  .arg(layouts.join(QStringLiteral("、"))));
    return 0;
}

// Handles both the listing and the import. Arguments are collected first, then combinations are
// checked, then the feed is read; --list ends there, and the import goes on to check the number
// and folder, convert the trip and write its files.
int importGtfs(const QStringList& args, Output& out) {
    QString feedPath, number, folder = QStringLiteral(".");
    GtfsChoice choice;
    bool list = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Takes the next argument as the value and moves i onto it, since i is captured by
        // reference. An empty value is refused because the checks below take an empty string to
        // mean that the option was not given. A value may start with a dash, so such an ID can be
        // passed.
        const auto value = [&](QString& target) {
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
                return false;
            target = args.at(++i);
            return true;
        };
        bool ok = true;
        if (a == QLatin1String("--list"))
            list = true;
        else if (a == QLatin1String("--trip"))
            ok = value(choice.tripId);
        else if (a == QLatin1String("--route"))
            ok = value(choice.routeId);
        else if (a == QLatin1String("--direction"))
            ok = value(choice.direction);
        else if (a == QLatin1String("--service"))
            ok = value(choice.service);
        else if (a == QLatin1String("--number"))
            ok = value(number);
        else if (a == QLatin1String("-o"))
            ok = value(folder);
        else if (a == QLatin1String("--missing-fare-zero"))
            choice.missingFareZero = true;
        else if (feedPath.isEmpty() && !a.startsWith(QLatin1Char('-')))
            feedPath = a;
        else
            return unexpected(a);
        if (!ok) {
            err(QStringLiteral("%1 には値を指定します").arg(a));
            return 2;
        }
    }
    // Counts the ways of choosing, and exactly one is required: --list with --trip gives 2, a feed
    // alone gives 0, and both are usage errors.
    const int ways = int(list) + int(!choice.tripId.isEmpty()) + int(!choice.routeId.isEmpty());
    if (feedPath.isEmpty() || ways != 1) {
        return usageError(QStringLiteral("import-gtfs にはフィードと、--list、--trip、--route のどれかひとつを指定します"));
    }
    // Also refuses these filters with --list or --trip, because routeId is empty in both cases.
    if ((!choice.direction.isEmpty() || !choice.service.isEmpty()) && choice.routeId.isEmpty()) {
        err(QStringLiteral("--direction と --service は --route の便から選ぶものです"));
        return 2;
    }
    const FeedFiles feed = readFeed(feedPath, gtfsFileNames());
    if (!feed.ok()) {
        err(feed.error);
        return 1;
    }
    if (list) {
        QString error;
        // Text is passed on as the listing produces it, so part of it may already be written when
        // an error ends the listing. Write faults are collected in out and reported by finish.
        if (!listGtfsFeed(feed, [&](const QString& text) { out.write(text); }, error)) {
            err(error);
            return 1;
        }
        return 0;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    // Also catches a missing --number, because the empty string does not match. The test stands
    // after the listing, which needs no number.
    if (!digits.match(number).hasMatch()) {
        err(QStringLiteral("--number には系統番号を 1 から 5 桁で指定します（操作盤で入力する系統）"));
        return 2;
    }
    // The folder has to exist already; it is not created here. Testing it before the import avoids
    // converting a trip that has nowhere to go.
    if (!QFileInfo(folder).isDir()) {
        err(QStringLiteral("%1: そのようなフォルダーはありません").arg(folder));
        return 1;
    }
    const GtfsImport im = importGtfsTrip(feed, choice);
    // Printed before the result is tested, so warnings that led up to a failure are shown as well.
    for (const QString& w : im.warnings)
        err(QStringLiteral("警告: %1").arg(w));
    if (!im.ok()) {
        err(im.error);
        return 1;
    }
    // All three file names are built from this one text, so they stay together as a set.
    const QString route = routeNumberText(number);
    const QDir dir(folder);
    const QString fareName = route + QStringLiteral(".hy3"), tapeName = route + QStringLiteral("tp.csv"),
                  routeName = route + QStringLiteral(".route.toml");
    // The three files go to a single call, not one after another, so that one failure message
    // covers the whole set.
    const QString failure = writeAllOrNothing({{dir.filePath(fareName), im.fareFile},
                                               {dir.filePath(tapeName), im.announcementFile},
                                               {dir.filePath(routeName), im.routeFile}});
    if (!failure.isEmpty()) {
        err(failure);
        return 1;
    }
    out.write(QStringLiteral("%1, %2, %3: %4\n").arg(fareName, tapeName, routeName, im.summary));
    return 0;
}

// Picks the command from the first argument and passes on the rest, so index 0 in each command is
// its own first argument. The returned number becomes the exit code unless the final flush fails.
int run(const QStringList& args, Output& out) {
    if (args.isEmpty())
        return usageError(QStringLiteral("コマンド（dump、build、check、import-gtfs）がありません"));
    const QString command = args.first();
    if (command == QLatin1String("dump"))
        return dump(args.mid(1), out);
    if (command == QLatin1String("build"))
        return build(args.mid(1));
    if (command == QLatin1String("check"))
        return check(args.mid(1), out);
    if (command == QLatin1String("import-gtfs"))
        return importGtfs(args.mid(1), out);
    return usageError(QStringLiteral("不明なコマンド %1").arg(command));
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A file-size limit then fails the write with EFBIG, which is reported, instead of
    // ending the process by a signal with no word of the cause.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelmora-route"));
    // Drops the program name, so that run finds the command in first place.
    const QStringList args = app.arguments().mid(1);
    int rc = ExitDone;
    // Ends here when standardOption has dealt with the arguments, with the exit code it left in
    // rc; no Output is involved on this path.
    if (standardOption(args, helpText, rc))
        return rc;
    Output out;
    rc = run(args, out);
    // finish runs whatever rc is. If output was lost, a 0 becomes 1, while a usage error keeps its
    // 2.
    return out.finish() ? rc : std::max(rc, 1);
}
