#pragma once
// mdlM_Tape: the announcement controls. "送り" gives the next announcement, "戻し" the
// previous one: the current row of the announcement table moves, a pre-announcement cue
// sound plays (slot "S3" forward, "S2" back), the row's text is spoken, and when the row's
// StepFlag is 1 the fare data steps the same way. "■" stops the speech, "調整" opens the
// engine's voice settings.

#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "announcements.h"

class QWidget;
class SoundPlayer;
class SpeechEngine;

// The option values of the frame "放送前のサウンド：", read at every announcement step.
struct PreAnnouncementSound {
    // "同期再生(サウンドが完全に再生された後で放送開始)" chosen (the default); false:
    // "非同期再生(サウンドを再生しながら放送開始)".
    bool synchronous = true;
    // "放送データ(*.Tp.csv)内のフラグから判断して、…" chosen; false: "常に右記のサウンドを鳴らす"
    // (the default).
    bool byFlag = false;
    QString fixedSound;                 // the box beside "常に右記のサウンドを鳴らす"
    std::array<QString, 3> flagSounds;  // "「1」の場合", "「2」の場合", "「3」の場合"
};

// Where the announcement controls read the options (the options dialog holds them).
class AnnouncementOptions {
public:
    virtual ~AnnouncementOptions() = default;
    virtual PreAnnouncementSound preAnnouncementSound() const = 0;
};

// The fare core's stepping, as the "データ送り" / "データ戻し" buttons do it.
class DataStepper {
public:
    virtual ~DataStepper() = default;
    virtual void DataStep(int direction) = 0;  // 1 forward, 0 back
};

using SpeechEngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;

class MTape {
public:
    MTape(AnnouncementData& data, SoundPlayer& sound, SpeechEngineFactory factory);
    ~MTape();

    // Null options read as the first-start values; a null stepper never steps.
    void setOptions(const AnnouncementOptions* options) { m_options = options; }
    void setStepper(DataStepper* stepper) { m_stepper = stepper; }

    // Creates the speech engine and captions / enables the group; no message on failure.
    void TapeInit();
    void TapeSpeak(qint32 i);
    void TapeNext();
    void TapeBack();
    void TapeStop();
    // The engine's settings dialog "音声の調節", owned by the owner window.
    void TapeAdjust(QWidget* owner);
    // Drops the engine, which ends its speech.
    void TapeRelease();

    // The four buttons of the announcement group.
    void NextClicked();    // "送り"
    void BackClicked();    // "戻し"
    void StopClicked();    // "■"
    void AdjustClicked(QWidget* owner);  // "調整"

    SpeechEngine* engine() const { return m_engine.get(); }
    AnnouncementData& data() const { return m_data; }

    static QString adjustTitle();  // "音声の調節"

private:
    QString cueSound(const PreAnnouncementSound& options, bool forward) const;

    AnnouncementData& m_data;
    SoundPlayer& m_sound;
    SpeechEngineFactory m_factory;
    std::unique_ptr<SpeechEngine> m_engine;
    const AnnouncementOptions* m_options = nullptr;
    DataStepper* m_stepper = nullptr;
};

// The program's instance: announcementData(), soundPlayer() and the real speech engine.
MTape& mTape();

// Wires the program's instance to the control panel before TapeInit runs.
void ConnectTape(AnnouncementGroup* group, const AnnouncementOptions* options, DataStepper* stepper);

void TapeInit();
void TapeSpeak(qint32 i);
void TapeNext();
void TapeBack();
void TapeStop();
void TapeAdjust(QWidget* owner);
void TapeRelease();
