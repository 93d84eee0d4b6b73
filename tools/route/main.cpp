// zelmora-route: dump, build and check route fare data files (.hy3).
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

#include "core/farefile.h"
#include "routecsv.h"

namespace {

void err(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

void out(const QString& text) { std::fputs(text.toUtf8().constData(), stdout); }

int usage() {
    err(QStringLiteral("usage:\n"
                       "  zelmora-route dump ROUTE.hy3 [--columns N]   print the route as UTF-8 CSV\n"
                       "  zelmora-route build ROUTE.csv -o ROUTE.hy3   write a fare data file from CSV\n"
                       "  zelmora-route check ROUTE.hy3 [--section N]  load the file as the program does"));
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

int dump(const QStringList& args) {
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
        err(QStringLiteral("%1: %2").arg(path, r.message));
        return 1;
    }
    out(routeToCsv(rows, columns));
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
        err(QStringLiteral("%1:%2: %3").arg(input).arg(b.errorLine).arg(b.error));
        return 1;
    }
    // QSaveFile writes to a temporary file and renames it, so a failure leaves no partial file.
    QSaveFile f(output);
    if (!f.open(QIODevice::WriteOnly) || f.write(b.file) != b.file.size() || !f.commit()) {
        err(QStringLiteral("%1: %2").arg(output, f.errorString()));
        return 1;
    }
    return 0;
}

int check(const QStringList& args) {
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
    out(QStringLiteral("OK: %1 stops, starting at section %2 (%3)\n")
            .arg(io.route.DataCount)
            .arg(section)
            .arg(io.table.stopName(io.route.DataIndex + 1)));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("dump"))
        return dump(args);
    if (command == QLatin1String("build"))
        return build(args);
    if (command == QLatin1String("check"))
        return check(args);
    return usage();
}
