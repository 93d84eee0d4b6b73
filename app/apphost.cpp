#include "apphost.h"

#include "hostlib/dlg100.h"
#include "hostlib/dlg110.h"
#include "hostlib/osinfo.h"
#include "hostlib/pickers.h"
#include "sound/espeaksynth.h"
#include "sound/sdlaudio.h"
#include "sound/speech.h"
#include "voicedialog.h"

namespace {

// The Japanese engine as the announcement controls use it, with its voice dialog.
class VoicedSpeech final : public SpeechEngine {
public:
    VoicedSpeech(std::unique_ptr<JapaneseSpeech> engine, Reporter& reporter)
        : m_engine(std::move(engine)), m_reporter(reporter) {}
    void speak(const QString& text) override { m_engine->speak(text); }
    void stop() override { m_engine->stop(); }
    qint32 status() override { return m_engine->status(); }
    void showSettingsDialog(QWidget* owner, const QString& title) override {
        // A failed save is told once; the voice stays as set for this run.
        if (!showVoiceSettings(*m_engine, owner, title) && !m_toldSaveFailed) {
            m_toldSaveFailed = true;
            m_reporter.report(QStringLiteral("音声の設定を保存できませんでした：") + voiceSettingsPath());
        }
    }

private:
    std::unique_ptr<JapaneseSpeech> m_engine;
    Reporter& m_reporter;
    bool m_toldSaveFailed = false;
};

}  // namespace

AppHost::AppHost()
    : m_player(m_media, m_clock, programBaseName()), m_speechWarmUp([] { EspeakSynth::acquire(); }) {}

AppHost::~AppHost() = default;

void AppHost::SndPlay(const QString& file, const QString& slot, bool synchronous, int pauseMs,
                      std::function<void()> done) {
    m_player.SndPlay(file, slot, synchronous, pauseMs, std::move(done));
}

void AppHost::SndCloseAll() { m_player.SndCloseAll(); }

std::unique_ptr<SpeechEngine> AppHost::createEngine() {
    auto engine = JapaneseSpeech::create(programSpeechConfig());
    if (!engine)
        return nullptr;
    return std::make_unique<VoicedSpeech>(std::move(engine), m_reporter);
}

qint32 AppHost::Call_dlg100(QWidget* owner, qint16 keta, qint16& zeroMode, qint16& shift, qint16& fillZero) {
    return ::Call_dlg100(owner, keta, zeroMode, shift, fillZero);
}

void AppHost::Call_dlg110(QWidget* owner, int mode, const QString& text) { ::Call_dlg110(owner, mode, text); }

qint32 AppHost::Call_dlg111(QWidget* owner, DateRecord& date) { return ::Call_dlg111(owner, date); }

qint32 AppHost::Zelmora3ChooseColor(QWidget* owner, qint32& color, CustomColors& custom) {
    return ::Zelmora3ChooseColor(owner, color, custom);
}

QString AppHost::Zelmora3FileDlg(QWidget* owner, const QString& filters, const QString& title) {
    return ::Zelmora3FileDlg(owner, filters, title);
}

QString AppHost::Zelmora3FolderDlg(QWidget* owner, const QString& title) { return ::Zelmora3FolderDlg(owner, title); }

QString AppHost::GetOsInfo() { return ::GetOsInfo(); }
