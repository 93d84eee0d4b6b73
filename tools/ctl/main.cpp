// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-ctl: works a running program's console over its control socket, one request a
// run (or its events, for watch), in plain text or JSON lines.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <cstdio>
#include <optional>

#include "control/controlname.h"
#include "core/controlprotocol.h"
#include "core/settingsfile.h"
#include "tools/common/toolout.h"

namespace {

// The exit codes beyond the tools' own three.
enum CtlExit { ExitNotRunning = 3, ExitControlOff = 4, ExitConnection = 5 };

// Printed as it stands by standardOption. The defaults and exit codes in it are written by hand,
// so a change to Options, ToolExit or CtlExit has to be made here too.
const QString helpText = QStringLiteral(
    "使い方: zelmora-ctl [オプション] コマンド [引数...]\n"
    "起動している Zelmora の集中操作盤を、外部からの操作のソケットで操作します。\n"
    "\n"
    "コマンド:\n"
    "  hello                    プログラムの版とプロトコルの版を表示する\n"
    "  route 系統 [区間]        系統と区間を入れて「リセット」を押す（区間を省くと 1）\n"
    "  step [1|-1]              「データ送り」（-1 は「データ戻し」）\n"
    "  clear on|off             「表示消去」を押す、戻す\n"
    "  announce next|prev|stop  放送の「送り」「戻し」「■」\n"
    "  late-night on|off        「深夜料金」\n"
    "  backlight off|on1|on2    照明の「OFF」「ON1」「ON2」\n"
    "  state                    パネルが表示しているものを表示する\n"
    "  watch                    できごと（stop、route、announcement、busy）を一行ずつ表示する\n"
    "  raw JSON                 JSON の要求をそのまま送り、返事をそのまま表示する\n"
    "\n"
    "オプション:\n"
    "  --json          返事とできごとを JSON の行で表示する\n"
    "  --count N       watch を N 個のできごとで終える\n"
    "  --timeout 秒    返事を待つ長さ（既定 30 秒）\n"
    "  --socket 名前   ソケットの名前かパス（既定: このプログラムの設定フォルダーの Zelmora）\n"
    "  --help          この使い方を表示して終わる\n"
    "  --version       版を表示して終わる\n"
    "\n"
    "終了コード:\n"
    "  0  完了\n"
    "  1  Zelmora が要求を断った（理由を表示）\n"
    "  2  使い方の誤り\n"
    "  3  Zelmora が起動していない\n"
    "  4  Zelmora は起動しているが、外部からの操作を許可していない\n"
    "  5  接続が切れた、時間内に返事がない、返事が読めない\n");

struct Options {
    bool json = false;
    // -1 means no limit. readOptions accepts only 1 or more, so a negative count can't come from
    // the command line.
    int count = -1;
    int timeoutMs = 30000;
    // Empty means not given: main then works out the name from the settings folder. An empty
    // --socket value has the same effect.
    QString socket;
    QStringList words;  // the command and its arguments
};

// Flushes each time, so that a program reading watch through a pipe gets each event at once. On
// failure the message is already written, and the caller only has to return its exit code.
bool print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0) {
        err(QStringLiteral("標準出力に書き込めません"));
        return false;
    }
    return true;
}

// The options, wherever they stand; "--" ends them (so that "step -1" needs none: a
// number is never an option).
std::optional<int> readOptions(const QStringList& args, Options& o) {
    bool optionsEnd = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool isNumber = false;
        a.toInt(&isNumber);
        // The number test comes before any option is matched, which lets "-1" through as a word.
        if (optionsEnd || !a.startsWith(QLatin1Char('-')) || isNumber) {
            o.words << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (a == QLatin1String("--json")) {
            o.json = true;
        } else if (a == QLatin1String("--count") || a == QLatin1String("--timeout") || a == QLatin1String("--socket")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("%1 に値がありません").arg(a));
            // The next argument is taken as the value whatever it looks like, even when it starts
            // with a dash.
            const QString value = args[++i];
            if (a == QLatin1String("--socket")) {
                o.socket = value;
                continue;
            }
            bool ok = false;
            const int n = value.toInt(&ok);
            // The upper limit keeps the conversion to milliseconds in range: 1000000 seconds
            // become 1000000000, which still fits a 32-bit int.
            if (!ok || n < 1 || n > 1000000)
                return usageError(QStringLiteral("%1 は 1 以上の整数です: %2").arg(a, value));
            if (a == QLatin1String("--count"))
                o.count = n;
            else
                o.timeoutMs = n * 1000;
        } else {
            return usageError(QStringLiteral("不明なオプション %1").arg(a));
        }
    }
    // No value means that the options are fine and the run goes on.
    return std::nullopt;
}

// Turns on or off into {"on":true} or {"on":false}. For any other word rc is set and the object is
// empty, so the caller must test rc before using it.
QJsonObject onArgument(const QString& command, const QString& word, std::optional<int>& rc) {
    if (word == QLatin1String("on"))
        return {{QStringLiteral("on"), true}};
    if (word == QLatin1String("off"))
        return {{QStringLiteral("on"), false}};
    rc = usageError(QStringLiteral("%1 には on か off を付けます").arg(command));
    return {};
}

// The request line of a command, or the exit code of a usage error.
std::optional<int> requestOf(const QStringList& w, QByteArray& line) {
    // Without any word this is an empty string, which ends in the "no command" branch further
    // down.
    const QString command = w.value(0);
    const qsizetype n = w.size();
    const auto wrongCount = [&] { return usageError(QStringLiteral("%1 の引数の数が正しくありません").arg(command)); };
    QJsonObject request;
    std::optional<int> rc;
    if (command == QLatin1String("hello")) {
        if (n != 1)
            return wrongCount();
        request = {{QStringLiteral("hello"), ControlProtocolVersion}};
    } else if (command == QLatin1String("route")) {
        if (n < 2 || n > 3)
            return wrongCount();
        // Route and section go out as text, just as typed; they are not checked here.
        QJsonObject args{{QStringLiteral("route"), w[1]}};
        if (n == 3)
            args.insert(QStringLiteral("section"), w[2]);
        request = {{QStringLiteral("route"), args}};
    } else if (command == QLatin1String("step")) {
        if (n > 2)
            return wrongCount();
        // "step" alone moves forward by one; "step -1" becomes {"step":{"by":-1}}.
        int by = 1;
        if (n == 2) {
            const QString& v = w[1];
            if (v == QLatin1String("1") || v == QLatin1String("+1"))
                by = 1;
            else if (v == QLatin1String("-1"))
                by = -1;
            else
                return usageError(QStringLiteral("step には 1 か -1 を付けます: %1").arg(v));
        }
        request = {{QStringLiteral("step"), QJsonObject{{QStringLiteral("by"), by}}}};
    } else if (command == QLatin1String("clear") || command == QLatin1String("late-night") ||
               command == QLatin1String("late_night")) {
        if (n != 2)
            return wrongCount();
        const QJsonObject args = onArgument(command, w[1], rc);
        if (rc)
            return rc;
        // Both spellings of late-night are accepted, but the request uses the underscore:
        // "late-night on" becomes {"late_night":{"on":true}}.
        request = {{command == QLatin1String("clear") ? QStringLiteral("clear") : QStringLiteral("late_night"), args}};
    } else if (command == QLatin1String("announce") || command == QLatin1String("backlight")) {
        if (n != 2)
            return wrongCount();
        request = {{command, w[1]}};  // the program names the choices when it refuses one
    } else if (command == QLatin1String("state") || command == QLatin1String("watch")) {
        if (n != 1)
            return wrongCount();
        // watch is sent as "subscribe"; both requests carry an empty object.
        request = {{command == QLatin1String("state") ? QStringLiteral("state") : QStringLiteral("subscribe"), QJsonObject{}}};
    } else if (command == QLatin1String("raw")) {
        if (n != 2)
            return wrongCount();
        line = w[1].toUtf8();
        // A line break ends a request, so a text containing one would be sent as more than one
        // request, while main reads a single reply. The JSON itself is not checked.
        if (line.contains('\n'))
            return usageError(QStringLiteral("raw の要求は一行です"));
        line += '\n';
        return std::nullopt;
    } else if (command.isEmpty()) {
        return usageError(QStringLiteral("コマンドがありません"));
    } else {
        return usageError(QStringLiteral("不明なコマンド %1").arg(command));
    }
    // The compact form has no line breaks of its own, so the one added here marks the end of the
    // request.
    line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
    return std::nullopt;
}

// Whether something listens at a name.
bool listening(const QString& name) {
    QLocalSocket s;
    s.connectToServer(name);
    // Nothing is sent; being able to connect within a second is the whole answer.
    const bool there = s.waitForConnected(1000);
    s.abort();
    return there;
}

// A blocking line connection. main never starts an event loop, so the socket makes progress only
// inside the waitFor calls. Use it in the order open, send, readLine.
class Connection {
public:
    explicit Connection(int timeoutMs) : m_timeoutMs(timeoutMs) {}
    bool open(const QString& name) {
        m_socket.connectToServer(name);
        // Connecting has its own limit of two seconds; --timeout applies to sending and reading.
        return m_socket.waitForConnected(2000);
    }
    bool send(const QByteArray& line) {
        m_socket.write(line);
        return m_socket.waitForBytesWritten(m_timeoutMs);
    }
    // The next line, without its end; nothing when the connection ended or the time ran
    // out (`noLimit`: no time limit).
    std::optional<QByteArray> readLine(bool noLimit = false) {
        // The deadline is set once for the whole line, so data arriving in small pieces doesn't
        // extend it.
        const QDeadlineTimer deadline = noLimit ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(m_timeoutMs);
        // Looks at the buffered data before the state, so complete lines that came in before a
        // disconnect are still delivered.
        while (!m_socket.canReadLine()) {
            // Bounds the memory used when the other side keeps sending without a line break.
            if (m_socket.bytesAvailable() > ControlMaxLine * 16)
                return std::nullopt;
            if (m_socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
                return std::nullopt;
            // Without a limit it still wakes every second to look at the connection again. With
            // one it waits for the time left, at least 1 ms. The result isn't needed, as the loop
            // tests everything anew.
            m_socket.waitForReadyRead(noLimit ? 1000 : int(qMax<qint64>(1, deadline.remainingTime())));
        }
        QByteArray line = m_socket.readLine();
        // canReadLine has made sure that the line ends in a line break, so exactly that is cut
        // off.
        line.chop(1);
        return line;
    }
    bool connected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

private:
    QLocalSocket m_socket;
    int m_timeoutMs;
};

QString yesNo(bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); }

// Joins the fares with spaces: [180, null, "A"] becomes "180 - A". Twelve significant digits keep
// larger numbers plain, where the usual six would turn 1234567 into 1.23457e+06.
QString faresText(const QJsonArray& fares) {
    QStringList cells;
    for (const QJsonValue& v : fares)
        cells << (v.isString() ? v.toString() : v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'g', 12));
    return cells.join(QLatin1Char(' '));
}

// Writes one "key value" line per member in a fixed order. A member the reply lacks doesn't stop
// it: it shows as an empty text, 0, "no" or "off", depending on its type.
QString stateText(const QJsonObject& s) {
    QString t;
    const auto put = [&t](const char* key, const QString& value) {
        t += QLatin1String(key) + QLatin1Char(' ') + value + QLatin1Char('\n');
    };
    put("route", s.value(QStringLiteral("route")).toString());
    put("section", QString::number(s.value(QStringLiteral("section")).toInt()));
    put("row", QString::number(s.value(QStringLiteral("row")).toInt()));
    put("count", QString::number(s.value(QStringLiteral("count")).toInt()));
    put("name", s.value(QStringLiteral("name")).toString());
    put("fares", faresText(s.value(QStringLiteral("fares")).toArray()));
    put("page", QStringLiteral("%1/%2").arg(s.value(QStringLiteral("page")).toInt()).arg(s.value(QStringLiteral("pages")).toInt()));
    put("late_night", s.value(QStringLiteral("late_night")).toBool() ? QStringLiteral("on") : QStringLiteral("off"));
    put("backlight", s.value(QStringLiteral("backlight")).toString());
    put("cleared", yesNo(s.value(QStringLiteral("cleared")).toBool()));
    put("busy", yesNo(s.value(QStringLiteral("busy")).toBool()));
    return t;
}

// Gives one line per event, starting with its name. An event of an unknown kind is shown by its
// name alone.
QString eventText(const QJsonObject& e) {
    const QString name = e.value(QStringLiteral("event")).toString();
    // The name and the fares are filled in by a single arg call, so a "%3" inside a stop's name
    // stays as it is.
    if (name == QLatin1String("stop"))
        return QStringLiteral("stop %1 %2 %3\n")
            .arg(e.value(QStringLiteral("row")).toInt())
            .arg(e.value(QStringLiteral("name")).toString(), faresText(e.value(QStringLiteral("fares")).toArray()));
    if (name == QLatin1String("route"))
        return QStringLiteral("route %1 %2 %3\n")
            .arg(e.value(QStringLiteral("route")).toString())
            .arg(e.value(QStringLiteral("section")).toInt())
            .arg(e.value(QStringLiteral("count")).toInt());
    if (name == QLatin1String("busy"))
        return QStringLiteral("busy %1\n").arg(e.value(QStringLiteral("busy")).toBool() ? QStringLiteral("on") : QStringLiteral("off"));
    if (name == QLatin1String("announcement"))
        return QStringLiteral("announcement %1\n").arg(e.value(QStringLiteral("text")).toString());
    return name + QLatin1Char('\n');
}

// Shared by all cases where no usable reply came: a lost connection, a timeout or an unreadable
// line.
int brokenConnection() {
    err(QStringLiteral("Zelmora との接続が切れたか、時間内に返事がありません"));
    return ExitConnection;
}

// The reply to the request just sent: the first line that is not an event.
std::optional<QJsonObject> readReply(Connection& c, QByteArray* raw = nullptr) {
    // Events may arrive between a request and its reply, so they are passed over here. A line that
    // isn't a JSON object ends the search at once.
    while (const std::optional<QByteArray> line = c.readLine()) {
        const QJsonDocument doc = QJsonDocument::fromJson(*line);
        if (!doc.isObject())
            return std::nullopt;
        if (doc.object().contains(QStringLiteral("event")))
            continue;
        // Keeps the line as received, since raw and --json print the program's own text, not a
        // rewritten form.
        if (raw)
            *raw = *line;
        return doc.object();
    }
    return std::nullopt;
}

// Puts the reply's message on standard error with its error code in brackets: the program was
// reached but said no, hence ExitFailed and not a connection code.
int refused(const QJsonObject& reply) {
    err(QStringLiteral("%1（%2）").arg(reply.value(QStringLiteral("message")).toString(),
                                      reply.value(QStringLiteral("error")).toString()));
    return ExitFailed;
}

// Waits for the answer to the subscription, then prints events until the count is reached or the
// connection ends.
int watch(Connection& c, const Options& o) {
    const std::optional<QJsonObject> reply = readReply(c);
    if (!reply)
        return brokenConnection();
    if (!reply->value(QStringLiteral("ok")).toBool())
        return refused(*reply);
    int seen = 0;
    while (o.count < 0 || seen < o.count) {
        // Events may be hours apart, so there is no time limit here; only the reply above had one.
        const std::optional<QByteArray> line = c.readLine(true);
        // Without --count, the program closing the connection is the normal end and gives 0. With
        // --count it means fewer events than asked for, which is an error, as is an overlong line
        // on a connection still open.
        if (!line)
            return o.count < 0 && !c.connected() ? ExitDone : brokenConnection();
        const QJsonDocument doc = QJsonDocument::fromJson(*line);
        // Other lines are skipped and don't count towards --count.
        if (!doc.isObject() || !doc.object().contains(QStringLiteral("event")))
            continue;
        if (!print(o.json ? QString::fromUtf8(*line) + QLatin1Char('\n') : eventText(doc.object())))
            return ExitFailed;
        ++seen;
    }
    return ExitDone;
}

}  // namespace

// Checks the command line, builds the request, connects, sends it and reports the reply. The
// request is complete before the connection is opened, so a usage error is reported whether or not
// the program runs. Each stage that fails returns its own exit code at once.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Set first, because the help, the version and every message take the tool's name from here.
    QCoreApplication::setApplicationName(QStringLiteral("zelmora-ctl"));
    const QStringList args = app.arguments().mid(1);
    int rc = ExitDone;
    // Comes before the other checks, so --help works even next to a wrong option.
    if (standardOption(args, helpText, rc))
        return rc;
    Options o;
    if (const std::optional<int> bad = readOptions(args, o))
        return *bad;
    QByteArray request;
    if (const std::optional<int> bad = requestOf(o.words, request))
        return *bad;
    const QString command = o.words.value(0);

    // The program's settings folder, as the program finds it from this same folder: an
    // installed one's is named after the program, not after this tool.
    QCoreApplication::setApplicationName(QStringLiteral("zelmora"));
    const QString folder = settingsFolder();
    // Set back at once, or the messages below would start with the program's name.
    QCoreApplication::setApplicationName(QStringLiteral("zelmora-ctl"));
    const QString name = o.socket.isEmpty() ? controlServerName(folder) : o.socket;
    Connection c(o.timeoutMs);
    if (!c.open(name)) {
        // Only the default name allows this second look. If the control socket doesn't answer but
        // the program's other socket for the same folder does, the program is running with control
        // switched off. With --socket there is no folder to derive that name from.
        if (o.socket.isEmpty() && listening(QStringLiteral("zelmora-") + instanceKey(folder))) {
            err(QStringLiteral("Zelmora は起動していますが、外部からの操作を許可していません"));
            err(QStringLiteral("オプションの「外部からの操作を許可する」を選ぶか、zelmora --control で起動してください"));
            return ExitControlOff;
        }
        err(o.socket.isEmpty() ? QStringLiteral("Zelmora が起動していません")
                               : QStringLiteral("Zelmora が起動していません（%1 に接続できません）").arg(o.socket));
        return ExitNotRunning;
    }
    if (!c.send(request))
        return brokenConnection();
    // watch reads its own reply and then stays on the connection, so it leaves before the single
    // reply is read below.
    if (command == QLatin1String("watch"))
        return watch(c, o);

    QByteArray raw;
    const std::optional<QJsonObject> reply = readReply(c, &raw);
    if (!reply)
        return brokenConnection();
    const bool ok = reply->value(QStringLiteral("ok")).toBool();
    // raw prints the reply even when it is a refusal; only the exit code tells the two apart.
    if (command == QLatin1String("raw")) {
        if (!print(QString::fromUtf8(raw) + QLatin1Char('\n')))
            return ExitFailed;
        return ok ? ExitDone : ExitFailed;
    }
    // Tested before --json, so a refusal goes to standard error as text and standard output stays
    // empty.
    if (!ok)
        return refused(*reply);
    if (o.json)
        return print(QString::fromUtf8(raw) + QLatin1Char('\n')) ? ExitDone : ExitFailed;
    if (command == QLatin1String("state"))
        return print(stateText(*reply)) ? ExitDone : ExitFailed;
    if (command == QLatin1String("hello"))
        return print(QStringLiteral("zelmora %1 protocol %2\n")
                         .arg(reply->value(QStringLiteral("zelmora")).toString())
                         .arg(reply->value(QStringLiteral("protocol")).toInt()))
                   ? ExitDone
                   : ExitFailed;
    // The remaining commands, such as route or step, print nothing when they succeed.
    return ExitDone;
}
