// SPDX-License-Identifier: GPL-3.0-or-later
// The real host: cue sounds on the real output (from the sound module it loads) whose
// synchronous end arrives as a continuation on the event loop, and the speech engine it
// hands out, with the module loaded on its own thread or at its first use.
#include <QApplication>
#include <QSlider>
#include <QtTest>

#include "app/apphost.h"
#include "sound/pcm.h"

namespace {
QByteArray toneWav(int ms) {
    std::vector<qint16> s(static_cast<size_t>(22050 * ms / 1000), 0);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<qint16>((i / 25) % 2 ? 8000 : -8000);
    return makeWav(s.data(), static_cast<qsizetype>(s.size()), 22050, 1);
}
}  // namespace

class TestAppHost : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void synchronousCueIsAContinuation();
    void speechEngineSpeaks_data() { loadings(); }
    void speechEngineSpeaks();
    void withoutTheSoundModuleNothingPlays_data() { loadings(); }
    void withoutTheSoundModuleNothingPlays();

private:
    static void loadings() {
        QTest::addColumn<SoundLoad>("where");
        QTest::newRow("own thread") << SoundLoad::OnItsOwnThread;
        QTest::newRow("first use") << SoundLoad::AtFirstUse;
    }
};

void TestAppHost::synchronousCueIsAContinuation() {
    const QString file = m_dir.filePath(QStringLiteral("cue.wav"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toneWav(500));
    f.close();
    AppHost app;
    Host host = app.host();
    // The first cue waits for the sound module to load and the output to open (in the
    // program both are long done by then): an asynchronous one takes that wait before the
    // timing starts.
    host.sounds.SndPlay(file, QStringLiteral("S2"), false, 0, [] {});
    host.sounds.SndCloseAll();
    QElapsedTimer t;
    t.start();
    bool done = false;
    host.sounds.SndPlay(file, QStringLiteral("S2"), true, 0, [&done] { done = true; });
    // The event loop keeps running while the cue plays: a timer fires meanwhile.
    QVERIFY(t.elapsed() < 200);
    bool ticked = false;
    host.clock.after(100, [&ticked] { ticked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ticked, 1000);
    QVERIFY(!done);
    QTRY_VERIFY_WITH_TIMEOUT(done, 4000);
    QVERIFY2(t.elapsed() >= 450, qPrintable(QString::number(t.elapsed())));
    host.sounds.SndCloseAll();
}

void TestAppHost::speechEngineSpeaks() {
    QFETCH(SoundLoad, where);
    AppHost app(AppHost::soundModuleCandidates(), {}, where);
    auto engine = app.host().speech.createEngine();
    QVERIFY2(engine, "the Japanese speech engine must start (MeCab, espeak-ng, audio output)");
    engine->speak(QStringLiteral("次は、市役所前です。"), QString());
    QCOMPARE(engine->status(), 0);
    engine->stop();
}

void TestAppHost::withoutTheSoundModuleNothingPlays() {
    // A program whose sound module is missing runs silent: a synchronous cue ends at once
    // and there is no speech engine (the announcements show speech as unavailable).
    const QString missing = m_dir.filePath(QStringLiteral("nowhere/zelmora-sound"));
    QFile broken(m_dir.filePath(QStringLiteral("broken.so")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a shared object");
    broken.close();
    QFETCH(SoundLoad, where);
    AppHost app({missing, broken.fileName()}, {}, where);
    Host host = app.host();
    bool done = false;
    host.sounds.SndPlay(QStringLiteral(ZELMORA_SOURCE_DIR "/data/sounds/chime.wav"), QStringLiteral("S2"), true, 0,
                        [&done] { done = true; });
    QVERIFY(done);
    host.sounds.SndCloseAll();
    QVERIFY(!host.speech.createEngine());
}

QTEST_MAIN(TestAppHost)
#include "test_apphost.moc"
