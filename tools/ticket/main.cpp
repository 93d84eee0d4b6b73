// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-ticket: check a ticket plugin (.4SP) and draw its ticket to a PNG, as the program
// does, so that a plugin can be written and seen without the program.
#include <QBuffer>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/toolout.h"
#include "tools/common/writefiles.h"
#include "ticket/barcode.h"
#include "ticket/plugins.h"
#include "ticket/properties.h"
#include "ticket/render.h"

namespace {

const char16_t kNotAPlugin[] = u"指定したファイルはプラグインでないか、内容が不正です";

// Standard output with every write checked: a full disk is a failure, not a success.
bool writeOut(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The count is in bytes, not characters: a kana takes three bytes in UTF-8. The tests stop at
    // the first failure, so errno still belongs to the failed call when the message is built.
    const bool ok = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) == static_cast<size_t>(bytes.size()) &&
                    std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!ok)
        err(QStringLiteral("標準出力に書き込めません: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return ok;
}

const QString helpText = QStringLiteral(
    "使い方:\n"
    "  zelmora-ticket info PLUGIN.4SP\n"
    "      プロパティの一覧と特記事項を、\n"
    "      オプション画面と同じように表示する\n"
    "  zelmora-ticket render PLUGIN.4SP --stop NAME --ticket N --route N --row N\n"
    "                 [--company K] [--date TEXT] [--time TEXT] -o OUT.png\n"
    "      操作盤のプレビューと同じ整理券を PNG ファイルに描く\n"
    "\n"
    "オプション:\n"
    "  --stop NAME     乗車した停留所の名前\n"
    "  --ticket N      整理券番号（-32768 から 32767）\n"
    "  --route N       系統番号（0 から 2147483647）\n"
    "  --row N         運賃表の行（1 から 32767）\n"
    "  --company K     会社（0 が最初、既定は最初）\n"
    "  --date TEXT     日付（MM-DD-YYYY、既定は今日）\n"
    "  --time TEXT     時刻（HH:MM:SS、既定は今）\n"
    "  -o OUT.png      書く PNG ファイル\n"
    "  --help          この使い方を表示して終わる\n"
    "  --version       版を表示して終わる\n"
    "\n"
    "終了コード:\n"
    "  0  完了\n"
    "  1  失敗（読めないプラグイン、書き込めないファイル）\n"
    "  2  使い方の誤り\n");

// The plugin, or the program's message and the reason on stderr.
std::shared_ptr<const TicketPlugin> loadOrSay(TicketPlugins& plugins, const QString& path) {
    const TicketPlugins::Loaded l = plugins.load(path);
    // Two messages: first the wording the program itself uses, then the path with the exact
    // reason. The caller gets a null pointer and only has to return 1.
    if (!l.plugin) {
        err(QString::fromUtf16(kNotAPlugin));
        err(QStringLiteral("%1: %2").arg(path, l.error));
    }
    return l.plugin;
}

int info(const QStringList& args) {
    // Options are looked for before the count is checked, so "info --x a.4SP" is told about the
    // unknown option and not about too many arguments.
    for (const QString& a : args)
        if (a.startsWith(QLatin1Char('-')))
            return usageError(QStringLiteral("不明なオプション %1").arg(a));
    if (args.size() != 1)
        return usageError(QStringLiteral("info には PLUGIN.4SP をひとつ指定します"));
    TicketPlugins plugins;
    const std::shared_ptr<const TicketPlugin> p = loadOrSay(plugins, args.at(0));
    if (!p)
        return 1;
    QString text = QStringLiteral("上記プラグインのプロパティ：\n");
    for (const QString& line : plgPropertyLines(p->info))
        text += line + QLatin1Char('\n');
    text += QStringLiteral("上記プラグインの特記事項：\n") + p->remarks;
    // Remarks need not end with a newline; one is added so that the output ends in a complete
    // line. Empty remarks give one blank line.
    if (!p->remarks.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return writeOut(text) ? 0 : 1;
}

// Reads the value after the option at args[i]. On success i moves onto the value, and the caller's
// loop then steps past it. On failure i stays on the option, so the message can name it. A missing
// value, a word and a number out of range all end in the same message: "--row 0" is told 1 to
// 32767.
bool number(const QStringList& args, int& i, qint64 lo, qint64 hi, qint64& value) {
    bool ok = false;
    if (i + 1 < args.size())
        value = args.at(i + 1).toLongLong(&ok);
    if (!ok || value < lo || value > hi) {
        err(QStringLiteral("%1 には %2 から %3 の数を指定します").arg(args.at(i)).arg(lo).arg(hi));
        return false;
    }
    ++i;
    return true;
}

int render(const QStringList& args) {
    QString path, output;
    TicketData d;
    const QDateTime now = QDateTime::currentDateTime();
    // Both defaults come from one reading of the clock, so a run at midnight cannot pair the old
    // date with the new time. They are set before the arguments are read, so that --date and
    // --time replace them.
    d.dateText = now.date().toString(QStringLiteral("MM-dd-yyyy"));
    d.timeText = now.time().toString(QStringLiteral("HH:mm:ss"));
    // Separate flags, because the values cannot show whether an option was given: 0 is a valid
    // ticket number, and an empty stop name is accepted.
    bool stop = false, ticket = false, route = false, row = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        qint64 v = 0;
        // The text options match only when something follows them. A "--stop" at the very end
        // falls through to the last branch and is reported as an option without a value. What
        // follows is taken as it is, even with a leading dash.
        if (a == QLatin1String("--stop") && i + 1 < args.size()) {
            d.stopName = args.at(++i);
            stop = true;
        } else if (a == QLatin1String("--date") && i + 1 < args.size()) {
            d.dateText = args.at(++i);
        } else if (a == QLatin1String("--time") && i + 1 < args.size()) {
            d.timeText = args.at(++i);
        } else if (a == QLatin1String("-o") && i + 1 < args.size()) {
            output = args.at(++i);
        } else if (a == QLatin1String("--ticket")) {
            // The limits here and below keep each number inside the type it is cast to, so no cast
            // changes a value. number() has already given the message, hence the plain 2.
            if (!number(args, i, -32768, 32767, v))
                return 2;
            d.ticket = static_cast<qint16>(v);
            ticket = true;
        } else if (a == QLatin1String("--route")) {
            if (!number(args, i, 0, 2147483647, v))
                return 2;
            d.route = static_cast<qint32>(v);
            route = true;
        } else if (a == QLatin1String("--row")) {
            if (!number(args, i, 1, 32767, v))
                return 2;
            d.row = static_cast<qint16>(v);
            row = true;
        } else if (a == QLatin1String("--company")) {
            if (!number(args, i, -1, MaxCompanies - 1, v))
                return 2;
            d.company = static_cast<int>(v);
        } else if (path.isEmpty() && !a.startsWith(QLatin1Char('-'))) {
            // The first argument that is not an option is the plugin; a second one falls to the
            // branch below as an extra argument.
            path = a;
        } else {
            return usageError(a.startsWith(QLatin1Char('-')) ? QStringLiteral("不明なオプションか値のないオプション %1").arg(a)
                                                             : QStringLiteral("余分な引数 %1").arg(a));
        }
    }
    // Company, date and time are not asked for, since they have defaults.
    if (path.isEmpty() || output.isEmpty() || !stop || !ticket || !route || !row)
        return usageError(QStringLiteral("render には PLUGIN.4SP、--stop、--ticket、--route、--row、-o を指定します"));

    TicketPlugins plugins;
    const std::shared_ptr<const TicketPlugin> p = loadOrSay(plugins, path);
    if (!p)
        return 1;
    // Only a notice: the ticket is drawn all the same and the exit code does not change. It
    // appears just for a plugin that can print a barcode when these numbers yield no barcode data.
    if (p->info.CanBarcode == 1 && barcodeData(*p, d.route, d.ticket).isEmpty())
        err(QStringLiteral("注意: バーコードはありません。バーコードに入るのは整理券番号 %1 から %2、系統 1 から %3 です")
                .arg(p->info.StopFrom)
                .arg(p->info.StopTo)
                .arg(p->info.RouteMax));
    // Companies count from 0: with two of them, "--company 1" is the last and 2 brings this
    // notice. A plugin without a company list gets none.
    if (d.company >= p->companies.size() && !p->companies.isEmpty())
        err(QStringLiteral("注意: プラグインの会社は %1 社です。最初の会社を描きます").arg(p->companies.size()));

    const QImage image = renderTicket(*p, d);
    QByteArray png;
    // The PNG is built in memory first, so a failed conversion leaves the output file untouched.
    // The buffer writes into png, which therefore has to outlive it.
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    if (!image.save(&buf, "PNG")) {
        err(QStringLiteral("%1: 画像を PNG にできませんでした").arg(output));
        return 1;
    }
    // Only over a regular file, and all or nothing: a failure leaves no partial file.
    const QString failure = writeAllOrNothing({{output, png}});
    if (!failure.isEmpty()) {
        err(failure);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application; no window is ever shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform while this object is constructed, so the default above must be set
    // before it. A platform already named in the environment is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelmora-ticket"));
    QStringList args = app.arguments().mid(1);
    int rc = ExitDone;
    if (standardOption(args, helpText, rc))
        return rc;
    if (args.isEmpty())
        return usageError(QStringLiteral("コマンド（info、render）がありません"));
    // The command is taken out of the list, so info and render count their own arguments from 0.
    const QString command = args.takeFirst();
    if (command == QLatin1String("info"))
        return info(args);
    if (command == QLatin1String("render"))
        return render(args);
    return usageError(QStringLiteral("不明なコマンド %1").arg(command));
}
