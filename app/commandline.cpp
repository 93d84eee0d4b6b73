// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, parsed with QCommandLineParser on the raw arguments so that no
// application object (and no window system) is needed for --help and --version.
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <cstdio>

#ifndef ZELMORA_VERSION
#define ZELMORA_VERSION "0.0.0"
#endif

namespace {

const QString kProgram = QStringLiteral("zelmora");

// Qt's options that the application object takes from the same command line: accepted
// here, unlisted in the usage, and left for QApplication.
struct QtOption {
    const char* name;
    bool value;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},  {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true},   {"geometry", true},           {"style", true},         {"stylesheet", true},
    {"reverse", false},  {"widgetcount", false},       {"nograb", false},       {"dograb", false},
    {"sync", false},
};

// The name of an unknown option as the user wrote it ("--x", "-x"), found among the
// arguments; the bare name when it cannot be found.
QString writtenAs(const QStringList& arguments, const QString& name) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString a = arguments[i];
        if (a == QLatin1String("--"))
            break;
        if (!a.startsWith(QLatin1Char('-')))
            continue;
        if (const qsizetype eq = a.indexOf(QLatin1Char('=')); eq > 0)
            a.truncate(eq);
        QString bare = a;
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        if (bare == name)
            return a;
    }
    return name;
}

QString hint() { return QStringLiteral("使い方は「%1 --help」で表示されます。\n").arg(kProgram); }

}  // namespace

QString commandLineHelp() {
    return QStringLiteral(
               "使い方: %1 [オプション]\n"
               "ワンマンバスの運賃表示器のシミュレーターを起動します。\n"
               "すでに起動しているときは、そのウィンドウを前面に出して終了します。\n"
               "\n"
               "オプション:\n"
               "  -h, --help     この使い方を表示して終了します\n"
               "  -v, --version  バージョンを表示して終了します\n"
               "      --control  外部からの操作（zelmora-ctl）をこの起動のあいだ許可します\n"
               "                 （オプションの「外部からの操作を許可する」は変えません）\n")
        .arg(kProgram);
}

CommandLineOutcome parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-platform xcb" is one option, as Qt reads it, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption control(QStringLiteral("control"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(control);
    for (const QtOption& q : kQtOptions) {
        QCommandLineOption o(QString::fromLatin1(q.name));
        if (q.value)
            o.setValueName(QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    const QStringList args = arguments.isEmpty() ? QStringList{kProgram} : arguments;
    CommandLineOutcome r;
    if (!parser.parse(args)) {
        r.start = false;
        r.exitCode = 2;
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            r.err = QStringLiteral("%1: 不明なオプション: %2\n").arg(kProgram, writtenAs(args, unknown.first()));
        else  // a Qt option without its value: the last argument
            r.err = QStringLiteral("%1: オプションに値がありません: %2\n").arg(kProgram, args.last());
        r.err += hint();
        return r;
    }
    if (parser.isSet(help)) {
        r.start = false;
        r.out = commandLineHelp();
        return r;
    }
    if (parser.isSet(version)) {
        r.start = false;
        r.out = QStringLiteral("%1 %2\n").arg(kProgram, QStringLiteral(ZELMORA_VERSION));
        return r;
    }
    r.control = parser.isSet(control);
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
        r.start = false;
        r.exitCode = 2;
        r.err = QStringLiteral("%1: 余分な引数: %2\n").arg(kProgram, extra.first()) + hint();
    }
    return r;
}

std::optional<int> handleCommandLine(int argc, char* argv[], bool* control) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineOutcome r = parseCommandLine(arguments);
    if (!r.out.isEmpty()) {
        std::fputs(r.out.toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
    if (!r.err.isEmpty()) {
        std::fputs(r.err.toUtf8().constData(), stderr);
        std::fflush(stderr);
    }
    if (control)
        *control = r.control;
    if (r.start)
        return std::nullopt;
    return r.exitCode;
}
