// SPDX-License-Identifier: GPL-3.0-or-later
// The speech engine's voice dialog: each slider applies at once, the values persist.
#include <QApplication>
#include <QSlider>
#include <QtTest>

#include "app/voicedialog.h"
#include "sound/kana.h"
#include "sound/speech.h"

class TestVoiceDialog : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void voiceDialogAppliesAtOnceAndPersists();
};

void TestVoiceDialog::voiceDialogAppliesAtOnceAndPersists() {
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
        // The English voice's own sliders change the English voice alone.
        dialog->englishRateSlider()->setValue(120);
        dialog->englishVolumeSlider()->setValue(90);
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
    QCOMPARE(again->englishVoice(), (VoiceSettings{120, VoiceSettings::DefaultPitch, 90}));
}

QTEST_MAIN(TestVoiceDialog)
#include "test_voicedialog.moc"
