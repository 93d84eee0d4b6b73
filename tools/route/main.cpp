// zelmora-route: dump, build and check route fare data files (.hy3), and make a route
// from a GTFS-JP feed.
#include <QBuffer>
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
    void write(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        if (std::fwrite(bytes.constData(), 1, bytes.size(), stdout) != static_cast<size_t>(bytes.size()))
            failed(errno);
    }
    // Flushes; false, with the cause on stderr, when anything did not reach the output.
    bool finish() {
        if (std::fflush(stdout) != 0)
            failed(errno);
        if (std::ferror(stdout))
            failed(errno);
        if (m_failed)
            err(QStringLiteral("cannot write to standard output: %1")
                    .arg(m_errno ? QString::fromLocal8Bit(std::strerror(m_errno)) : QStringLiteral("write error")));
        return !m_failed;
    }

private:
    void failed(int errnum) {
        if (!m_failed)
            m_errno = errnum;
        m_failed = true;
    }
    bool m_failed = false;
    int m_errno = 0;
};

int usage() {
    err(QStringLiteral("usage:\n"
                       "  zelmora-route dump ROUTE.hy3 [--columns N]   print the route as UTF-8 CSV\n"
                       "  zelmora-route build ROUTE.csv -o ROUTE.hy3   write a fare data file from CSV\n"
                       "  zelmora-route check ROUTE.hy3 [--section N]  load the file as the program does; tell its\n"
                       "                                               tickets and the layouts that show them all\n"
                       "  zelmora-route import-gtfs FEED --list         list a GTFS-JP feed's routes and trips\n"
                       "  zelmora-route import-gtfs FEED (--trip TRIP_ID | --route ROUTE_ID [--direction D] [--service S])\n"
                       "                --number N [-o FOLDER] [--missing-fare-zero]\n"
                       "                                               write N.hy3 and Ntp.csv for one trip\n"
                       "  (FEED is a folder or a .zip archive)"));
    return 2;
}

bool readFile(const QString& path, QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    data = f.readAll();
    return true;
}

bool intOption(const QStringList& args, int& i, int lo, int hi, int& value) {
    bool ok = false;
    if (i + 1 < args.size())
        value = args.at(i + 1).toInt(&ok);
    if (!ok || value < lo || value > hi) {
        err(QStringLiteral("%1 needs a number from %2 to %3").arg(args.at(i)).arg(lo).arg(hi));
        return false;
    }
    ++i;
    return true;
}

int dump(const QStringList& args, Output& out) {
    QString path;
    int columns = FareValueColumns;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--columns")) {
            if (!intOption(args, i, 0, FareValueColumns, columns))
                return 2;
        } else if (path.isEmpty()) {
            path = args.at(i);
        } else {
            return usage();
        }
    }
    if (path.isEmpty())
        return usage();
    QByteArray data;
    if (!readFile(path, data))
        return 1;
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    std::vector<FareRow> rows;
    // Section 0 accepts every route of at least one stop.
    const FareLoadResult r = readFareStream(buf, 0, rows);
    if (!r.ok()) {
        // With section 0 only a negative count fails the section test; the loader's
        // section message would send the reader looking for a section that dump has not.
        const QString message = r.status == FareLoadStatus::SectionTooLarge
                                    ? QStringLiteral("停留所数 %1 は正しくありません（負の値です。ファイルが壊れています）")
                                          .arg(r.stopCount)
                                    : r.message;
        err(QStringLiteral("%1: %2").arg(path, message));
        return 1;
    }
    const QString problem = routeCsvProblem(rows);
    if (!problem.isEmpty()) {
        err(QStringLiteral("%1: %2").arg(path, problem));
        return 1;
    }
    out.write(routeToCsv(rows, columns));
    return 0;
}

int build(const QStringList& args) {
    QString input, output;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-o") && i + 1 < args.size())
            output = args.at(++i);
        else if (input.isEmpty())
            input = args.at(i);
        else
            return usage();
    }
    if (input.isEmpty() || output.isEmpty())
        return usage();
    QByteArray csv;
    if (!readFile(input, csv))
        return 1;
    const RouteBuild b = buildRouteFromCsv(csv);
    if (!b.ok()) {
        const QString column = b.errorColumn > 0 ? QStringLiteral(":%1").arg(b.errorColumn) : QString();
        err(QStringLiteral("%1:%2%3: %4").arg(input).arg(b.errorLine).arg(column, b.error));
        return 1;
    }
    for (const RouteWarning& w : b.warnings)
        err(QStringLiteral("%1:%2: 警告: %3").arg(input).arg(w.line).arg(w.text));
    const QString failure = writeAllOrNothing({{output, b.file}});
    if (!failure.isEmpty()) {
        err(failure);
        return 1;
    }
    return 0;
}

int check(const QStringList& args, Output& out) {
    QString path;
    int section = 1;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--section")) {
            if (!intOption(args, i, 1, 300, section))
                return 2;
        } else if (path.isEmpty()) {
            path = args.at(i);
        } else {
            return usage();
        }
    }
    if (path.isEmpty())
        return usage();
    DataIo io;
    const FareLoadResult r = loadFareFileAt(io, path, section);
    if (!r.ok()) {
        err(r.message);
        return 1;
    }
    QString name = io.table.stopName(io.route.DataIndex + 1);
    name.replace(QChar(0), QLatin1String("\\0"));
    out.write(QStringLiteral("OK: %1 stops, starting at section %2 (%3)\n")
                  .arg(io.route.DataCount)
                  .arg(section)
                  .arg(name));
    // The layouts by caption and by the name zelmora-settings takes for tickets.layout.
    const int tickets = routeTicketCount(io.table, io.route.DataCount);
    QStringList layouts;
    for (const TicketLayout layout : layoutsShowingAll(tickets))
        layouts << QStringLiteral("%1 (%2)").arg(ticketLayoutCaption(layout), ticketLayoutName(layout));
    out.write(QStringLiteral("%1 %2: shown in full by %3\n")
                  .arg(tickets)
                  .arg(tickets == 1 ? QStringLiteral("ticket") : QStringLiteral("tickets"))
                  .arg(layouts.join(QStringLiteral(", "))));
    return 0;
}

int importGtfs(const QStringList& args, Output& out) {
    QString feedPath, number, folder = QStringLiteral(".");
    GtfsChoice choice;
    bool list = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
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
            return usage();
        if (!ok) {
            err(QStringLiteral("%1 needs a value").arg(a));
            return 2;
        }
    }
    const int ways = int(list) + int(!choice.tripId.isEmpty()) + int(!choice.routeId.isEmpty());
    if (feedPath.isEmpty() || ways != 1) {
        err(QStringLiteral("import-gtfs needs a feed and one of --list, --trip or --route"));
        return usage();
    }
    if ((!choice.direction.isEmpty() || !choice.service.isEmpty()) && choice.routeId.isEmpty()) {
        err(QStringLiteral("--direction and --service choose among the trips of --route"));
        return 2;
    }
    const FeedFiles feed = readFeed(feedPath, gtfsFileNames());
    if (!feed.ok()) {
        err(feed.error);
        return 1;
    }
    if (list) {
        QString error;
        const QString text = listGtfsFeed(feed, error);
        if (!error.isEmpty()) {
            err(error);
            return 1;
        }
        out.write(text);
        return 0;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(number).hasMatch()) {
        err(QStringLiteral("--number needs the route number, 1 to 5 digits (the route entered on the control panel)"));
        return 2;
    }
    if (!QFileInfo(folder).isDir()) {
        err(QStringLiteral("%1: no such folder").arg(folder));
        return 1;
    }
    const GtfsImport im = importGtfsTrip(feed, choice);
    for (const QString& w : im.warnings)
        err(QStringLiteral("警告: %1").arg(w));
    if (!im.ok()) {
        err(im.error);
        return 1;
    }
    const QString route = routeNumberText(number);
    const QDir dir(folder);
    const QString fareName = route + QStringLiteral(".hy3"), tapeName = route + QStringLiteral("tp.csv");
    const QString failure =
        writeAllOrNothing({{dir.filePath(fareName), im.fareFile}, {dir.filePath(tapeName), im.announcementFile}});
    if (!failure.isEmpty()) {
        err(failure);
        return 1;
    }
    out.write(QStringLiteral("%1, %2: %3\n").arg(fareName, tapeName, im.summary));
    return 0;
}

int run(const QStringList& args, Output& out) {
    if (args.isEmpty())
        return usage();
    const QString command = args.first();
    if (command == QLatin1String("dump"))
        return dump(args.mid(1), out);
    if (command == QLatin1String("build"))
        return build(args.mid(1));
    if (command == QLatin1String("check"))
        return check(args.mid(1), out);
    if (command == QLatin1String("import-gtfs"))
        return importGtfs(args.mid(1), out);
    return usage();
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A file-size limit then fails the write with EFBIG, which is reported, instead of
    // ending the process by a signal with no word of the cause.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    Output out;
    const int rc = run(app.arguments().mid(1), out);
    return out.finish() ? rc : std::max(rc, 1);
}
