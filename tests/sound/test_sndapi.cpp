// SPDX-License-Identifier: GPL-3.0-or-later
// The sound player: slot rules on a recording media service, the MIDI helpers, and the
// real SDL output (the dummy driver when there is no sound card, which plays in real time).
#include <QtTest>

#ifdef ZELMORA_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

#include "sound/pcm.h"
#include "sound/sdlaudio.h"
#include "sound/sdlmedia.h"
#include "sound/sndapi.h"
#include "core/systemclock.h"
#include "soundfixtures.h"

using namespace fixtures;

// Qt Test runs the private slots in declaration order, calling a slot once per row when a matching
// _data slot exists. The first groups use a stub clock or plain sample buffers and need no sound
// output; the slots starting with "real" go through SdlMediaService or SdlAudio and take real
// time.
class TestSndApi : public QObject {
    Q_OBJECT
private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    SystemClock m_clock;
    // Does not check that the file exists, which the missing-file rows rely on. An empty name
    // would give the folder itself, so tests of the empty name pass it straight to the player.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Plays on the real output and the real clock; returns how long the call itself took.
    qint64 play(SoundPlayer& player, const QString& file, const QString& slot, bool synchronous,
                bool* done = nullptr) {
        QElapsedTimer t;
        t.start();
        // The pause is 0 here. The callback copies the pointer, not the flag, and for a
        // synchronous sound it runs after this call has returned, so the caller's flag must still
        // exist then. A null pointer means the caller does not care about the end.
        player.SndPlay(file, slot, synchronous, 0, [done] { if (done) *done = true; });
        return t.elapsed();
    }

private Q_SLOTS:
    void initTestCase();
    void slotCommands_data();
    void slotCommands();
    void replacedSoundEndsTheWait();
    void closeAllClosesFourSlotsInOrder();

    void midiDuration_data();
    void midiDuration();
    void midiCueFrames_data();
    void midiCueFrames();
    void fadeReachesSilence();

    void realEndings_data();
    void realEndings();
    void realNothingSentKeepsSlotPlaying_data();
    void realNothingSentKeepsSlotPlaying();
    void realSynchronousEndsWithItsSound_data();
    void realSynchronousEndsWithItsSound();
    void realAsynchronousReturnsAtOnce();
    void realReplacedSoundStops();
    void realOtherSlotsOverlap();
    void realRestartStartsFromBeginning();
    void realMidiEndsWithTheMusic();
    void realWrongContentIsNotHeard_data();
    void realWrongContentIsNotHeard();
    void realCloseAll();
    void realIdleOutputClosesAndOpensAgain();
    void soundLibraryMessagesStayOffTheTerminal();
};

// Runs once before the other tests. The same bytes are written under several endings, so a
// difference in behaviour between those files can come only from the name.
void TestSndApi::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QByteArray shortWav = toneWav(300);
    // Each note lasts 240 of the 480 ticks in a quarter note, and a quarter note lasts 0.5 s, so
    // three notes take 3 × 0.25 = 0.75 s.
    const QByteArray mid = melody({72, 76, 79}, 240);  // 0.75 s of music
    for (const char* name : {"a.WAV", "b.wav", "c.Wav", "f.wave", "h.WAVE"})
        QVERIFY(writeFile(path(QString::fromLatin1(name)), shortWav));
    for (const char* name : {"d.MID", "e.mid", "g.midi"})
        QVERIFY(writeFile(path(QString::fromLatin1(name)), mid));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("音 声")));
    QVERIFY(writeFile(path(QStringLiteral("音 声/chime sound.wav")), shortWav));
    // A folder with a sound's ending: a check for mere existence would accept it.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.wav")));
    // The two 4 s tones outlast every other wave file here by far, so a slot that is still busy
    // after a short sound's time shows that the wrong one is playing.
    QVERIFY(writeFile(path(QStringLiteral("long.wav")), toneWav(4000)));
    QVERIFY(writeFile(path(QStringLiteral("long2.wav")), toneWav(4000, 22050, 660)));
    QVERIFY(writeFile(path(QStringLiteral("one.wav")), toneWav(600)));
    QVERIFY(writeFile(path(QStringLiteral("tone.mid")), mid));
    // The ending and the content disagree in this file and the next. The ending chooses the
    // device, so the mismatch must come out when the file is opened.
    QVERIFY(writeFile(path(QStringLiteral("wave-inside.mid")), shortWav));
    QVERIFY(writeFile(path(QStringLiteral("midi-inside.wav")), mid));
    // 5000 equal bytes, with neither a wave nor a MIDI header.
    QVERIFY(writeFile(path(QStringLiteral("garbage.wav")), QByteArray(5000, '\x55')));
}

void TestSndApi::slotCommands_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<int>("pause");
    QTest::addColumn<QStringList>("commands");

    // A synchronous sound returns at once and finishes ("done") when the sound (200 ms
    // here) has ended; an asynchronous one finishes before it returns.
    const auto wave = [](const QString& name, bool wait) {
        // Builds the expected log for a wave file. The asynchronous form has an extra stop between
        // open and play, and its "done" comes before "returned"; the synchronous form has no stop
        // and finishes after the clock's wait.
        QStringList c{"close panelS2", QStringLiteral("open \"%1\" type waveaudio alias panelS2 wait").arg(name)};
        if (wait)
            c << "play panelS2 from 0" << "wait 200" << "returned" << "done";
        else
            c << "stop panelS2" << "play panelS2 from 0" << "done" << "returned";
        return c;
    };
    QTest::newRow(".WAV synchronous") << "a.WAV" << true << 0 << wave("a.WAV", true);
    QTest::newRow(".wav asynchronous") << "b.wav" << false << 0 << wave("b.wav", false);
    QTest::newRow(".MID as sequencer") << "d.MID" << true << 0
                                       << QStringList{"close panelS2", "open \"d.MID\" type sequencer alias panelS2 wait",
                                                      "play panelS2 from 0", "wait 200", "returned", "done"};
    QTest::newRow(".mid asynchronous") << "e.mid" << false << 0
                                       << QStringList{"close panelS2", "open \"e.mid\" type sequencer alias panelS2 wait",
                                                      "stop panelS2", "play panelS2 from 0", "done", "returned"};
    // The pause starts after the sound has ended, so the log shows 200 and then 250 as two waits,
    // with "done" after both.
    QTest::newRow("synchronous then the pause") << "a.WAV" << true << 250
                                                << QStringList{"close panelS2",
                                                               "open \"a.WAV\" type waveaudio alias panelS2 wait",
                                                               "play panelS2 from 0", "wait 200", "returned",
                                                               "wait 250", "done"};
    // Other endings only close the slot: what played there stops and nothing new plays.
    QTest::newRow(".wave closes only") << "f.wave" << true << 0 << QStringList{"close panelS2", "done", "returned"};
    // This ending differs from .WAV by one letter, so matching on the start of the ending would
    // wrongly play it.
    QTest::newRow(".WAVE closes only") << "h.WAVE" << false << 0 << QStringList{"close panelS2", "done", "returned"};
    QTest::newRow(".midi closes only") << "g.midi" << false << 0 << QStringList{"close panelS2", "done", "returned"};
    // The expected log holds the bare file name because the recorder strips the folder.
    QTest::newRow("path with blanks") << "音 声/chime sound.wav" << false << 0 << wave("chime sound.wav", false);
    // No command at all: whatever the slot plays goes on.
    QTest::newRow("empty name sends nothing") << "" << true << 0 << QStringList{"done", "returned"};
    // Asked for as synchronous, yet "done" precedes "returned": with no sound there is nothing to
    // wait for.
    QTest::newRow("missing file sends nothing") << "nothing.wav" << true << 0 << QStringList{"done", "returned"};
    QTest::newRow("folder named like a sound sends nothing") << "folder.wav" << true << 0 << QStringList{"done", "returned"};
}

void TestSndApi::slotCommands() {
    QFETCH(QString, file);
    QFETCH(bool, synchronous);
    QFETCH(int, pause);
    QFETCH(QStringList, commands);
    // The stub serves as both clock and log. The recorder writes into the same list, so media
    // commands and waits appear in the order they happened. Its sounds last the default 200 ms of
    // this clock's time.
    StubHost clock;
    RecordingMedia media(clock.log, false, &clock);
    SoundPlayer player(media, clock, QStringLiteral("panel"));
    player.SndPlay(file.isEmpty() ? file : path(file), QStringLiteral("S2"), synchronous, pause,
                   [&clock] { clock.log << QStringLiteral("done"); });
    // Logged before the clock is settled, so anything after this entry in the log happened once
    // SndPlay had returned.
    clock.log << QStringLiteral("returned");
    clock.settle();
    // Joined into one string so that a failure prints both whole sequences.
    QCOMPARE(clock.log.join(QLatin1Char('|')), commands.join(QLatin1Char('|')));
}

// The recorded sound would last 5000 ms. Closing erases its start time, so its remaining time
// drops to 0 and the wait can end early; the final check on elapsed time proves it did not run its
// full length.
void TestSndApi::replacedSoundEndsTheWait() {
    StubHost clock;
    RecordingMedia media(clock.log, true, &clock, 5000);
    SoundPlayer player(media, clock, QStringLiteral("zelmora"));
    bool done = false;
    player.SndPlay(path(QStringLiteral("a.WAV")), QStringLiteral("S2"), true, 0, [&done] { done = true; });
    clock.advance(100);
    QVERIFY(!done);
    // Closing the slots (the quit) cuts the sound: the wait ends at its next look.
    player.SndCloseAll();
    clock.settle();
    QVERIFY(done);
    QVERIFY(clock.elapsedMs() < 5000);
}

// Nothing has been opened, yet four close commands are expected: the player closes by slot name
// without first asking what is open. Each alias is the player's prefix followed by the slot, such
// as "zelmora" and "S1".
void TestSndApi::closeAllClosesFourSlotsInOrder() {
    QStringList log;
    RecordingMedia media(log);
    StubHost clock;
    SoundPlayer player(media, clock, QStringLiteral("zelmora"));
    player.SndCloseAll();
    QCOMPARE(log, (QStringList{"close zelmoraS1", "close zelmoraS2", "close zelmoraS3", "close zelmoraS4"}));
}

void TestSndApi::midiDuration_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<double>("seconds");  // < 0: malformed

    // 3 notes × 480 ticks are 3 quarter notes, at 0.5 s each 1.5 s.
    QTest::newRow("three quarter-length notes at 120") << melody({60, 64, 67}, 480) << 1.5;
    // The tempo is 1,000,000 µs a quarter note, so two notes take 2 s.
    QTest::newRow("slower tempo") << melody({60, 64}, 480, 1000000) << 2.0;
    {
        // Tempo halves after one beat: 0.5 s + 1 beat at 1 s.
        QByteArray ev = varLen(0) + QByteArray("\x90\x3C\x64", 3) + varLen(480) + QByteArray("\xFF\x51\x03", 3) +
                        be(1000000, 3) + varLen(480) + QByteArray("\x80\x3C\x00", 3) + varLen(0) +
                        QByteArray("\xFF\x2F\x00", 3);
        // No tempo is set at the start, so the first beat depends on the MIDI default of 500,000
        // µs a quarter note.
        QTest::newRow("tempo change inside") << midiHeader(0, 1, 480) + midiTrack(ev) << 1.5;
    }
    {
        // Running status: the second note-on and both note-offs omit their status byte.
        QByteArray ev = varLen(0) + QByteArray("\x90\x3C\x64", 3) + varLen(0) + QByteArray("\x40\x64", 2) +
                        varLen(960) + QByteArray("\x3C\x00", 2) + varLen(0) + QByteArray("\x40\x00", 2) + varLen(0) +
                        QByteArray("\xFF\x2F\x00", 3);
        // The note-offs are note-ons with velocity 0, since running status keeps 0x90 in force.
        // The 960 ticks are two quarter notes at the default tempo, 1.0 s.
        QTest::newRow("running status") << midiHeader(0, 1, 480) + midiTrack(ev) << 1.0;
    }
    {
        // Format 1: a tempo track and a longer note track; the longest track decides.
        QByteArray tempo = varLen(0) + QByteArray("\xFF\x51\x03", 3) + be(250000, 3) + varLen(0) +
                           QByteArray("\xFF\x2F\x00", 3);
        QByteArray notes = varLen(0) + QByteArray("\x90\x3C\x64", 3) + varLen(1920) + QByteArray("\x80\x3C\x00", 3) +
                           varLen(0) + QByteArray("\xFF\x2F\x00", 3);
        // The tempo track has no length of its own, but its tempo must govern the other track:
        // 1920 ticks are 4 quarter notes at 0.25 s, 1.0 s. Timing the note track by itself at the
        // default tempo would give 2.0.
        QTest::newRow("format 1, two tracks") << midiHeader(1, 2, 480) + midiTrack(tempo) + midiTrack(notes) << 1.0;
    }
    {
        // 25 frames a second, 40 ticks a frame: 1000 ticks a second.
        QByteArray ev = varLen(0) + QByteArray("\x90\x3C\x64", 3) + varLen(2000) + QByteArray("\x80\x3C\x00", 3) +
                        varLen(0) + QByteArray("\xFF\x2F\x00", 3);
        // The high byte of the division, 0xE7, is -25 as a signed byte and gives the frame rate;
        // the low byte, 0x28, is 40 ticks a frame. So 2000 ticks last 2 s, whatever the tempo.
        QTest::newRow("SMPTE time") << midiHeader(0, 1, 0xE728) + midiTrack(ev) << 2.0;
    }
    const QByteArray good = melody({60}, 480);
    // The end-of-track event and its delta take 4 bytes, so cutting 5 also removes the last byte
    // of the note-off, and the length in the track header now exceeds the data.
    QTest::newRow("truncated track") << good.left(good.size() - 5) << -1.0;
    QTest::newRow("not a MIDI file") << toneWav(100) << -1.0;
    QTest::newRow("empty") << QByteArray() << -1.0;
    {
        // The declared length is just under the largest signed 32-bit value. The track data starts
        // at byte 22, so adding the two in 32 bits would overflow and could slip past a bounds
        // check.
        QByteArray huge = midiHeader(0, 1, 480) + "MTrk" + be(0x7FFFFFF0, 4) + QByteArray("\x00\xFF\x2F\x00", 4);
        QTest::newRow("track length beyond the file") << huge << -1.0;
    }
    {
        // Four bytes in a row announce another one, but a MIDI variable-length number has at most
        // four bytes.
        QByteArray ev = QByteArray("\xFF\xFF\xFF\xFF\x7F", 5) + QByteArray("\xFF\x2F\x00", 3);
        QTest::newRow("delta longer than four bytes") << midiHeader(0, 1, 480) + midiTrack(ev) << -1.0;
    }
}

void TestSndApi::midiDuration() {
    QFETCH(QByteArray, file);
    QFETCH(double, seconds);
    // An empty optional marks a malformed file, which keeps it distinct from a valid file of
    // length 0.
    const std::optional<double> d = midiDurationSeconds(file);
    if (seconds < 0) {
        QVERIFY(!d);
    } else {
        QVERIFY(d);
        // QCOMPARE on doubles allows a tiny relative difference, so rounding in the tick
        // arithmetic does not fail a row.
        QCOMPARE(*d, seconds);
    }
}

void TestSndApi::midiCueFrames_data() {
    QTest::addColumn<int>("loudFrames");   // frames of full sound at the start
    QTest::addColumn<int>("ditherFrames"); // then frames of ±1 dither, then silence
    QTest::addColumn<double>("music");     // music length in seconds; < 0 unknown
    QTest::addColumn<int>("expected");

    // 1000 frames a second in these rows.
    QTest::newRow("dither tail cut, music end far") << 1200 << 3000 << 5.0 << 1200;
    // At 1000 frames a second one millisecond is one frame, so the release time can be added to
    // the 1000 frames of music directly. The sound is still loud there, so silence cannot be what
    // ends it.
    QTest::newRow("long ringing cut at music end + release") << 4000 << 0 << 1.0 << 1000 + MidiReleaseMs;
    // With no music length there is no upper limit, and the cut falls where the dither starts.
    QTest::newRow("unknown music: silence decides") << 4000 << 2000 << -1.0 << 4000;
    // Dither of ±1 counts as silence, so the result is 0 even though the music is said to last 2
    // s.
    QTest::newRow("all silent keeps nothing") << 0 << 500 << 2.0 << 0;
}

void TestSndApi::midiCueFrames() {
    QFETCH(int, loudFrames);
    QFETCH(int, ditherFrames);
    QFETCH(double, music);
    QFETCH(int, expected);
    const int rate = 1000, channels = 2;
    // 500 frames of pure zeros follow the loud and dithered parts. The first row thus has 1200 +
    // 3000 + 500 = 4700 frames, or 9400 samples in two channels.
    std::vector<qint16> s(size_t(loudFrames + ditherFrames + 500) * channels, 0);
    for (int f = 0; f < loudFrames; ++f)
        s[size_t(f) * channels] = s[size_t(f) * channels + 1] = qint16((f % 2) ? 9000 : -9000);
    // The dither is written to the first channel only; the second stays at zero.
    for (int f = loudFrames; f < loudFrames + ditherFrames; ++f)
        s[size_t(f) * channels] = qint16((f % 2) ? 1 : -1);
    const qsizetype frames = qsizetype(s.size()) / channels;
    // Turns the table's negative marker into the "unknown length" the function takes.
    const std::optional<double> m = music < 0 ? std::nullopt : std::optional<double>(music);
    // The leading colons are needed: inside this class the plain name means the test slot, which
    // hides the function under test.
    QCOMPARE(::midiCueFrames(s.data(), frames, channels, rate, m), qsizetype(expected));
}

void TestSndApi::fadeReachesSilence() {
    std::vector<qint16> s(400, 10000);  // 200 stereo frames; the first 100 are faded
    // 100 kept frames, 2 channels and a fade of 50. Samples are interleaved, so frame n starts at
    // index 2n: the checks look at frame 0 ahead of the fade, 75 within it, 99 at its end and 100
    // past it.
    fadeOutTail(s.data(), 100, 2, 50);
    QCOMPARE(s[0], qint16(10000));         // before the fade
    QCOMPARE(s[2 * 99], qint16(0));        // the last kept frame is silent: no click
    QVERIFY(s[2 * 75] > 0 && s[2 * 75] < 10000);
    QCOMPARE(s[2 * 100], qint16(10000));   // beyond the kept frames untouched
}

// Case does not matter for .wav and .mid; the longer spellings do not play.
void TestSndApi::realEndings_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("plays");
    QTest::newRow(".WAV") << "a.WAV" << true;
    QTest::newRow(".wav") << "b.wav" << true;
    QTest::newRow(".Wav") << "c.Wav" << true;
    QTest::newRow(".MID") << "d.MID" << true;
    QTest::newRow(".mid") << "e.mid" << true;
    QTest::newRow(".wave") << "f.wave" << false;
    QTest::newRow(".midi") << "g.midi" << false;
}

void TestSndApi::realEndings() {
    QFETCH(QString, file);
    QFETCH(bool, plays);
    SdlMediaService media;
    SoundPlayer player(media, m_clock, QStringLiteral("zelmora"));
    const QString s2 = player.alias(QStringLiteral("S2"));
    // The slot is made busy first, so a row that must not play also has to show that the earlier
    // sound was cut.
    play(player, path(QStringLiteral("long.wav")), QStringLiteral("S2"), false);
    QVERIFY(media.isPlaying(s2));
    play(player, path(file), QStringLiteral("S2"), false);
    QCOMPARE(media.isOpen(s2), plays);
    QCOMPARE(media.isPlaying(s2), plays);
    // The length is asked only when a sound is open. The short files lie far below 1500 ms and the
    // replaced one is 4000 ms, so this tells them apart.
    if (plays)
        QVERIFY(media.lengthMs(s2) < 1500);  // the new sound, not the long one
}

void TestSndApi::realNothingSentKeepsSlotPlaying_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("empty name") << "";
    QTest::newRow("missing file") << "nothing.wav";
}

void TestSndApi::realNothingSentKeepsSlotPlaying() {
    QFETCH(QString, file);
    SdlMediaService media;
    SoundPlayer player(media, m_clock, QStringLiteral("zelmora"));
    play(player, path(QStringLiteral("long.wav")), QStringLiteral("S2"), false);
    bool done = false;
    // A synchronous call, so a player that waited for the old sound would leave the flag unset for
    // up to 4 s.
    play(player, file.isEmpty() ? file : path(file), QStringLiteral("S2"), true, &done);
    QVERIFY(done);  // nothing to wait for
    QVERIFY(media.isPlaying(player.alias(QStringLiteral("S2"))));
}

void TestSndApi::realSynchronousEndsWithItsSound_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("ms");
    QTest::newRow("wave") << "one.wav" << 600;
    QTest::newRow("path with blanks and kana") << "音 声/chime sound.wav" << 300;
}

void TestSndApi::realSynchronousEndsWithItsSound() {
    QFETCH(QString, file);
    QFETCH(int, ms);
    SdlMediaService media;
    SoundPlayer player(media, m_clock, QStringLiteral("zelmora"));
    QElapsedTimer t;
    t.start();
    bool done = false;
    // The call returns at once; the caller's continuation runs when the sound has ended.
    QVERIFY(play(player, path(file), QStringLiteral("S2"), true, &done) < 200);
    // Together with the short call above, this shows the wait happens after the return, not inside
    // it.
    QVERIFY(!done);
    // Keeps the event loop running while it polls; the continuation needs that in order to be
    // called.
    QTRY_VERIFY_WITH_TIMEOUT(done, ms + 3000);
    const qint64 elapsed = t.elapsed();
    // It really waits for the sound (which the output consumes in real time) and no longer.
    QVERIFY2(elapsed >= ms * 9 / 10, qPrintable(QString::number(elapsed)));
    // For the 600 ms file the accepted span is 540 to 2099 ms: the lower bound catches an end
    // reported too early, the upper leaves room for a slow machine.
    QVERIFY2(elapsed < ms + 1500, qPrintable(QString::number(elapsed)));
    QVERIFY(!media.isPlaying(player.alias(QStringLiteral("S2"))));
    // The played time can still be read after the end, because a sound that runs out does not
    // close its slot.
    QVERIFY(media.playedMs(player.alias(QStringLiteral("S2"))) >= ms * 9 / 10);
}

void TestSndApi::realAsynchronousReturnsAtOnce() {
    SdlMediaService media;
    SoundPlayer player(media, m_clock, QStringLiteral("zelmora"));
    // The limit allows time for opening the output and decoding, yet is far below the 4 s the
    // sound lasts.
    QVERIFY(play(player, path(QStringLiteral("long.wav")), QStringLiteral("S1"), false) < 1000);
    QVERIFY(media.isPlaying(player.alias(QStringLiteral("S1"))));
    // And it is really being played out.
    QTRY_VERIFY(media.playedMs(player.alias(QStringLiteral("S1"))) >= 200);
}

void TestSndApi::realReplacedSoundStops() {
    SdlMediaService media;
    SoundPlayer player(media, m_clock, QStringLiteral("zelmora"));
    const QString s2 = player.alias(QStringLiteral("S2"));
    play(player, path(QStringLiteral("long.wav")), QStringLiteral("S2"), false);
    // This sound lasts 300 ms and the one it replaces 4 s, so the 2 s limit below can be met only
    // if the first was really stopped.
    play(player, path(QStringLiteral("a.WAV")), QStringLiteral("S2"), false);
    // The slot falls silent when the short sound ends, long before the 4 s one would.
    QTRY_VERIFY_WITH_TIMEOUT(!media.isPlaying(s2), 2000);
}

void TestSndApi::realOtherSlotsOverlap() {
    SdlMediaService media;
    SoundPlayer player(media, m_clock, QStringLiteral("zelmora"));
    play(player, path(QStringLiteral("long.wav")), QStringLiteral("S2"), false);
    play(player, path(QStringLiteral("long2.wav")), QStringLiteral("S3"), false);
    // Waits on the later sound, so by the time the first slot is checked both have been running
    // together.
    QTRY_VERIFY(media.playedMs(player.alias(QStringLiteral("S3"))) >= 200);
    QVERIFY(media.isPlaying(player.alias(QStringLiteral("S2"))));
    QVERIFY(media.playedMs(player.alias(QStringLiteral("S2"))) >= 200);
}

void TestSndApi::realRestartStartsFromBeginning() {
    SdlMediaService media;
    SoundPlayer player(media, m_clock, QStringLiteral("zelmora"));
    const QString s1 = player.alias(QStringLiteral("S1"));
    play(player, path(QStringLiteral("long.wav")), QStringLiteral("S1"), false);
    // Lets the first run get well past the 300 ms limit used below; a play that merely continued
    // would report 700 or more.
    QTRY_VERIFY(media.playedMs(s1) >= 700);
    play(player, path(QStringLiteral("long.wav")), QStringLiteral("S1"), false);
    QVERIFY2(media.playedMs(s1) < 300, qPrintable(QString::number(media.playedMs(s1))));
    QVERIFY(media.isPlaying(s1));
}

void TestSndApi::realMidiEndsWithTheMusic() {
    SdlMediaService media;
    SoundPlayer player(media, m_clock, QStringLiteral("zelmora"));
    const QString s2 = player.alias(QStringLiteral("S2"));
    QElapsedTimer t;
    t.start();
    bool done = false;
    play(player, path(QStringLiteral("tone.mid")), QStringLiteral("S2"), true, &done);
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    const qint64 elapsed = t.elapsed();
    // 0.75 s of music: decoded (not empty) and cut where the music ends rather than after
    // the synthesiser's release tail, which renders to several seconds.
    QVERIFY2(media.lengthMs(s2) >= 700, qPrintable(QString::number(media.lengthMs(s2))));
    // 750 ms of music plus the release, with 10 ms to spare for rounding.
    QVERIFY2(media.lengthMs(s2) <= 750 + MidiReleaseMs + 10, qPrintable(QString::number(media.lengthMs(s2))));
    // Measured from before the call, so decoding counts too, which is why the upper limit is
    // generous.
    QVERIFY2(elapsed >= 600 && elapsed < 2500, qPrintable(QString::number(elapsed)));
}

void TestSndApi::realWrongContentIsNotHeard_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("wave file named .mid") << "wave-inside.mid";
    QTest::newRow("MIDI file named .wav") << "midi-inside.wav";
    QTest::newRow("not a sound at all") << "garbage.wav";
}

void TestSndApi::realWrongContentIsNotHeard() {
    QFETCH(QString, file);
    SdlMediaService media;
    SoundPlayer player(media, m_clock, QStringLiteral("zelmora"));
    bool done = false;
    // Decoding fails inside the call, so the continuation has already run when it returns, even
    // for a synchronous sound.
    QVERIFY(play(player, path(file), QStringLiteral("S2"), true, &done) < 1000);
    QVERIFY(done);  // nothing plays: nothing to wait for
    QVERIFY(!media.isOpen(player.alias(QStringLiteral("S2"))));
}

void TestSndApi::realCloseAll() {
    SdlMediaService media;
    SoundPlayer player(media, m_clock, QStringLiteral("zelmora"));
    for (const char* slot : {"S1", "S2", "S3"})
        play(player, path(QStringLiteral("long.wav")), QString::fromLatin1(slot), false);
    player.SndCloseAll();
    // S4 was not started above; it is checked as well because closing covers four slots.
    for (const char* slot : {"S1", "S2", "S3", "S4"}) {
        QVERIFY(!media.isOpen(player.alias(QString::fromLatin1(slot))));
        QVERIFY(!media.isPlaying(player.alias(QString::fromLatin1(slot))));
    }
    player.SndCloseAll();  // nothing open: no effect
}

void TestSndApi::realIdleOutputClosesAndOpensAgain() {
    // The output's thread wakes for every buffer while it is open, so an idle output closes;
    // a sound decoded before plays again afterwards, at the volume set before.
    SdlAudio::setIdleCloseMs(150);
    const auto restore = qScopeGuard([] { SdlAudio::setIdleCloseMs(5000); });
    const auto audio = SdlAudio::acquire();
    QVERIFY(audio);
    const int channel = audio->allocateChannel();
    QVERIFY(channel >= 0);
    const auto release = qScopeGuard([&] { audio->releaseChannel(channel); });
    Mix_Chunk* chunk = audio->decode(toneWav(600));
    QVERIFY(chunk);
    // Guards run in reverse order of declaration: the channel is halted and the chunk freed first,
    // then the channel is released. Halting must come before freeing, or the mixer could still be
    // reading the samples.
    const auto free = qScopeGuard([&] { audio->halt(channel); SdlAudio::freeChunk(chunk); });
    audio->setVolume(channel, 40);

    QVERIFY(audio->play(channel, chunk));
    // 400 ms is past the 150 ms idle limit but within the 600 ms sound, so an idle timer that
    // ignored a playing channel would be caught here.
    QTest::qWait(400);
    QVERIFY(audio->isMixerOpen());  // still sounding: not closed under it
    QVERIFY(audio->waitUntilDone(channel, 2000));
    QTRY_VERIFY_WITH_TIMEOUT(!audio->isMixerOpen(), 3000);
    QVERIFY(!audio->playing(channel));
    audio->halt(channel);  // harmless while closed

    // The chunk was decoded before the output closed and is used again without decoding.
    QVERIFY(audio->play(channel, chunk));
    QVERIFY(audio->isMixerOpen());
    QCOMPARE(audio->volume(channel), 40);
    QVERIFY(audio->waitUntilDone(channel, 2000));
    // Half the rate is 500 ms of frames, a little under the 600 ms sound to allow for buffer
    // edges.
    QVERIFY(audio->mixedFrames(channel) >= audio->rate() / 2);  // 600 ms went through the mixer
}

void TestSndApi::soundLibraryMessagesStayOffTheTerminal() {
#ifndef ZELMORA_HAVE_FLUIDSYNTH
    QSKIP("built without FluidSynth");
#else
    // Once the output is open, FluidSynth's messages (a damaged MIDI file's, at every cue)
    // no longer go to its default function, which prints them on standard error.
    const auto audio = SdlAudio::acquire();
    QVERIFY(audio);
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
        // Installing a function returns the one it replaces, which is how the current one is read;
        // it is put back straight after the check. The loop covers each level from FLUID_PANIC to
        // FLUID_DBG, since every level has its own function.
        const fluid_log_function_t was = fluid_set_log_function(level, nullptr, nullptr);
        QVERIFY2(was && was != fluid_default_log_function, qPrintable(QString::number(level)));
        fluid_set_log_function(level, was, nullptr);
    }
#endif
}

// Runs the tests under a QCoreApplication, so no display is needed while timers and the event loop
// still work.
QTEST_GUILESS_MAIN(TestSndApi)
#include "test_sndapi.moc"
