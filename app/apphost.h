#pragma once
// The real host: cue sounds on SDL, Japanese speech, message boxes and the host library's
// dialogs, the system clock.

#include <memory>

#include "core/host.h"
#include "core/systemclock.h"
#include "hostlib/msgbox.h"
#include "sound/sdlaudio.h"
#include "sound/sdlmedia.h"
#include "sound/sndapi.h"

class AppHost final : public CueSounds, public Speech, public HostLibrary {
public:
    AppHost();
    ~AppHost() override;

    Host host() { return Host{*this, *this, m_reporter, *this, m_clock}; }

    // CueSounds
    void SndPlay(const QString& file, const QString& slot, bool synchronous, int pauseMs,
                 std::function<void()> done) override;
    void SndCloseAll() override;
    // Speech
    std::unique_ptr<SpeechEngine> createEngine() override;
    // HostLibrary
    qint32 Call_dlg100(QWidget* owner, qint16 keta, qint16& zeroMode, qint16& shift, qint16& fillZero) override;
    void Call_dlg110(QWidget* owner, int mode, const QString& text) override;
    qint32 Call_dlg111(QWidget* owner, DateRecord& date) override;
    qint32 Zelmora3ChooseColor(QWidget* owner, qint32& color, CustomColors& custom) override;
    QString Zelmora3FileDlg(QWidget* owner, const QString& filters, const QString& title) override;
    QString Zelmora3FolderDlg(QWidget* owner, const QString& title) override;
    QString GetOsInfo() override;

private:
    SystemClock m_clock;
    MessageBoxReporter m_reporter;
    SdlMediaService m_media;
    SoundPlayer m_player;
    // The audio output, opened in the background at the start so that neither the start
    // nor the first cue waits for the sound cards to be probed.
    SdlAudio::Opener m_audio;
    // The synthesiser loads its voice data meanwhile too; the announcement controls'
    // engine, made during the start, then finds it ready.
    SdlThread m_speechWarmUp;
};
