// SPDX-License-Identifier: GPL-3.0-or-later
// zelmora-settings: read and write the program's settings file (.in4).
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <cstdio>

#include "tools/common/toolout.h"
#include "tools/common/writefiles.h"
#include "core/settingsfile.h"

namespace {

// A settings file is a few hundred bytes; one past this is none, and is not read whole.
constexpr qint64 MaxFileBytes = 1 << 20;

const QString helpText = QStringLiteral(
    "使い方:\n"
    "  zelmora-settings dump FILE.in4\n"
    "      すべてのフィールドを番号、名前、位置、値で表示する\n"
    "  zelmora-settings get FILE.in4 FIELD\n"
    "      ひとつのフィールドの値を dump と同じ形で表示する\n"
    "  zelmora-settings set FILE.in4 FIELD=VALUE...\n"
    "      フィールドを変える: すべてを変えるか、\n"
    "      ひとつでも誤りがあればどれも変えない\n"
    "  zelmora-settings defaults OUT.in4\n"
    "      初めて起動したときの設定を書く\n"
    "  FIELD はフィールドの番号か、dump が表示する名前（例: 3、\"label switch\"、tickets.layout）。\n"
    "  VALUE は数、10 進か 0xBBGGRR の色、テキスト（Shift-JIS）、\n"
    "  レイアウト（standard、pages、cells30、\n"
    "  cells36、cells48）。\n"
    "\n"
    "オプション:\n"
    "  --help     この使い方を表示して終わる\n"
    "  --version  版を表示して終わる\n"
    "\n"
    "終了コード:\n"
    "  0  完了\n"
    "  1  失敗（読めない、正しくない、書き込めないファイル、\n"
    "     知らないフィールドや値）\n"
    "  2  使い方の誤り\n");

// The text goes through stdio's buffer, so a write can fail as late as the flush. Flushing here
// and then asking for the stream's error flag lets dump and get turn a full disk into exit code 1.
bool print(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        err(QStringLiteral("標準出力に書き込めません"));
        return false;
    }
    return true;
}

// Fills bytes with the whole file, or reports the cause and returns false, so the caller has no
// cause of its own to add.
bool readWhole(const QString& path, QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    // The limit is 1048576 bytes: a file of exactly that size is still read, one byte more is
    // refused before any of it is loaded.
    if (f.size() > MaxFileBytes) {
        err(QStringLiteral("%1: 設定ファイルではありません: %2 バイトは設定ファイルとして大きすぎます").arg(path).arg(f.size()));
        return false;
    }
    bytes = f.readAll();
    // readAll returns whatever it got even when reading fails midway. Without this check, the part
    // that arrived would go on to the decoder and be reported as a file cut short.
    if (f.error() != QFileDevice::NoError) {
        err(QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

// The values go in by placeholder number, not by position: the Japanese names the total first, so
// %5 (the size) stands before %4 (the offset). Keep the order of the arg calls when changing the
// wording.
QString cutMessage(const QString& path, const SettingsReadResult& result, qsizetype size) {
    return QStringLiteral("%1: ファイルがフィールド %2（%3）の途中、%5 バイト中 %4 バイト目で終わっています")
        .arg(path)
        .arg(result.field)
        .arg(result.name)
        .arg(result.offset)
        .arg(size);
}

// The note on an extension block that was ignored or corrected, when there is one.
void noteExtension(const QString& path, const SettingsReadResult& result) {
    // Ignored is tested first because such a result also carries a note. In the second branch, the
    // message would no longer say that the standard layout was used.
    if (result.extension == SettingsExtension::Ignored)
        err(QStringLiteral("%1: %2。拡張ブロックは無視し、標準のレイアウトとして読みました")
                .arg(path, result.extensionNote));
    else if (!result.extensionNote.isEmpty())
        err(QStringLiteral("%1: %2").arg(path, result.extensionNote));
}

// A file cut short still has the fields before the cut printed. The message and exit code 1
// follow, so a script does not take the partial list for a complete one.
int dump(const QString& path) {
    QByteArray bytes;
    if (!readWhole(path, bytes))
        return 1;
    SettingsReadResult result;
    const QList<SettingsField> fields = describeSettings(bytes, &result);
    const QString notSettings = notSettingsFileReason(bytes, result);
    if (!notSettings.isEmpty()) {
        err(QStringLiteral("%1: %2").arg(path, notSettings));
        return 1;
    }
    QString text;
    // The value is filled in last, so a percent sign and digit inside it are not taken for a
    // placeholder by a later arg call.
    for (const SettingsField& field : fields)
        text += QStringLiteral("%1\t%2\t@%3\t%4\n").arg(field.number).arg(field.name).arg(field.offset).arg(field.value);
    if (!print(text))
        return 1;
    if (!result.ok) {
        err(cutMessage(path, result, bytes.size()) + QStringLiteral("。その先は読んでいません"));
        return 1;
    }
    noteExtension(path, result);
    return 0;
}

// The file read as the program reads it; false, with the cause on stderr, when it is damaged.
bool load(const QString& path, QByteArray& bytes, SettingsRecord& record, SettingsReadResult& result) {
    if (!readWhole(path, bytes))
        return false;
    result = decodeSettings(bytes, record);
    const QString notSettings = notSettingsFileReason(bytes, result);
    if (!notSettings.isEmpty()) {
        err(QStringLiteral("%1: %2").arg(path, notSettings));
        return false;
    }
    // Here a cut file is refused outright, while dump shows the part before the cut: get and set
    // need a complete record.
    if (!result.ok) {
        err(cutMessage(path, result, bytes.size()));
        return false;
    }
    return true;
}

int get(const QString& path, const QString& key) {
    // The field is looked up before the file is opened, so a wrong name is reported even when the
    // file is missing. Field numbers start at 1, which leaves 0 to mean that nothing was found.
    const int number = findSettingsField(key);
    if (number == 0) {
        err(QStringLiteral("知らないフィールド「%1」です。dump がフィールドの番号と名前を表示します").arg(key));
        return 1;
    }
    QByteArray bytes;
    SettingsRecord record;
    SettingsReadResult result;
    if (!load(path, bytes, record, result))
        return 1;
    noteExtension(path, result);
    // The list is in field order from index 0, so field 3 is entry 2. value() gives an empty field
    // rather than reading outside the list.
    return print(settingsRecordFields(record).value(number - 1).value + QLatin1Char('\n')) ? 0 : 1;
}

// The fields of sections 1 to 11 (the bytes `standard`), other than those to be set, whose
// bytes the record would not write back as they are: a text with bytes Shift-JIS has no
// character for reads with U+FFFD in their place and is written back as '?'.
QStringList fieldsNotKept(const QByteArray& standard, const SettingsRecord& record, const QSet<int>& assigned) {
    // What lies outside sections 1 to 11 is reset in a copy, so that the encoded bytes can be
    // compared with `standard`, which has the extension block cut off.
    SettingsRecord plain = record;
    plain.options.tickets = {};
    plain.options.drive = {};
    plain.options.control = {};
    plain.options.bilingual = {};
    plain.moreCells = {};
    const QByteArray again = encodeSettings(plain);
    if (again == standard)
        return {};
    const QList<SettingsField> was = describeSettings(standard), now = describeSettings(again);
    QStringList fields;
    // A field's bytes run from its offset to the next field's offset, or to the end for the last
    // one: offsets 10 and 18 give bytes 10 to 17. Each side uses its own offsets, so a field whose
    // length changed does not make all those after it look different.
    for (qsizetype i = 0; i < was.size() && i < now.size(); ++i) {
        const qint64 wasEnd = i + 1 < was.size() ? was[i + 1].offset : standard.size();
        const qint64 nowEnd = i + 1 < now.size() ? now[i + 1].offset : again.size();
        // Fields about to be set are left out, since their old bytes are replaced anyway. This is
        // how a text that cannot be kept can still be overwritten.
        if (!assigned.contains(was[i].number) &&
            standard.mid(was[i].offset, wasEnd - was[i].offset) != again.mid(now[i].offset, nowEnd - now[i].offset))
            fields << QStringLiteral("フィールド %1（%2）").arg(was[i].number).arg(was[i].name);
    }
    return fields;
}

// Works in stages: check the assignments, load the file, make sure that nothing in it would be
// lost, change the record, write. The file is touched only in the last stage, so each earlier
// return leaves it as it was.
int set(const QString& path, const QStringList& assignments) {
    struct Assignment {
        int number;
        QString value;
    };
    QList<Assignment> changes;
    QSet<int> seen;
    // Remembers a mistake while the loop goes on, so one run reports the bad fields and values
    // together.
    bool refused = false;
    for (const QString& a : assignments) {
        // Only the first equals sign separates: "3=a=b" sets field 3 to "a=b".
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq < 0) {
            return usageError(QStringLiteral("「%1」は FIELD=VALUE の形ではありません").arg(a));
        }
        const QString key = a.left(eq);
        const int number = findSettingsField(key);
        if (number == 0) {
            err(QStringLiteral("知らないフィールド「%1」です。dump がフィールドの番号と名前を表示します").arg(key));
            refused = true;
        } else if (seen.contains(number)) {
            // Duplicates are found by number, so giving a field once by number and once by name is
            // caught too.
            err(QStringLiteral("フィールド %1（「%2」）が 2 回指定されています").arg(number).arg(key));
            refused = true;
        } else {
            // A value fits its field or not whatever the file holds: every one is checked
            // before the file is read.
            SettingsRecord scratch;
            const QString problem = setSettingsField(scratch, number, a.mid(eq + 1));
            if (!problem.isEmpty()) {
                err(problem);
                refused = true;
            }
        }
        // Recorded even after a refusal. Unknown names all share number 0, but that case is tested
        // before the duplicate check, so each still gets its own message.
        seen.insert(number);
        changes.append({number, a.mid(eq + 1)});
    }
    if (refused) {
        err(QStringLiteral("%1: 何も書いていません").arg(path));
        return 1;
    }

    QByteArray bytes;
    SettingsRecord record;
    SettingsReadResult result;
    if (!load(path, bytes, record, result)) {
        err(QStringLiteral("%1: 何も書いていません").arg(path));
        return 1;
    }
    // Writing the record back would drop what it does not hold: refuse rather than lose it.
    if (result.extension == SettingsExtension::Ignored) {
        err(QStringLiteral("%1: %2。何も書いていません").arg(path, result.extensionNote));
        return 1;
    }
    // result.end is where the reader stopped: with an end of 400 in a file of 410 bytes, 10 bytes
    // are unknown and would vanish on writing.
    if (result.end < bytes.size()) {
        err(QStringLiteral("%1: 拡張ブロックの後の %2 バイトはこのツールの知らないものです。何も書いていません")
                .arg(path)
                .arg(bytes.size() - result.end));
        return 1;
    }
    // Taking the extension block's size off the end leaves the length of sections 1 to 11: an end
    // of 500 with a block of 40 bytes gives 460.
    const qint64 standardEnd = result.end - settingsExtensionSize(result.extensionVersion);
    const QStringList notKept = fieldsNotKept(bytes.left(standardEnd), record, seen);
    if (!notKept.isEmpty()) {
        err(QStringLiteral("%1: %2に Shift-JIS の文字のないバイトがあり、そのままでは書き戻せません。"
                           "何も書いていません（それらのフィールドも設定すれば新しく書きます）")
                .arg(path, notKept.join(QStringLiteral(", "))));
        return 1;
    }
    noteExtension(path, result);

    // The returned problems are not looked at, because the same number and value were already
    // accepted on a scratch record above.
    for (const Assignment& change : changes)
        setSettingsField(record, change.number, change.value);
    const QString failure = writeAllOrNothing({{path, encodeSettings(record)}});
    if (!failure.isEmpty()) {
        err(failure);
        return 1;
    }
    return 0;
}

int defaults(const QString& path) {
    // The record is made from today's date, so files written on different days can differ.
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
    QCoreApplication::setApplicationName(QStringLiteral("zelmora-settings"));
    const QStringList args = app.arguments().mid(1);
    int rc = ExitDone;
    if (standardOption(args, helpText, rc))
        return rc;
    if (args.isEmpty())
        return usageError(QStringLiteral("コマンド（dump、get、set、defaults）がありません"));
    // This covers arguments after the command too. A negative value still gets through, because
    // "3=-1" starts with its field; a file name with a leading dash has to be written as
    // "./-name".
    for (const QString& a : args)
        if (a.startsWith(QLatin1Char('-')))
            return usageError(QStringLiteral("不明なオプション %1").arg(a));
    const QString& command = args[0];
    if (command == QLatin1String("dump") && args.size() == 2)
        return dump(args[1]);
    if (command == QLatin1String("defaults") && args.size() == 2)
        return defaults(args[1]);
    if (command == QLatin1String("get") && args.size() == 3)
        return get(args[1], args[2]);
    if (command == QLatin1String("set") && args.size() >= 3)
        return set(args[1], args.mid(2));
    // Reached by an unknown command or by a known one with the wrong number of arguments, such as
    // "get" without a field. The list only decides which message fits.
    static const QStringList commands{"dump", "get", "set", "defaults"};
    if (!commands.contains(command))
        return usageError(QStringLiteral("不明なコマンド %1").arg(command));
    return usageError(QStringLiteral("%1 の引数の数が正しくありません").arg(command));
}
