// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolout.h"

#include <QCoreApplication>
#include <cstdio>

// Holds the console output the tools share. Messages go to standard error with the tool's name in
// front, while help and version go to standard output. The name is read from the application at
// each call, so main() must set it before anything here is used.
QString toolName() { return QCoreApplication::applicationName(); }

void err(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QByteArray prefix = (toolName() + QLatin1String(": ")).toUtf8();
    // Empty parts are kept, so a text ending in a line break gives a last line with the prefix
    // alone.
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        std::fputs(prefix.constData(), stderr);
        std::fputs(line.toUtf8().constData(), stderr);
        std::fputc('\n', stderr);
    }
}

int usageError(const QString& why) {
    if (!why.isEmpty())
        err(why);
    err(QStringLiteral("使い方は %1 --help で表示します").arg(toolName()));
    return ExitUsage;
}

bool standardOption(const QStringList& args, const QString& help, int& rc) {
    for (const QString& a : args) {
        // Words after "--" belong to the command, even "--help".
        if (a == QLatin1String("--"))
            return false;
        const bool isHelp = a == QLatin1String("--help"), isVersion = a == QLatin1String("--version");
        if (!isHelp && !isVersion)
            continue;
        // The first of the two options found decides; later ones are not looked at.
        const QString text = isHelp ? help : QStringLiteral("%1 %2\n").arg(toolName(), QStringLiteral(ZELMORA_VERSION));
        const QByteArray bytes = text.toUtf8();
        const bool wrote = std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == static_cast<size_t>(bytes.size());
        // fwrite may only fill a buffer, so a full disk can show up as late as the flush; both
        // must succeed for ExitDone.
        rc = wrote && std::fflush(stdout) == 0 && !std::ferror(stdout) ? ExitDone : ExitFailed;
        if (rc != ExitDone)
            err(QStringLiteral("標準出力に書き込めません"));
        return true;
    }
    return false;
}
