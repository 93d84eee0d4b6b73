// zelmora-settings: read and write the program's settings file (.in4).
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "tools/common/toolout.h"
#include "tools/common/writefiles.h"
#include "core/settingsfile.h"

namespace {

int usage() {
    err(QStringLiteral("usage:\n"
                       "  zelmora-settings dump FILE.in4       print every field: number, name, offset, value\n"
                       "  zelmora-settings defaults OUT.in4    write the settings of a first start"));
    return 2;
}

int dump(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("%1: %2").arg(path, f.errorString()));
        return 1;
    }
    const QByteArray bytes = f.readAll();
    SettingsReadResult result;
    const QList<SettingsField> fields = describeSettings(bytes, &result);
    for (const SettingsField& field : fields) {
        const QString line = QStringLiteral("%1\t%2\t@%3\t%4\n").arg(field.number).arg(field.name).arg(field.offset).arg(field.value);
        std::fputs(line.toUtf8().constData(), stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        err(QStringLiteral("cannot write to standard output"));
        return 1;
    }
    if (!result.ok) {
        err(QStringLiteral("%1: the file ends inside field %2 (%3) at byte %4 of %5; nothing after it is read")
                .arg(path)
                .arg(result.field)
                .arg(result.name)
                .arg(result.offset)
                .arg(bytes.size()));
        return 1;
    }
    return 0;
}

int defaults(const QString& path) {
    const QString failure = writeAllOrNothing({{path, encodeSettings(firstStartRecord(QDate::currentDate()))}});
    if (!failure.isEmpty()) {
        err(failure);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2)
        return usage();
    if (args[0] == QLatin1String("dump"))
        return dump(args[1]);
    if (args[0] == QLatin1String("defaults"))
        return defaults(args[1]);
    return usage();
}
