// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a run: the schedule of the steps, and whole recordings read back through
// FFmpeg's own demuxer and decoders: the streams and their length, the panel in the frames
// against the program's own drawing of the row, the announcements and cue sounds in the
// sound, a long route without a gap, an interrupted run, and the tool's refusals.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>

#include "app/composition.h"
#include "core/farefile.h"
#include "record/recorder.h"
#include "record/schedule.h"
#include "decoded.h"
#include "tests/stub/stubhost.h"
#include "windows/form1.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// Checks recording from three sides: recordRun called directly, the record window of the running
// program, and the zelmora-record command line. The finished files are read back with probe,
// frameAt and monoSound and compared with what the RecordResult claims. Expected pictures are not
// stored but drawn by the program itself in drawnRow, then compared by brightness so that lossy
// coding is tolerated. initTestCase makes one shared recording that several tests only read; the
// others record their own. Data files and tools are taken from the build directory, so the tools
// must be built first.
const QString kBuild = QStringLiteral(ZELMORA_BUILD_DIR);

// Each pair is arrival and departure in seconds, either of which may be missing. The stops all
// share one name, since only the times matter to stepSchedule.
RouteFile timedRoute(std::vector<std::pair<std::optional<int>, std::optional<int>>> times) {
    RouteFile r;
    for (auto [arr, dep] : times)
        r.stops.push_back(RouteStop{QStringLiteral("s"), {}, {}, {}, arr, dep});
    return r;
}

bool copyInto(const QString& dir, const QString& name) {
    // QFile::copy refuses to overwrite, so copying the same name twice into one folder fails.
    return QFile::copy(kBuild + QStringLiteral("/data/") + name, dir + QLatin1Char('/') + name);
}

QString tool(const QString& name) { return kBuild + QLatin1Char('/') + name; }

// Without `code`, a non-zero exit counts as failure; with it, the caller judges the exit code and
// only a crash or a timeout gives false. After a timeout neither err nor code is filled in.
bool runTool(const QString& name, const QStringList& args, QString* err = nullptr, int* code = nullptr) {
    QProcess p;
    p.start(tool(name), args);
    if (!p.waitForFinished(120000))
        return false;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    if (code)
        *code = p.exitCode();
    return p.exitStatus() == QProcess::NormalExit && (code || p.exitCode() == 0);
}

// The panel as the program draws row `row` of route 12 (a first start's look; row 0: the
// lamp test), in a frame of the recording's size.
QImage drawnRow(const QString& dataDir, int row, QSize frameSize) {
    // The app is built on the host and the simulation, so both are declared before it and outlive
    // it.
    StubHost host;
    host.logWaits = false;
    Simulation sim;
    ZelmoraApp app(sim, host.host());
    app.start();
    sim.options.fareFolder = dataDir;
    sim.options.announcementFolder = dataDir;
    RouteControl& r = app.route();
    for (int k : {10, 1, 2, 11, 1})
        r.KeypadKey(k);
    r.RouteReset(1);
    // Row 0 skips the settling, which would carry the panel on from the lamp test to the first
    // row.
    if (row > 0)
        host.settle();
    // Settling has already brought up row 1, so row 4 takes three steps. Each step settles before
    // the next one, so that the drawing shows a finished state.
    for (int i = 1; i < row; ++i) {
        r.DataStep(1);
        host.settle();
    }
    QImage frame(frameSize, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; whatever the form does not cover must be black.
    frame.fill(Qt::black);
    QPainter p(&frame);
    app.form1().render(&p);
    return frame;
}

// Brightness from 0 to 255 in whole numbers. The weights add up to 1000, so white stays 255, while
// pure red gives 76.
int level(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// Pixels that are clearly different in two frames.
int changedPixels(const QImage& a, const QImage& b) {
    // The two frames must have the same size, as b is read at a's coordinates. A difference of 40
    // levels or less counts as noise of the coding.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += std::abs(level(a.pixel(x, y)) - level(b.pixel(x, y))) > 40;
    return n;
}

// Where two drawings differ, how far the frame lies from each: the frame shows the one it
// is much nearer to.
struct Nearness {
    // toShown and toOther are means over the counted pixels only, while overall is the mean
    // distance from `shown` over the whole picture.
    int pixels = 0;
    double toShown = 0, toOther = 0, overall = 0;
};
// For a pixel drawn at level 200 in `shown` and 20 in `other`, a frame level of 190 adds 10 to
// toShown and 170 to toOther. All three images must be of one size.
Nearness nearness(const QImage& frame, const QImage& shown, const QImage& other) {
    Nearness n;
    double all = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const int f = level(frame.pixel(x, y)), a = level(shown.pixel(x, y)), b = level(other.pixel(x, y));
            all += std::abs(f - a);
            // Where both drawings look alike, a pixel cannot tell which of them the frame shows,
            // so it counts only towards the overall distance.
            if (std::abs(a - b) > 40) {
                ++n.pixels;
                n.toShown += std::abs(f - a);
                n.toOther += std::abs(f - b);
            }
        }
    }
    // Equal drawings leave no pixel to divide by. The means then stay 0, which is why callers also
    // check the pixel count.
    if (n.pixels) {
        n.toShown /= n.pixels;
        n.toOther /= n.pixels;
    }
    n.overall = all / (shown.width() * shown.height());
    return n;
}

// Blocks of 6 × 6 pixels whose mean differs clearly: a change of what is drawn, not the
// coding's noise around sharp edges.
int changedBlocks(const QImage& a, const QImage& b) {
    int n = 0;
    // Only whole blocks are compared: in a frame of 644 × 352 the last two columns and last four
    // rows are left out.
    for (int by = 0; by + 6 <= a.height(); by += 6) {
        for (int bx = 0; bx + 6 <= a.width(); bx += 6) {
            int sa = 0, sb = 0;
            for (int y = by; y < by + 6; ++y)
                for (int x = bx; x < bx + 6; ++x) {
                    sa += level(a.pixel(x, y));
                    sb += level(b.pixel(x, y));
                }
            // The sums run over 36 pixels, so this asks for means more than 20 levels apart. Noise
            // that brightens one pixel and darkens its neighbour cancels out in the sum.
            n += std::abs(sa - sb) > 36 * 20;
        }
    }
    return n;
}

}  // namespace

// Qt Test runs initTestCase first and skips the other tests if it fails. The shared recording is
// read by the four tests that follow the schedule ones; they must not change it.
class TestRecord : public QObject {
    Q_OBJECT
private:
    // Removed with everything in it when the test object goes. Tests that record into it each use
    // file names of their own.
    QTemporaryDir m_dir;
    QString m_data;      // route 12 and its announcements
    QString m_settings;  // a MIDI route-setting sound and a wave step sound
    // What recordRun reported about the shared recording: when each row appeared and when each
    // announcement began and ended.
    RecordResult m_sample;
    QString m_sampleFile;

private Q_SLOTS:
    void initTestCase();
    void schedule_data();
    void schedule();
    void sampleRouteHasOneVideoAndOneAudioStream();
    void framesShowTheRowsAsThePanelDrawsThem();
    void announcementsAndCuesAreHeardAndSilenceBetween();
    void soundStartsWithTheStepWithinAFrame();
    void stepsAtTheTimetable_data();
    void stepsAtTheTimetable();
    void englishNameTakesItsTurn_data();
    void englishNameTakesItsTurn();
    void mp4WithTheConsoleBeside();
    void longRouteRecordsWithoutAGap();
    void interruptedRunKeepsWhatWasDone();
    void cancelledBeforeTheFirstFrameLeavesNothing();
    void recordWindowRecordsTheRouteSet();
    void recordWindowStopKeepsWhatWasDone();
    void recordWindowNeedsARoute();
    void badInput_data();
    void badInput();
};

void TestRecord::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_data = m_dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(m_data));
    // Only these two files go into the folder. With no route file there, recordings from m_data
    // step by the interval and not by a timetable.
    QVERIFY(copyInto(m_data, QStringLiteral("12.hy3")));
    QVERIFY(copyInto(m_data, QStringLiteral("12tp.csv")));
    m_settings = m_dir.filePath(QStringLiteral("zelmora.in4"));
    // Writes a complete file of defaults first, because the `set` call below changes values in an
    // existing file.
    QVERIFY(runTool(QStringLiteral("zelmora-settings"), {QStringLiteral("defaults"), m_settings}));
    QVERIFY(runTool(QStringLiteral("zelmora-settings"),
                    {QStringLiteral("set"), m_settings,
                     QStringLiteral("route-setting sound=") + kBuild + QStringLiteral("/data/sounds/chime.mid"),
                     QStringLiteral("fixed step sound=") + kBuild + QStringLiteral("/data/sounds/chime.wav")}));

    // One recording of four rows that several tests look at.
    RecordOptions o;
    o.route = QStringLiteral("12");
    o.dataDir = m_data;
    o.settingsPath = m_settings;
    // A frame lasts 100 ms at this rate, which is where the 0.1 s tolerances in the tests come
    // from.
    o.fps = 10;
    o.toRow = 4;
    // Six seconds a row leave room for an announcement and a stretch of silence after it, which
    // the sound test measures.
    o.intervalMs = 6000;
    o.output = m_sampleFile = m_dir.filePath(QStringLiteral("run.webm"));
    // recordRun returns when the file is finished, so the tests can read it at once.
    m_sample = recordRun(o);
    QVERIFY2(m_sample.ok(), qPrintable(m_sample.error));
}

void TestRecord::schedule_data() {
    QTest::addColumn<std::optional<RouteFile>>("route");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("speed");
    // One entry for each change of row, in ms, counted from the moment the first row is shown.
    QTest::addColumn<std::vector<qint64>>("steps");
    QTest::addColumn<bool>("timed");
    using T = std::vector<qint64>;
    const auto none = std::optional<RouteFile>();
    // Four rows have three changes between them, one every 10 s.
    QTest::newRow("no times: every interval") << none << 1 << 4 << 1.0 << T{10000, 20000, 30000} << false;
    QTest::newRow("one row: no step") << none << 5 << 5 << 1.0 << T{} << false;
    // Departures at 100, 180 and 300 s, then a last stop with only an arrival.
    const RouteFile trip = timedRoute({{{}, 100}, {160, 180}, {300, 300}, {400, {}}});
    // The first row is left after the interval, at 10 s. The second departs 80 s after the first
    // and the third 200 s after it, giving 90 s and 210 s. The last row is not left, so its time
    // plays no part.
    QTest::newRow("times: the first row's interval, then departures")
        << std::optional(trip) << 1 << 4 << 1.0 << T{10000, 10000 + 80000, 10000 + 200000} << true;
    // Only the timetable's part is divided by the speed: 80 / 4 = 20 and 200 / 4 = 50 seconds,
    // each after the unchanged first interval.
    QTest::newRow("times compressed") << std::optional(trip) << 1 << 4 << 4.0 << T{10000, 30000, 60000} << true;
    // The departure of the starting row becomes the zero point: 300 − 180 = 120 s after the first
    // step.
    QTest::newRow("times from a later row") << std::optional(trip) << 2 << 4 << 1.0 << T{10000, 130000} << true;
    // The last stop has only an arrival; it is left at that time.
    QTest::newRow("last stop by its arrival") << std::optional(timedRoute({{{}, 0}, {{}, 30}, {60, {}}})) << 2 << 3
                                              << 1.0 << T{10000} << true;
    // A stop without a time cannot be followed: the whole trip goes by the interval.
    QTest::newRow("a stop without a time") << std::optional(timedRoute({{{}, 0}, {{}, {}}, {60, {}}})) << 1 << 3
                                           << 1.0 << T{10000, 20000} << false;
    // Two stops cannot cover three rows, so the interval applies to all of them.
    QTest::newRow("fewer stops than rows") << std::optional(timedRoute({{{}, 0}, {10, {}}})) << 1 << 3 << 1.0
                                           << T{10000, 20000} << false;
    // Times going back (a damaged trip) and compressed too far never bunch the steps up.
    QTest::newRow("times going back keep a gap")
        << std::optional(timedRoute({{{}, 100}, {{}, 50}, {{}, 40}, {60, {}}})) << 1 << 4 << 1.0
        << T{10000, 11000, 12000} << true;
    // 80 s and 200 s shrink to 80 and 200 ms, closer than the smallest gap of one second, so each
    // step is moved to one second after the one before.
    QTest::newRow("compressed to a second apart")
        << std::optional(trip) << 1 << 4 << 1000.0 << T{10000, 11000, 12000} << true;
}

void TestRecord::schedule() {
    QFETCH(std::optional<RouteFile>, route);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, speed);
    QFETCH(std::vector<qint64>, steps);
    QFETCH(bool, timed);
    // The interval is fixed at 10000 ms here, and the expected step times in the table rest on it.
    // A null route stands for having no timetable.
    const StepSchedule s = stepSchedule(route ? &*route : nullptr, from, to, 10000, speed);
    QCOMPARE(s.stepsMs, steps);
    QCOMPARE(s.fromTimetable, timed);
    // The last row stays up for the interval even when the steps follow a timetable.
    QCOMPARE(s.lastRowMs, qint64(10000));
}

void TestRecord::sampleRouteHasOneVideoAndOneAudioStream() {
    const Probe p = probe(m_sampleFile);
    QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
    QCOMPARE(p.videoStreams, 1);
    QCOMPARE(p.audioStreams, 1);
    QCOMPARE(p.videoCodec, QStringLiteral("vp9"));
    QCOMPARE(p.audioCodec, QStringLiteral("opus"));
    // The panel alone at scale 1. Other tests take a width above 644 as the sign that the console
    // was recorded beside it.
    QCOMPARE(QSize(p.width, p.height), QSize(644, 352));
    QCOMPARE(p.fps, 10.0);
    // The lamp test, the greeting on the first row, three steps six seconds apart and
    // the last row's six seconds.
    QVERIFY2(m_sample.durationMs >= 3000 + 3 * 6000 + 6000, qPrintable(QString::number(m_sample.durationMs)));
    // probe counts packets in the file, so a frame lost between drawing and writing would show up
    // here.
    QCOMPARE(p.videoFrames, m_sample.frames);
    QVERIFY(p.videoGapless);
    // Sound and picture end together, to within a frame.
    QVERIFY2(std::abs(p.videoDurationS - m_sample.durationMs / 1000.0) <= 0.1, qPrintable(QString::number(p.videoDurationS)));
    // The container's length covers both streams, so sound running on past the last picture would
    // be noticed here.
    QVERIFY2(std::abs(p.durationS - m_sample.durationMs / 1000.0) <= 0.1, qPrintable(QString::number(p.durationS)));
    QCOMPARE(m_sample.firstRow, 1);
    QCOMPARE(m_sample.lastRow, 4);
    QVERIFY(!m_sample.fromTimetable);
    // Readable by others like any new file, not only by its owner as a temporary one.
    QVERIFY(QFile::permissions(m_sampleFile) & QFileDevice::ReadOther);
    // Nothing of the temporary file is left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")), QStringList());
}

void TestRecord::framesShowTheRowsAsThePanelDrawsThem() {
    QCOMPARE(int(m_sample.rowsShown.size()), 4);
    for (int i = 0; i < 4; ++i) {
        const int row = m_sample.rowsShown[i].row;
        QCOMPARE(row, i + 1);
        // One second after the row appears, well inside its six seconds and clear of the change.
        const double at = m_sample.rowsShown[i].atMs / 1000.0 + 1.0;
        const QImage frame = frameAt(m_sampleFile, at);
        QVERIFY(!frame.isNull());
        const QImage shown = drawnRow(m_data, row, frame.size());
        // The comparison drawing is the next row; row 4 takes row 3, so that it is still a row
        // from this recording.
        const QImage other = drawnRow(m_data, row == 4 ? 3 : row + 1, frame.size());
        const Nearness n = nearness(frame, shown, other);
        const QString why = QStringLiteral("row %1 at %2 s: %3 pixels differ, %4 from it, %5 from the other, %6 overall")
                                .arg(row).arg(at).arg(n.pixels).arg(n.toShown).arg(n.toOther).arg(n.overall);
        // Enough differing pixels are needed first, or the two distances below would mean nothing.
        QVERIFY2(n.pixels > 100, qPrintable(why));
        // The frame must be more than three times nearer to its own row: a distance of 10 needs
        // more than 30 from the other.
        QVERIFY2(n.toShown * 3 < n.toOther, qPrintable(why));
        // Catches wrong content where the two drawings agree, which toShown and toOther do not
        // look at.
        QVERIFY2(n.overall < 8, qPrintable(why));
    }
    // The lamp test: every digit lit and "系統選別中".
    const QImage lamp = frameAt(m_sampleFile, 1.0);
    // One second in lies within the lamp test, whose drawing is row 0 of drawnRow. It is held
    // against row 1, the picture that follows it.
    const Nearness n = nearness(lamp, drawnRow(m_data, 0, lamp.size()), drawnRow(m_data, 1, lamp.size()));
    QVERIFY2(n.pixels > 100 && n.toShown * 3 < n.toOther && n.overall < 8,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(n.pixels).arg(n.toShown).arg(n.toOther).arg(n.overall)));
}

void TestRecord::announcementsAndCuesAreHeardAndSilenceBetween() {
    int rate = 0;
    const std::vector<float> sound = monoSound(m_sampleFile, rate);
    // FFmpeg decodes Opus at 48 kHz.
    QCOMPARE(rate, 48000);
    // The greeting and one announcement for each of the three steps.
    QCOMPARE(int(m_sample.spoken.size()), 4);
    // The MIDI route-setting sound rings during the lamp test, before any speech.
    QVERIFY(m_sample.spoken.front().atMs >= 3000);
    // Well before the first speech at 3 s or later, so any level here comes from the route-setting
    // sound.
    QVERIFY2(rms(sound, rate, 0.05, 0.6) > 0.005, qPrintable(QString::number(rms(sound, rate, 0.05, 0.6))));
    for (size_t i = 0; i < m_sample.spoken.size(); ++i) {
        const auto& s = m_sample.spoken[i];
        const double a = s.atMs / 1000.0, e = s.endMs / 1000.0;
        // Keeps the window below from being empty: with 0.1 s trimmed at both ends, at least 0.3 s
        // remain to be measured.
        QVERIFY2(e - a > 0.5, qPrintable(s.text));
        const double during = rms(sound, rate, a + 0.1, e - 0.1);
        QVERIFY2(during > 0.01, qPrintable(QStringLiteral("%1: %2").arg(s.text).arg(during)));
        // The last announcement has no successor, so no pause is measured after it.
        if (i + 1 < m_sample.spoken.size()) {
            const double next = m_sample.spoken[i + 1].atMs / 1000.0;
            // Must hold before the silence is measured. The window loses 0.2 s at each end, and
            // rms gives 0 for an empty range, so a pause that is too short would otherwise pass as
            // silent.
            QVERIFY2(next - e > 0.6, qPrintable(s.text));
            const double between = rms(sound, rate, e + 0.2, next - 0.2);
            QVERIFY2(between < 0.001, qPrintable(QStringLiteral("after %1: %2").arg(s.text).arg(between)));
        }
    }
}

void TestRecord::soundStartsWithTheStepWithinAFrame() {
    // The wave step sound and the announcement start as the next row appears.
    int rate = 0;
    const std::vector<float> sound = monoSound(m_sampleFile, rate);
    // Starts at the second row, because the first one follows the lamp test and not a step.
    for (size_t i = 1; i < m_sample.rowsShown.size(); ++i) {
        const double shown = m_sample.rowsShown[i].atMs / 1000.0;
        double onset = -1;
        // Looks from half a second before the row to half a second after it in 5 ms windows, 240
        // samples each at 48 kHz. Sound that comes too early is found as well as sound that comes
        // late.
        for (double t = shown - 0.5; t < shown + 0.5; t += 0.005) {
            if (rms(sound, rate, t, t + 0.005) > 0.003) {
                onset = t;
                break;
            }
        }
        // Without this check, a missing sound would be reported only as a large offset from the
        // start value −1.
        QVERIFY2(onset >= 0, qPrintable(QString::number(shown)));
        QVERIFY2(std::abs(onset - shown) <= 0.1, qPrintable(QStringLiteral("row at %1 s, sound at %2 s").arg(shown).arg(onset)));
    }
}

void TestRecord::stepsAtTheTimetable_data() {
    QTest::addColumn<bool>("matching");  // the route file's stops are the fare file's
    QTest::addColumn<double>("speed");
    QTest::addColumn<std::vector<qint64>>("gaps");  // ms between the rows shown
    // The first gap is the interval; the next two are the differences between departures at 0, 5
    // and 8 s past eight.
    QTest::newRow("times") << true << 1.0 << std::vector<qint64>{2000, 5000, 3000};
    // Speed 2 halves the 5 s and 3 s gaps but leaves the first row's interval at 2000 ms.
    QTest::newRow("times compressed") << true << 2.0 << std::vector<qint64>{2000, 2500, 1500};
    // A route file of another route: refused, with a note, and the interval instead.
    QTest::newRow("not the fare file's") << false << 1.0 << std::vector<qint64>{2000, 2000, 2000};
}

void TestRecord::stepsAtTheTimetable() {
    QFETCH(bool, matching);
    QFETCH(double, speed);
    QFETCH(std::vector<qint64>, gaps);
    QTemporaryDir dir;
    QVERIFY(copyInto(dir.path(), QStringLiteral("12.hy3")));
    DataIo io;
    // Loading the fare file supplies the row count and the stop names that the route file has to
    // match.
    QVERIFY(LoadFareFile(io, dir.path(), QStringLiteral("12"), 1).ok());
    RouteFile trip;
    trip.route = QStringLiteral("12");
    const int departures[] = {8 * 3600, 8 * 3600 + 5, 8 * 3600 + 8, 8 * 3600 + 13};
    for (int i = 1; i <= io.route.DataCount; ++i) {
        RouteStop stop;
        stop.name = matching ? io.table.stopName(i) : QStringLiteral("どこか");
        // The first four rows get the close departures; later ones follow a minute apart from 8:05
        // on, so times keep rising and no stop lacks one.
        stop.arrival = stop.departure = i <= 4 ? departures[i - 1] : 8 * 3600 + 60 * i;
        trip.stops.push_back(stop);
    }
    // No option names this file: recordRun finds it by the route number beside the fare file.
    QFile f(dir.filePath(QStringLiteral("12.route.toml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(writeRouteFile(trip));
    // Closing writes out buffered data, which has to be on disk before recordRun reads the file.
    f.close();
    RecordOptions o;
    o.route = QStringLiteral("12");
    o.dataDir = dir.path();
    o.fps = 10;
    o.toRow = 4;
    o.intervalMs = 2000;
    o.speed = speed;
    o.audio = false;
    o.output = dir.filePath(QStringLiteral("timed.webm"));
    const RecordResult r = recordRun(o);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.fromTimetable, matching);
    // A note is expected exactly when the route file was refused.
    QCOMPARE(r.note.isEmpty(), matching);
    QCOMPARE(int(r.rowsShown.size()), 4);
    std::vector<qint64> shown;
    for (size_t i = 1; i < r.rowsShown.size(); ++i)
        shown.push_back(r.rowsShown[i].atMs - r.rowsShown[i - 1].atMs);
    // Compared without tolerance; the expected gaps are whole multiples of the 100 ms frame.
    QCOMPARE(shown, gaps);
}

void TestRecord::englishNameTakesItsTurn_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("English names on") << true;
    QTest::newRow("off: the name stays") << false;
}

void TestRecord::englishNameTakesItsTurn() {
    // The line's turns run on the line's clock, not on its own real-time timer.
    QFETCH(bool, on);
    QTemporaryDir dir;
    QVERIFY(copyInto(dir.path(), QStringLiteral("12.hy3")));
    DataIo io;
    QVERIFY(LoadFareFile(io, dir.path(), QStringLiteral("12"), 1).ok());
    // These stops carry names but no times, so the recording goes by the interval.
    RouteFile trip;
    for (int i = 1; i <= io.route.DataCount; ++i) {
        RouteStop stop;
        stop.name = io.table.stopName(i);
        stop.nameEn = QStringLiteral("Stop %1").arg(i);
        trip.stops.push_back(stop);
    }
    QFile f(dir.filePath(QStringLiteral("12.route.toml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(writeRouteFile(trip));
    f.close();
    const QString settings = dir.filePath(QStringLiteral("zelmora.in4"));
    QVERIFY(runTool(QStringLiteral("zelmora-settings"), {QStringLiteral("defaults"), settings}));
    QVERIFY(runTool(QStringLiteral("zelmora-settings"),
                    {QStringLiteral("set"), settings, QStringLiteral("bilingual.line=%1").arg(on ? 1 : 0),
                     QStringLiteral("bilingual.line_seconds=3")}));
    RecordOptions o;
    o.route = QStringLiteral("12");
    o.dataDir = dir.path();
    o.settingsPath = settings;
    o.fps = 10;
    o.toRow = 2;
    // Longer than both moments examined below, so the two frames belong to the same row.
    o.intervalMs = 10000;
    o.audio = false;
    o.output = dir.filePath(QStringLiteral("english.webm"));
    const RecordResult r = recordRun(o);
    QVERIFY2(r.ok(), qPrintable(r.error));
    const double shown = r.rowsShown.at(0).atMs / 1000.0;
    // With turns of three seconds, 1 s falls into the first turn and 4.5 s into the second.
    // Comparing block means keeps coding noise from passing for a changed name.
    const int changed = changedBlocks(frameAt(o.output, shown + 1), frameAt(o.output, shown + 4.5));
    QVERIFY2(on ? changed > 30 : changed < 5, qPrintable(QString::number(changed)));
}

void TestRecord::mp4WithTheConsoleBeside() {
    RecordOptions o;
    o.route = QStringLiteral("12");
    // The recording starts at row 5 because of this, as firstRow confirms below; up to row 6 it
    // has two rows.
    o.section = QStringLiteral("5");
    o.dataDir = m_data;
    o.fps = 10;
    o.toRow = 6;
    o.intervalMs = 2000;
    o.console = true;
    o.format = VideoFormat::Mp4;
    o.output = m_dir.filePath(QStringLiteral("console.mp4"));
    const RecordResult r = recordRun(o);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.firstRow, 5);
    const Probe p = probe(o.output);
    QCOMPARE(p.videoStreams, 1);
    QCOMPARE(p.audioStreams, 1);
    QCOMPARE(p.videoCodec, QStringLiteral("h264"));
    QCOMPARE(p.audioCodec, QStringLiteral("aac"));
    QVERIFY(std::abs(p.durationS - r.durationMs / 1000.0) <= 0.1);
    // Requires more than 300 pixels beside the 644 of the panel, which only the added console can
    // fill.
    QVERIFY2(p.width > 644 + 300, qPrintable(QString::number(p.width)));
    QVERIFY(p.videoGapless);
    // Without sound: one stream.
    o.audio = false;
    // Everything else in the options stays the same, so the missing stream comes from audio alone.
    o.output = m_dir.filePath(QStringLiteral("silent.mp4"));
    QVERIFY(recordRun(o).ok());
    QCOMPARE(probe(o.output).audioStreams, 0);
}

void TestRecord::longRouteRecordsWithoutAGap() {
    // 301 stops, every name too long for the line, so that it scrolls at every stop.
    QTemporaryDir dir;
    // The header has a column for each ticket number from 1 to 150.
    QString csv = QStringLiteral("stop,ticket");
    for (int c = 1; c <= 150; ++c)
        csv += QStringLiteral(",%1").arg(c);
    csv += QLatin1Char('\n');
    // Ticket numbers go up by one a stop and stay at 150 from there on.
    for (int r = 1; r <= 301; ++r) {
        csv += QStringLiteral("第%1番停留所前総合運動公園野球場北口,%2").arg(r).arg(std::min(r, 150));
        // Only tickets already issued by stop r get a fare; the other columns hold 0. Fares run
        // from 100 to 990 yen-sized steps of 10: stop 2 with ticket 1 gives 110, and stop 91 with
        // ticket 1 wraps back to 100.
        for (int c = 1; c <= 150; ++c)
            csv += QStringLiteral(",%1").arg(c <= std::min(r, 150) ? 100 + 10 * (r - c) % 900 : 0);
        csv += QLatin1Char('\n');
    }
    QFile f(dir.filePath(QStringLiteral("301.csv")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(csv.toUtf8());
    f.close();
    QString err;
    QVERIFY2(runTool(QStringLiteral("zelmora-route"), {QStringLiteral("build"), f.fileName(), QStringLiteral("-o"),
                                                        dir.filePath(QStringLiteral("301.hy3"))}, &err),
             qPrintable(err));
    // toRow is left unset, so the recording runs to the route's last row.
    RecordOptions o;
    o.route = QStringLiteral("301");
    o.dataDir = dir.path();
    o.fps = 5;
    o.intervalMs = 1000;
    o.audio = false;
    o.output = dir.filePath(QStringLiteral("long.webm"));
    const RecordResult r = recordRun(o);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.lastRow, 301);
    QCOMPARE(int(r.rowsShown.size()), 301);
    // Not just the count: no row may be skipped, repeated or out of order.
    for (int i = 0; i < 301; ++i)
        QCOMPARE(r.rowsShown[i].row, i + 1);
    const Probe p = probe(o.output);
    QCOMPARE(p.videoFrames, r.frames);
    QVERIFY(p.videoGapless);
    // Three seconds of lamp test and at least one second for each row, 304 s in all.
    QVERIFY(r.durationMs >= 3000 + 301 * 1000);
    // The name moves between two frames at the same row.
    const double at = r.rowsShown[150].atMs / 1000.0;
    // Both moments lie within the single second of row 151, so a difference comes from the
    // scrolling and not from a step.
    const QImage a = frameAt(o.output, at + 0.2), b = frameAt(o.output, at + 0.8);
    QVERIFY2(changedPixels(a, b) > 100, qPrintable(QString::number(changedPixels(a, b))));
}

void TestRecord::interruptedRunKeepsWhatWasDone() {
    RecordOptions o;
    o.route = QStringLiteral("12");
    o.dataDir = m_data;
    o.fps = 25;
    o.intervalMs = 4000;
    o.output = m_dir.filePath(QStringLiteral("cut.webm"));
    std::atomic<bool> cancel{false};
    // recordRun reports progress while it works, and the callback raises the flag it watches. Five
    // seconds in, the lamp test is over and most of the route is still to come.
    const RecordResult r = recordRun(o, [&cancel](const RecordProgress& p) {
        if (p.recordedMs >= 5000)
            cancel = true;
    }, &cancel);
    // An interruption is not an error: ok() stays true and `interrupted` tells the two endings
    // apart.
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(r.interrupted);
    // lastRow is the row the run was meant to reach, while rowsShown ends where it was stopped.
    QVERIFY(r.lastRow > r.rowsShown.back().row);
    const Probe p = probe(o.output);
    QCOMPARE(p.videoStreams, 1);
    QCOMPARE(p.audioStreams, 1);
    QCOMPARE(p.videoFrames, r.frames);
    QVERIFY(std::abs(p.durationS - r.durationMs / 1000.0) <= 0.1);
}

void TestRecord::cancelledBeforeTheFirstFrameLeavesNothing() {
    RecordOptions o;
    o.route = QStringLiteral("12");
    o.dataDir = m_data;
    o.output = m_dir.filePath(QStringLiteral("never.webm"));
    // Raised before the call, so there is no frame worth keeping. Unlike the interrupted run
    // above, this one must report failure.
    const std::atomic<bool> cancel{true};
    const RecordResult r = recordRun(o, {}, &cancel);
    QVERIFY(!r.ok());
    QVERIFY(!QFile::exists(o.output));
}

namespace {

// The program on the recording host with route 12 set and stepped to row `row`.
struct Program {
    StubHost host;
    Simulation sim;
    // Declared last because it is built from the two members above; it is also destroyed before
    // them.
    ZelmoraApp app{sim, host.host()};
    Program(const QString& data, int row) {
        app.start();
        sim.options.fareFolder = data;
        sim.options.announcementFolder = data;
        // The record window is pointed at the tool in the build directory.
        app.setRecorderProgram(tool(QStringLiteral("zelmora-record")));
        // Row 0 leaves the program started but with no route set.
        if (row <= 0)
            return;
        for (int k : {10, 1, 2, 11, 1})
            app.route().KeypadKey(k);
        app.route().RouteReset(1);
        host.settle();
        for (int i = 1; i < row; ++i) {
            app.route().DataStep(1);
            host.settle();
        }
    }
};

}  // namespace

void TestRecord::recordWindowRecordsTheRouteSet() {
    Program p(m_data, 2);
    p.app.form1().recordAction()->trigger();
    RecordDialog* d = p.app.recordDialog();
    QVERIFY(d && d->isVisible());
    // From the row shown to the route's last, at the panel's zoom.
    QCOMPARE(d->fromBox()->value(), 2);
    // The last row of route 12.
    QCOMPARE(d->toBox()->value(), 33);
    QCOMPARE(d->scaleBox()->currentText(), QStringLiteral("1"));
    QVERIFY(d->fileEdit()->text().endsWith(QStringLiteral(".webm")));
    d->toBox()->setValue(3);
    d->consoleBox()->setChecked(true);
    const QString out = m_dir.filePath(QStringLiteral("window.webm"));
    d->fileEdit()->setText(out);
    // Connected before the click, so that the signal cannot be missed.
    QSignalSpy finished(d, &RecordDialog::recordingFinished);
    d->startButton()->click();
    QVERIFY(d->isRecording());
    QVERIFY(!d->startButton()->isEnabled() && d->stopButton()->isEnabled());
    // The program stays usable meanwhile: a step goes on as ever.
    p.app.route().DataStep(1);
    p.host.settle();
    // DataIndex counts from 0: one step on from row 2 is row 3, index 2.
    QCOMPARE(p.sim.io.route.DataIndex, qint16(2));
    QVERIFY(finished.wait(120000));
    // The signal carries success first and a text second, shown here if the recording failed.
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    // The bar counts in thousandths, so 1000 means finished.
    QCOMPARE(d->progressBar()->value(), 1000);
    QVERIFY(d->startButton()->isEnabled());
    const Probe probed = probe(out);
    QCOMPARE(probed.videoStreams, 1);
    QCOMPARE(probed.audioStreams, 1);
    QVERIFY(probed.width > 644);  // the console beside
}

void TestRecord::recordWindowStopKeepsWhatWasDone() {
    Program p(m_data, 1);
    p.app.openRecordDialog();
    RecordDialog* d = p.app.recordDialog();
    const QString out = m_dir.filePath(QStringLiteral("stopped.webm"));
    d->fileEdit()->setText(out);
    QSignalSpy finished(d, &RecordDialog::recordingFinished);
    d->startButton()->click();
    // Stopped once it has recorded a few seconds.
    QTRY_VERIFY_WITH_TIMEOUT(d->progressBar()->value() > 0, 60000);
    // The bar has moved by now, so there is something recorded to keep.
    d->stopButton()->click();
    QVERIFY(finished.wait(60000));
    // Stopping by hand still counts as success; only the status text says that the recording was
    // cut short.
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    QVERIFY2(d->statusLabel()->text().contains(QStringLiteral("中断しました")), qPrintable(d->statusLabel()->text()));
    const Probe probed = probe(out);
    QCOMPARE(probed.videoStreams, 1);
    QVERIFY(probed.videoGapless);
    QVERIFY(probed.durationS > 0 && probed.durationS < 60);
}

void TestRecord::recordWindowNeedsARoute() {
    Program p(m_data, 0);
    // Drops what starting the program logged, so that the comparison below sees only the refusal.
    p.host.log.clear();
    p.app.openRecordDialog();
    // The window is not even created; the user gets the report instead.
    QVERIFY(!p.app.recordDialog());
    QCOMPARE(p.host.log, QStringList{QStringLiteral("report 系統を設定してから録画します")});
}

// Exit code 1 stands for a run that failed on its data or files, 2 for a command line that is
// refused. `setup` names what badInput prepares in the folder, and {dir} is replaced there by the
// real path.
void TestRecord::badInput_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QStringList base{QStringLiteral("--data"), QStringLiteral("{dir}"), QStringLiteral("--fps"), QStringLiteral("25"),
                           QStringLiteral("--to"), QStringLiteral("2"), QStringLiteral("--interval"), QStringLiteral("1")};
    // The extra arguments come after the base ones, so for an option given twice, such as --fps,
    // the later value is the one under test.
    const auto with = [&base](QStringList more) { return base + more; };
    // The program's own messages, after the route they are about.
    QTest::newRow("missing route") << with({"--route", "99", "-o", "{dir}/out.webm"}) << "" << 1
                                   << "系統 99: 指定した系統のデータがありません";
    // Only the prefix naming the route is checked, not the reason after it.
    QTest::newRow("damaged fare file") << with({"--route", "77", "-o", "{dir}/out.webm"}) << "damaged" << 1 << "系統 77: ";
    QTest::newRow("damaged settings file")
        << with({"--route", "12", "--settings", "{dir}/bad.in4", "-o", "{dir}/out.webm"}) << "badsettings" << 1 << "bad.in4: エラー Code:62";
    QTest::newRow("missing settings file")
        << with({"--route", "12", "--settings", "{dir}/none.in4", "-o", "{dir}/out.webm"}) << "" << 1 << "none.in4";
    QTest::newRow("output folder missing") << with({"--route", "12", "-o", "{dir}/no/out.webm"}) << "" << 1 << "フォルダー";
    QTest::newRow("output is a folder") << with({"--route", "12", "-o", "{dir}/sub.webm"}) << "folder" << 1 << "通常のファイル";
    // A full disk: the file-size limit makes the writes fail part way.
    QTest::newRow("full disk") << with({"--route", "12", "-o", "{dir}/out.webm"}) << "limit" << 1 << "out.webm";
    QTest::newRow("data folder missing") << QStringList{"--route", "12", "--data", "{dir}/nowhere", "-o", "{dir}/out.webm"}
                                         << "" << 1 << "nowhere";
    QTest::newRow("no route") << with({"-o", "{dir}/out.webm"}) << "" << 2 << "--route";
    QTest::newRow("route not digits") << with({"--route", "1a", "-o", "{dir}/out.webm"}) << "" << 2 << "1a";
    QTest::newRow("scale") << with({"--route", "12", "--scale", "2.5", "-o", "{dir}/out.webm"}) << "" << 2 << "2.5";
    QTest::newRow("fps") << with({"--route", "12", "--fps", "24", "-o", "{dir}/out.webm"}) << "" << 2 << "24";
    QTest::newRow("format from the name") << with({"--route", "12", "-o", "{dir}/out.avi"}) << "" << 2 << "out.avi";
    // Code 1 and not 2: the number is well formed, and only the loaded route shows that it has no
    // row 40.
    QTest::newRow("row beyond the route") << with({"--route", "12", "--from", "40", "-o", "{dir}/out.webm"}) << "" << 1
                                          << "--from 40";
    QTest::newRow("interval") << with({"--route", "12", "--interval", "0", "-o", "{dir}/out.webm"}) << "" << 2
                              << "--interval";
    QTest::newRow("unknown option") << with({"--route", "12", "--loud", "-o", "{dir}/out.webm"}) << "" << 2 << "--loud";
}

void TestRecord::badInput() {
    QFETCH(QStringList, args);
    QFETCH(QString, setup);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // Route 12 is complete in every case, so a failure comes from the one thing the case changes.
    QVERIFY(copyInto(dir.path(), QStringLiteral("12.hy3")));
    QVERIFY(copyInto(dir.path(), QStringLiteral("12tp.csv")));
    if (setup == QLatin1String("damaged")) {
        QFile f(dir.filePath(QStringLiteral("77.hy3")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file closes at the end of this block, before the tool is started.
        f.write(QByteArray(100, '\xff'));
    } else if (setup == QLatin1String("badsettings")) {
        QFile f(dir.filePath(QStringLiteral("bad.in4")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a settings file");
    } else if (setup == QLatin1String("folder")) {
        // A folder takes the very name that the recording is to be written to.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.webm")));
    }
    // Listed after the setup, so prepared files count as expected and anything the tool leaves
    // behind stands out at the end.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QStringList concrete;
    // Taken by value because replace changes the string in place.
    for (QString a : args)
        concrete << a.replace(QStringLiteral("{dir}"), dir.path());
    QProcess p;
    if (setup == QLatin1String("limit")) {
#ifdef Q_OS_UNIX
        // Runs in the child process just before the tool starts, so the limit does not touch the
        // test program.
        p.setChildProcessModifier([] {
            // 16 KiB for both the soft and the hard limit. Exceeding it raises SIGXFSZ, which ends
            // a process by default; the check for a normal exit thus also requires the tool to
            // survive that signal.
            const struct rlimit limit{16 * 1024, 16 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
#else
        QSKIP("file-size limits are set with setrlimit");
#endif
    }
    p.start(tool(QStringLiteral("zelmora-record")), concrete);
    QVERIFY(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Checked before the exit code, which has no meaning after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // QVERIFY2 and not QCOMPARE, so that a failure prints what the tool said.
    QVERIFY2(p.exitCode() == code, qPrintable(err));
    // (A library may say something of its own before.)
    QVERIFY2(err.trimmed().split(QLatin1Char('\n')).last().startsWith(QStringLiteral("zelmora-record: ")), qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
    // No file left, not even a temporary one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

// Sets up a full application object with an event loop, which the widgets drawn in drawnRow and
// the record window need.
QTEST_MAIN(TestRecord)
#include "test_record.moc"
