// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryFile>
#include <filesystem>
#include <memory>

#include "app/composition.h"
#include "controls/stopname/chimeictl.h"
#include "core/osinfo.h"
#include "core/paths.h"
#include "record/recordclock.h"
#include "record/schedule.h"
#include "sound/kana.h"
#include "sound/offline.h"
#include "sound/sndapi.h"
#include "windows/form1.h"
#include "windows/frmctl.h"

namespace {

// The platform as a recorded run sees it: sounds go into the mix through the program's own
// sound player, boxes are kept as messages (the run fails on one), dialogs are cancelled.
class RecordHost final : public CueSounds, public Reporter, public HostLibrary {
public:
    RecordHost(MediaService& media, Clock& clock) : m_player(media, clock, QStringLiteral("zelmora")) {}
    QStringList reports;

    void SndPlay(const QString& file, const QString& slot, bool synchronous, int pauseMs,
                 std::function<void()> done) override {
        m_player.SndPlay(file, slot, synchronous, pauseMs, std::move(done));
    }
    void SndCloseAll() override { m_player.SndCloseAll(); }

    void report(const QString& text) override { reports << text; }
    void reportTitled(const QString& title, const QString& text, ReportIcon, const QString&) override {
        reports << (title.isEmpty() ? text : title + QStringLiteral(": ") + text);
    }
    bool ask(QWidget*, const QString&, const QString&) override { return false; }

    qint32 Call_dlg100(QWidget*, qint16, qint16&, qint16&, qint16&) override { return 0; }
    void Call_dlg110(QWidget*, int, const QString&) override {}
    qint32 Call_dlg111(QWidget*, DateRecord&) override { return 0; }
    qint32 Zelmora3ChooseColor(QWidget*, qint32&, CustomColors&) override { return 0; }
    QString Zelmora3FileDlg(QWidget*, const QString&, const QString&) override { return {}; }
    QString Zelmora3FolderDlg(QWidget*, const QString&) override { return {}; }
    QString GetOsInfo() override { return ::GetOsInfo(); }

private:
    SoundPlayer m_player;
};

// The operator of a recorded run: sets the route from the keypad, then steps at the
// schedule's times, giving the announcements on the way when the route has them ("送り"
// steps the fare data with the announcement that says so; a stop with no stepping
// announcement left steps with "データ送り"). Each tick acts at most once.
class Drive {
public:
    Drive(ZelmoraApp& app, OfflineSpeech& speech, const RecordOptions& o) : m_app(app), m_speech(speech), m_o(o) {}

    enum class Phase { SetRoute, Setting, ToFirstRow, Stepping, LastRow, Done, Failed };
    Phase phase() const { return m_phase; }
    QString error() const { return m_error; }
    int row() const { return m_app.sim().io.route.DataIndex + 1; }
    int firstRow() const { return m_first; }
    int lastRow() const { return m_last; }
    qint64 firstShownMs() const { return m_shownAt; }
    const StepSchedule& schedule() const { return m_schedule; }
    bool fromTimetable() const { return m_schedule.fromTimetable; }

    void setSchedule(StepSchedule s) { m_schedule = std::move(s); }
    // Called once the route is set: which rows the run covers.
    std::function<StepSchedule(int first, int last)> makeSchedule;

    // One moment of the run at `now` ms; true when it pressed something.
    bool tick(qint64 now) {
        RouteControl& route = m_app.route();
        switch (m_phase) {
        case Phase::SetRoute: {
            route.KeypadKey(10);
            for (QChar c : m_o.route)
                route.KeypadKey(c.digitValue());
            route.KeypadKey(11);
            for (QChar c : m_o.section)
                route.KeypadKey(c.digitValue());
            m_app.ctl().resetButton(1)->click();
            m_phase = Phase::Setting;
            return true;
        }
        case Phase::Setting:
            if (route.busy())
                return false;
            if (m_app.sim().io.route.DataCount <= 0) {
                return fail(QStringLiteral("系統 %1 を設定できません").arg(m_o.route));
            }
            m_first = m_o.fromRow > 0 ? m_o.fromRow : row();
            m_last = m_o.toRow > 0 ? m_o.toRow : m_app.sim().io.route.DataCount;
            if (m_first < row() || m_first > m_app.sim().io.route.DataCount)
                return fail(QStringLiteral("--from %1: 区間 %2 からの %3 行の範囲にありません")
                                .arg(m_first).arg(row()).arg(m_app.sim().io.route.DataCount));
            if (m_last < m_first || m_last > m_app.sim().io.route.DataCount)
                return fail(QStringLiteral("--to %1: %2 から %3 までの行を指定します")
                                .arg(m_last).arg(m_first).arg(m_app.sim().io.route.DataCount));
            m_schedule = makeSchedule(m_first, m_last);
            m_phase = Phase::ToFirstRow;
            return tick(now);
        case Phase::ToFirstRow:
            // Rows before the first recorded one go by at once, with their announcements.
            if (row() >= m_first) {
                m_phase = Phase::Stepping;
                m_shownAt = now;
                return leadAnnouncement(now);
            }
            return stepOnce(now, true);
        case Phase::Stepping: {
            if (row() >= m_last) {
                m_phase = Phase::LastRow;
                m_lastShownAt = now;
                return false;
            }
            const size_t k = static_cast<size_t>(row() - m_first);
            if (!m_stepping && (k >= m_schedule.stepsMs.size() || now < m_shownAt + m_schedule.stepsMs[k]))
                return leadAnnouncement(now);
            return stepOnce(now, false);
        }
        case Phase::LastRow:
            // The last row stays up for its time and until its announcement has been said.
            if (now >= m_lastShownAt + m_schedule.lastRowMs && now >= m_speech.speechEndMs() + 1000)
                m_phase = Phase::Done;
            return false;
        case Phase::Done:
        case Phase::Failed:
            return false;
        }
        return false;
    }

private:
    bool fail(const QString& why) {
        m_error = why;
        m_phase = Phase::Failed;
        return false;
    }
    bool tapeUsable() const {
        const AnnouncementTable& t = m_app.sim().announcements.table;
        return m_app.tape().engine() && m_app.ctl().announcementGroup()->isEnabled() && t.Current < t.Count;
    }
    bool speaking(qint64 now) const { return m_speech.speechEndMs() > now; }
    // Announcements that step nothing (a greeting) are given as soon as the one before ends.
    bool leadAnnouncement(qint64 now) {
        const AnnouncementTable& t = m_app.sim().announcements.table;
        if (m_app.route().busy() || !tapeUsable() || speaking(now) || t.StepFlag(t.Current + 1) == 1)
            return false;
        m_app.tape().NextClicked();
        return true;
    }
    // A step to the next row, through the announcements while they have one.
    bool stepOnce(qint64 now, bool hurry) {
        RouteControl& route = m_app.route();
        if (route.busy())
            return false;
        if (m_stepping && row() > m_rowBefore) {
            m_stepping = false;
            return false;
        }
        if (!m_stepping) {
            m_stepping = true;
            m_rowBefore = row();
        } else if (!hurry && speaking(now)) {
            return false;  // an announcement that did not step: the next one after it
        }
        if (tapeUsable())
            m_app.tape().NextClicked();
        else
            route.DataStep(1);
        if (row() > m_rowBefore)
            m_stepping = false;
        return true;
    }

    ZelmoraApp& m_app;
    OfflineSpeech& m_speech;
    const RecordOptions& m_o;
    Phase m_phase = Phase::SetRoute;
    QString m_error;
    StepSchedule m_schedule;
    int m_first = 0, m_last = 0;
    qint64 m_shownAt = 0, m_lastShownAt = 0;
    bool m_stepping = false;
    int m_rowBefore = 0;
};

qint64 frameTime(qint64 k, int fps) { return k * 1000 / fps; }

}  // namespace

QString outputProblem(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("出力ファイルを -o で指定します");
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1: 通常のファイルではありません").arg(path);
    const QFileInfo dir(info.absolutePath());
    if (!dir.isDir())
        return QStringLiteral("%1: フォルダー %2 がありません").arg(path, info.absolutePath());
    return {};
}

RecordResult recordRun(const RecordOptions& o, const std::function<void(const RecordProgress&)>& progress,
                       const std::atomic<bool>* cancel) {
    RecordResult result;
    QElapsedTimer work;
    work.start();
    if (QString p = outputProblem(o.output); !p.isEmpty()) {
        result.error = p;
        return result;
    }
    const std::unique_ptr<OfflineMix> mix = OfflineMix::create();
    if (!mix) {
        result.error = QStringLiteral("音声の合成に使うミキサーを開けません");
        return result;
    }
    RecordClock clock;
    const auto now = [&clock] { return clock.nowMs(); };
    OfflineCueMedia media(*mix, now);
    OfflineSpeech speech(*mix, now, SpeechConfig{defaultDictionaryDir(), userDictionaryPath(), o.voicePath});
    RecordHost host(media, clock);

    Simulation sim;
    ZelmoraApp app(sim, Host{host, speech, host, host, clock}, o.settingsPath);
    Form1& panel = app.form1();
    panel.ChimeiCtl()->setClock(&clock);
    app.start();
    panel.setZoom(o.scale);
    QCoreApplication::processEvents();
    // Nothing is shown: the windows are drawn into the frames.
    app.ctl().hide();
    panel.hide();
    if (!host.reports.isEmpty()) {
        result.error = o.settingsPath + QStringLiteral(": ") + host.reports.join(QLatin1Char('\n'));
        return result;
    }
    if (!o.dataDir.isEmpty()) {
        sim.options.fareFolder = o.dataDir;
        sim.options.announcementFolder = o.dataDir;
    }

    Drive drive(app, speech, o);
    // The trip's times from the route file the route setting read beside the fare file.
    drive.makeSchedule = [&](int first, int last) {
        const RouteFileLoad& load = sim.routeFile;
        if (load.status == RouteFileStatus::Refused)
            result.note = QStringLiteral("時刻表を使えません（%1）。%2 秒ごとに進めます").arg(load.message).arg(o.intervalMs / 1000.0);
        return stepSchedule(load.read(), first, last, o.intervalMs,
                            o.speed);
    };

    // The frame: the panel at its zoom, the console beside it at the same scale, even sizes.
    frmCtl& console = app.ctl();
    const QSize panelSize = panel.size();
    const QSize consoleSize = o.console ? (QSizeF(console.size()) * o.scale).toSize() : QSize(0, 0);
    QSize size(panelSize.width() + consoleSize.width(), qMax(panelSize.height(), consoleSize.height()));
    size = QSize((size.width() + 1) & ~1, (size.height() + 1) & ~1);
    result.frameSize = size;
    QImage frame(size, QImage::Format_RGB32);

    // The file under a temporary name in the target's folder, renamed over it at the end.
    const QFileInfo target(o.output);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX.part"));
    temp.setAutoRemove(true);
    if (!temp.open()) {
        result.error = QStringLiteral("%1: 書き込めません（%2）").arg(o.output, temp.errorString());
        return result;
    }
    temp.close();
    VideoEncoder encoder;
    EncoderSettings es;
    es.format = o.format;
    es.width = size.width();
    es.height = size.height();
    es.fps = o.fps;
    es.audio = o.audio;
    es.audioRate = mix->rate();
    es.audioChannels = mix->channels();
    es.threads = o.threads;
    es.repeatByReference = o.reuseFrames;
    if (QString e = encoder.open(temp.fileName(), es); !e.isEmpty()) {
        result.error = QStringLiteral("%1: %2").arg(o.output, e);
        return result;
    }
    std::unique_ptr<QFile> raw;
    if (!o.rawFramesPath.isEmpty()) {
        raw = std::make_unique<QFile>(o.rawFramesPath);
        if (!raw->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            result.error = QStringLiteral("%1: 書き込めません（%2）").arg(o.rawFramesPath, raw->errorString());
            return result;
        }
    }

    // The run, frame by frame: time moves to the frame's moment (continuations run), the
    // operator acts, pending events run, and the frame is drawn, or repeated when nothing
    // changed. The sound up to that moment is final then and follows the frames.
    const bool fromSetting = o.fromRow <= RouteControl::startSection(o.section);
    qint64 t = 0;
    qint64 origin = -1;  // the run's ms at the video's first frame
    qint64 k = 0;
    bool drawn = false;
    int shownLeft = 0;
    bool wasScrolling = false;
    QElapsedTimer lastReport;
    lastReport.start();
    const auto fail = [&](const QString& e) {
        result.error = QStringLiteral("%1: %2").arg(o.output, e);
        return result;
    };
    while (true) {
        const int ran = clock.advanceTo(t);
        const bool acted = drive.tick(t);
        QCoreApplication::processEvents();
        if (!host.reports.isEmpty()) {
            result.error = QStringLiteral("系統 %1: ").arg(o.route) + host.reports.join(QLatin1Char('\n'));
            return result;
        }
        if (drive.phase() == Drive::Phase::Failed) {
            result.error = drive.error();
            return result;
        }
        // From the route setting on, unless the first row recorded lies beyond the section's.
        const bool recording = fromSetting || drive.phase() >= Drive::Phase::Stepping;
        if (recording && origin < 0) {
            origin = t;
            mix->mixTo(mix->frameAt(origin));  // sound before the first frame is not recorded
        }
        if (recording) {
            const std::vector<qint16> pcm = mix->mixTo(mix->frameAt(t));
            if (o.audio)
                if (QString e = encoder.addAudio(pcm.data(), static_cast<qsizetype>(pcm.size()) / mix->channels());
                    !e.isEmpty())
                    return fail(e);
            if (drive.phase() == Drive::Phase::Done || (cancel && cancel->load()))
                break;
            if (drive.phase() >= Drive::Phase::Stepping && (result.rowsShown.empty() || result.rowsShown.back().row != drive.row()))
                result.rowsShown.push_back({drive.row(), t - origin});
            ChimeiCtl_KX* line = panel.ChimeiCtl();
            // A name shown in turn with its English one changes on the line's clock; its own
            // timer runs in real time, so the frame looks.
            bool turned = false;
            if (line->isAlternating()) {
                const int phase = line->alternatePhase();
                line->checkAlternation();
                turned = line->alternatePhase() != phase;
            }
            const bool scrolling = line->isScrolling();
            const int left = line->surfaceLeft();
            const bool changed = !drawn || ran > 0 || acted || turned || scrolling != wasScrolling ||
                                 (scrolling && left != shownLeft);
            if (changed || !o.reuseFrames) {
                frame.fill(Qt::black);
                QPainter p(&frame);
                panel.render(&p);
                if (o.console) {
                    p.translate(panelSize.width(), 0);
                    p.scale(o.scale, o.scale);
                    p.setRenderHint(QPainter::SmoothPixmapTransform);
                    console.render(&p);
                }
                p.end();
                if (QString e = encoder.addFrame(frame); !e.isEmpty())
                    return fail(e);
                ++result.framesDrawn;
                drawn = true;
            } else if (QString e = encoder.repeatFrame(); !e.isEmpty()) {
                return fail(e);
            }
            if (raw && raw->write(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes()) != frame.sizeInBytes())
                return fail(raw->errorString());
            wasScrolling = scrolling;
            shownLeft = left;
            ++k;
            if (progress && lastReport.elapsed() >= 200) {
                lastReport.restart();
                RecordProgress pr;
                pr.recordedMs = frameTime(k, o.fps);
                const StepSchedule& s = drive.schedule();
                if (drive.phase() >= Drive::Phase::Stepping) {
                    pr.expectedMs = drive.firstShownMs() - origin + (s.stepsMs.empty() ? 0 : s.stepsMs.back()) + s.lastRowMs;
                    pr.rows = drive.lastRow() - drive.firstRow() + 1;
                    pr.rowsDone = drive.row() - drive.firstRow() + (drive.phase() >= Drive::Phase::LastRow ? 1 : 0);
                }
                pr.expectedMs = std::max(pr.recordedMs, pr.expectedMs);
                pr.realTime = work.elapsed() > 0 ? pr.recordedMs / double(work.elapsed()) : 0;
                progress(pr);
            }
            t = origin + frameTime(k, o.fps);
        } else {
            if (cancel && cancel->load()) {
                result.interrupted = true;
                result.error = QStringLiteral("中断しました");
                return result;
            }
            t += 1000 / o.fps;
        }
    }
    result.interrupted = cancel && cancel->load() && drive.phase() != Drive::Phase::Done;
    result.firstRow = drive.firstRow();
    result.lastRow = drive.lastRow();
    result.fromTimetable = drive.fromTimetable();
    if (QString e = encoder.finish(); !e.isEmpty())
        return fail(e);
    result.frames = k;
    result.framesCoded = encoder.framesCoded();
    result.durationMs = frameTime(k, o.fps);
    for (const OfflineSpeech::Spoken& s : speech.spoken())
        if (s.endMs > origin)
            result.spoken.push_back({s.atMs - origin, s.endMs - origin, s.text});
    if (k == 0) {
        result.error = QStringLiteral("何も録画していません");
        return result;
    }
    // A temporary file is the owner's alone: the video gets the target's permissions, or
    // those of a new file.
    const QFileDevice::Permissions mode =
        target.exists() ? QFile::permissions(o.output)
                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(temp.fileName(), mode);
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(), QFile::encodeName(o.output).toStdString(), ec);
    if (ec)
        return fail(QStringLiteral("書き込めません（%1）").arg(QString::fromLocal8Bit(ec.message().c_str())));
    temp.setAutoRemove(false);
    result.path = o.output;
    result.seconds = work.elapsed() / 1000.0;
    if (progress) {
        RecordProgress pr;
        pr.recordedMs = pr.expectedMs = result.durationMs;
        pr.rows = pr.rowsDone = drive.lastRow() - drive.firstRow() + 1;
        pr.realTime = work.elapsed() > 0 ? result.durationMs / double(work.elapsed()) : 0;
        progress(pr);
    }
    return result;
}
