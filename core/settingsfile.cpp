#include "settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include "osinfo.h"
#include "paths.h"
#include "text/sjis.h"

namespace {

constexpr int ReadPastEnd = 62;

// Walks every field of the record in file order. V has i16, i32, color and text members
// taking (number, name, field).
template <class R, class V>
void visitFields(R& r, V& v) {
    auto& o = r.options;
    auto& look = o.look;
    // 1 FolderInfo
    v.text(1, "fare data folder", o.fareFolder);
    v.text(2, "announcement data folder", o.announcementFolder);
    // 2 PanelInfo
    v.i16(3, "label switch", look.labelsOn);
    v.color(4, "label colour OFF", look.labelColor[0]);
    v.color(5, "label colour ON1", look.labelColor[1]);
    v.color(6, "label colour ON2", look.labelColor[2]);
    v.i16(7, "numbering style", look.labelStyle.index);
    v.i16(8, "zero padding", look.labelPad);
    v.i16(9, "automatic panels", look.panelAssign.choice[0]);
    v.i16(10, "panels set one by one", look.panelAssign.choice[1]);
    const char* const kinds[6] = {"OFF panel built-in", "OFF panel user image", "ON1 panel built-in",
                                  "ON1 panel user image", "ON2 panel built-in", "ON2 panel user image"};
    for (int m = 0; m < 3; ++m) {
        v.i16(11 + 2 * m, kinds[2 * m], look.panelKind[m].choice[0]);
        v.i16(12 + 2 * m, kinds[2 * m + 1], look.panelKind[m].choice[1]);
    }
    v.text(17, "OFF user image path", look.panelPath[0]);
    v.text(18, "ON1 user image path", look.panelPath[1]);
    v.text(19, "ON2 user image path", look.panelPath[2]);
    // 3 DigitInfo
    auto& info = o.info;
    v.color(20, "digit background colour", look.digitBack);
    v.color(21, "unlit segment colour", look.digitBase);
    v.color(22, "lit digit colour", look.digitLit);
    v.i16(23, "stop order digit on", info.stopOrderOn);
    v.i16(24, "stop order cell", info.stopOrderCell.index);
    v.i16(25, "count from 0", info.countFromZero);
    v.i16(26, "ticket number digit on", info.ticketNumberOn);
    v.i16(27, "ticket number cell", info.ticketNumberCell.index);
    v.i16(28, "route number digit on", info.routeNumberOn);
    v.i16(29, "route number cell", info.routeNumberCell.index);
    v.i16(30, "data column digit on", info.dataColumnOn);
    v.i16(31, "data column", info.dataColumn.index);
    v.i16(32, "data column cell", info.dataColumnCell.index);
    // 4 ChimeiInfo
    v.color(33, "stop-name background", look.chimeiBack);
    v.color(34, "stop-name text colour", look.chimeiFore);
    v.i16(35, "stop-name face rule", look.fontMode.index);
    v.i16(36, "stop-name bold", look.fontBold);
    v.i16(37, "prefix mode", o.tsugiwaMode.index);
    v.color(38, "prefix colour", look.tsugiwaColor);
    v.i16(39, "prefix face rule", look.tsugiwaFontMode.index);
    v.i16(40, "prefix bold", look.tsugiwaBold);
    // 5 SoundInfo
    auto& s = o.sound;
    v.text(41, "route-setting sound", s.routeSetting);
    v.text(42, "reset sound", s.reset);
    v.i16(43, "step sound always", s.stepChoice.choice[SoundAlways]);
    v.i16(44, "step sound by column", s.stepChoice.choice[SoundByData]);
    v.i16(45, "step sound synchronous", s.stepPlaying.choice[PlaySync]);
    v.i16(46, "step sound asynchronous", s.stepPlaying.choice[PlayAsync]);
    v.text(47, "fixed step sound", s.stepFixed);
    v.i16(48, "step sound column", s.stepColumn.index);
    v.text(49, "step sound for 1", s.step[0]);
    v.text(50, "step sound for 2", s.step[1]);
    v.text(51, "step sound for 3", s.step[2]);
    v.i16(52, "pre-announcement always", s.announceChoice.choice[SoundAlways]);
    v.i16(53, "pre-announcement by flag", s.announceChoice.choice[SoundByData]);
    v.i16(54, "pre-announcement synchronous", s.announcePlaying.choice[PlaySync]);
    v.i16(55, "pre-announcement asynchronous", s.announcePlaying.choice[PlayAsync]);
    v.text(56, "fixed pre-announcement sound", s.announceFixed);
    v.text(57, "pre-announcement sound for 1", s.announce[0]);
    v.text(58, "pre-announcement sound for 2", s.announce[1]);
    v.text(59, "pre-announcement sound for 3", s.announce[2]);
    // 6 PreviewInfo
    auto& p = o.preview;
    v.i16(60, "preview on", p.previewOn);
    v.text(61, "plugin path", p.pluginPath);
    v.i16(62, "date updated at printing", p.dateMode.choice[DateToday]);
    v.i16(63, "date kept from route setting", p.dateMode.choice[DateKeptAtRouteSetting]);
    v.i16(64, "fixed date", p.dateMode.choice[DateFixed]);
    v.text(65, "fixed date text", p.fixedDate);
    // 7 CtrlDataInfo
    v.i16(66, "InputMode", r.ctrl.InputMode);
    v.i32(67, "slider ｽｸﾛｰﾙ速度", r.ctrl.scrollSpeed);
    v.i32(68, "slider ｽｸﾛｰﾙ間隔", r.ctrl.scrollWait);
    v.i16(69, "深夜料金", r.ctrl.lateNight);
    v.i16(70, ">> toggle", r.ctrl.preview);
    v.i32(71, "control panel left", r.ctrl.left);
    v.i32(72, "control panel top", r.ctrl.top);
    // 8 FormInfo
    v.i32(73, "fare panel left", r.form.left);
    v.i32(74, "fare panel top", r.form.top);
    // 9 CustColors, 10 cell count, 11 cells: numbered on after 74
    int n = 75;
    for (size_t i = 0; i < r.CustColors.size(); ++i)
        v.color(n++, "custom colour", r.CustColors[i]);
    v.i16(n++, "cell count", r.cellCount);
    for (auto& c : r.cells) {
        v.i16(n++, "cell Shift", c.Shift);
        v.i16(n++, "cell ZeroMode", c.ZeroMode);
        v.i16(n++, "cell FillZero", c.FillZero);
    }
}

struct Writer {
    QByteArray out;
    void i16(int, const char*, const qint16& v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    void i32(int, const char*, const qint32& v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void color(int n, const char* name, const qint32& v) { i32(n, name, v); }
    void text(int n, const char* name, const QString& t) {
        QByteArray bytes = sjis::encodeLossy(t);
        // The count has 16 bits: a longer text is cut at a character boundary.
        if (bytes.size() > 0xFFFF) {
            qsizetype cut = 0;
            for (qsizetype i = 0; i < bytes.size();) {
                const qsizetype len = sjis::isLeadByte(uchar(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
                if (i + len > 0xFFFF)
                    break;
                i += len;
                cut = i;
            }
            bytes.truncate(cut);
        }
        i16(n, name, static_cast<qint16>(static_cast<quint16>(bytes.size())));
        out.append(bytes);
    }
};

// Reads fields while they fit; after the first that does not, reads nothing more.
struct Reader {
    explicit Reader(const QByteArray& bytes) : in(bytes) {}
    const QByteArray& in;
    qint64 pos = 0;
    SettingsReadResult result;
    QList<SettingsField>* fields = nullptr;

    bool take(int n, const char* name, qint64 size) {
        if (!result.ok)
            return false;
        if (size > in.size() - pos) {
            result.ok = false;
            result.field = n;
            result.name = QString::fromUtf8(name);
            result.offset = pos;
            result.code = ReadPastEnd;
            result.description = QStringLiteral("ファイルの終わりを越えて読み込もうとしました（項目 %1「%2」、%3 バイト目）。")
                                     .arg(n)
                                     .arg(result.name)
                                     .arg(pos);
            return false;
        }
        return true;
    }
    void note(int n, const char* name, qint64 at, const QString& value) {
        if (fields)
            fields->append(SettingsField{n, QString::fromUtf8(name), at, value});
    }
    void i16(int n, const char* name, qint16& v) {
        if (!take(n, name, 2))
            return;
        v = qFromLittleEndian<qint16>(in.constData() + pos);
        note(n, name, pos, QString::number(v));
        pos += 2;
    }
    void i32(int n, const char* name, qint32& v) {
        if (!take(n, name, 4))
            return;
        v = qFromLittleEndian<qint32>(in.constData() + pos);
        note(n, name, pos, QString::number(v));
        pos += 4;
    }
    void color(int n, const char* name, qint32& v) {
        const qint64 at = pos;
        if (!take(n, name, 4))
            return;
        v = qFromLittleEndian<qint32>(in.constData() + pos);
        pos += 4;
        note(n, name, at, QStringLiteral("%1 (0x%2)").arg(v).arg(quint32(v), 6, 16, QLatin1Char('0')));
    }
    void text(int n, const char* name, QString& t) {
        const qint64 at = pos;
        if (!take(n, name, 2))
            return;
        const qint64 count = qFromLittleEndian<quint16>(in.constData() + pos);
        if (!take(n, name, 2 + count))
            return;
        t = sjis::decode(in.mid(pos + 2, count));
        pos += 2 + count;
        note(n, name, at, QLatin1Char('"') + t + QLatin1Char('"'));
    }
};

}  // namespace

QByteArray encodeSettings(const SettingsRecord& record) {
    Writer w;
    visitFields(record, w);
    return w.out;
}

SettingsReadResult decodeSettings(const QByteArray& bytes, SettingsRecord& record) {
    Reader r(bytes);
    visitFields(record, r);
    return r.result;
}

QList<SettingsField> describeSettings(const QByteArray& bytes, SettingsReadResult* result) {
    QList<SettingsField> fields;
    SettingsRecord scratch;
    Reader r(bytes);
    r.fields = &fields;
    visitFields(scratch, r);
    if (result)
        *result = r.result;
    return fields;
}

SettingsRecord firstStartRecord(const QDate& today) {
    SettingsRecord r;
    r.options.look.labelsOn = 1;
    r.options.look.labelColor = {0x80FF80, 0x80FF80, 0x80FF80};
    r.options.preview.fixedDate = today.toString(QStringLiteral("yyyy/MM/dd"));
    return r;
}

QString settingsErrorMessage(int code, const QString& description) {
    return QStringLiteral("エラー Code:") + QString::number(code) + QStringLiteral("\r\n内容:") + description;
}

QString settingsFolder() { return settingsFolderFor(QCoreApplication::applicationDirPath()); }

QString settingsFolderFor(const QString& programDir) {
    // An installed program keeps its settings per user even where its folder may be
    // written (as root's /usr/bin).
    const QFileInfo dir(programDir);
    if (!programDir.isEmpty() && dir.isDir() && dir.isWritable() && !isInstalledProgramFolder(programDir))
        return programDir;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    return config;
}

QString settingsSiblingPath(const QString& suffix) {
    return QDir(settingsFolder()).filePath(programBaseName() + suffix);
}

QString settingsFilePath() { return settingsSiblingPath(QStringLiteral(".in4")); }

SettingsWriteResult writeSettingsFile(const QString& path, const QByteArray& bytes) {
    const auto failed = [](const QFileDevice& f) {
        // The error numbers of the program's other file messages: 75 path or file access,
        // 70 no permission, 61 disk full.
        SettingsWriteResult r;
        r.ok = false;
        switch (f.error()) {
        case QFileDevice::PermissionsError: r.code = 70; break;
        case QFileDevice::ResourceError: r.code = 61; break;
        default: r.code = 75; break;
        }
        r.description = QStringLiteral("設定ファイルを保存できませんでした（%1）。").arg(f.errorString());
        return r;
    };
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return failed(f);
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const SettingsWriteResult r = failed(f);
        f.cancelWriting();
        return r;
    }
    if (!f.commit())
        return failed(f);
    return {};
}

SettingsFileRead readSettingsFile(const QString& path) {
    SettingsFileRead r;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.state = SettingsFileState::Unreadable;
        r.code = f.error() == QFileDevice::PermissionsError ? 70 : 75;
        r.description = QStringLiteral("設定ファイルを読めませんでした（%1）。").arg(f.errorString());
        return r;
    }
    // A settings file is a few hundred bytes; anything past a megabyte is not one, and
    // only the first fields are read anyway.
    r.bytes = f.read(1 << 20);
    r.state = SettingsFileState::Read;
    return r;
}
