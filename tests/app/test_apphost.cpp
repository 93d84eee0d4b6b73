// The real host: cue sounds on the real output whose synchronous end arrives as a
// continuation on the event loop, the speech engine it hands out, and the voice dialog.
#include <QApplication>
#include <QSlider>
#include <QtTest>

#include "app/apphost.h"
#include "app/voicedialog.h"
#include "sound/kana.h"
#include "sound/pcm.h"
#include "sound/speech.h"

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
    void speechEngineSpeaks();
    void voiceDialogAppliesAtOnceAndPersists();
};

void TestAppHost::synchronousCueIsAContinuation() {
    const QString file = m_dir.filePath(QStringLiteral("cue.wav"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toneWav(500));
    f.close();
    AppHost app;
    Host host = app.host();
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
    AppHost app;
    auto engine = app.host().speech.createEngine();
    QVERIFY2(engine, "the Japanese speech engine must start (MeCab, espeak-ng, audio output)");
    engine->speak(QStringLiteral("次は、市役所前です。"));
    QCOMPARE(engine->status(), 0);
    engine->stop();
}

void TestAppHost::voiceDialogAppliesAtOnceAndPersists() {
    const SpeechConfig c{defaultDictionaryDir(), userDictionaryPath(), m_dir.filePath(QStringLiteral("dialog.voice"))};
    auto engine = JapaneseSpeech::create(c);
    QVERIFY(engine);
    QWidget owner;
    QString title;
    QWidget* parent = nullptr;
    int volumeWhileOpen = -1, rateWhileOpen = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<VoiceSettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        parent = dialog->parentWidget();
        dialog->volumeSlider()->setValue(40);
        dialog->rateSlider()->setValue(250);
        volumeWhileOpen = engine->voice().volume;
        rateWhileOpen = engine->voice().rate;
        dialog->accept();
    });
    showVoiceSettings(*engine, &owner, QStringLiteral("音声の調節"));
    QCOMPARE(title, QStringLiteral("音声の調節"));
    QCOMPARE(parent, &owner);
    QCOMPARE(volumeWhileOpen, 40);  // applied the moment the slider moved
    QCOMPARE(rateWhileOpen, 250);
    engine.reset();
    // A restart finds the values again.
    auto again = JapaneseSpeech::create(c);
    QVERIFY(again);
    QCOMPARE(again->voice().volume, 40);
    QCOMPARE(again->voice().rate, 250);
}

QTEST_MAIN(TestAppHost)
#include "test_apphost.moc"
