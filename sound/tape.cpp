/*
 * Steps through the announcement table, plays a cue sound and has the speech engine read the new
 * row aloud. The current row lives in the AnnouncementData given at construction, and the free
 * functions at the end forward to one shared MTape. TapeInit has to run first: without an engine,
 * speaking, stopping and adjusting do nothing.
 */
#include "tape.h"

#include "sndapi.h"
#include "speech.h"

MTape::MTape(AnnouncementData& data, SoundPlayer& sound, SpeechEngineFactory factory)
    : m_data(data), m_sound(sound), m_factory(std::move(factory)) {}

// Defined here because tape.h only forward declares SpeechEngine, and unique_ptr needs the
// complete type to delete it.
MTape::~MTape() = default;

QString MTape::adjustTitle() { return QStringLiteral("音声の調節"); }

void MTape::TapeInit() {
    // The old engine is destroyed before the factory makes its successor, so this object never
    // holds two at once.
    m_engine.reset();
    if (!m_data.onVista() && m_factory)
        m_engine = m_factory();
    if (m_engine) {
        m_data.SpeechAvailable = true;
        if (m_data.group) {
            m_data.group->setGroupEnabled(true);
            m_data.group->setCaption(speechAvailableCaption());
        }
        return;
    }
    m_data.SpeechAvailable = false;
    if (m_data.group) {
        m_data.group->setCaption(speechUnavailableCaption());
        m_data.group->setGroupEnabled(false);
    }
}

void MTape::TapeSpeak(qint32 i) {
    if (!m_engine)
        return;
    m_engine->stop();
    m_engine->speak(m_data.table.Text(i));
    // Read right after speak, so only a failure already reported by then ends the speech here.
    if (m_engine->status() == -1)
        m_engine->stop();
}

QString MTape::cueSound(const PreAnnouncementSound& options, bool forward) const {
    // Only a forward step can use the fixed sound; a backward step goes by the row's flag even
    // when byFlag is false. Flag 2 picks flagSounds[1], while 0 or 4 gives an empty name and no
    // cue.
    if (forward && !options.byFlag)
        return options.fixedSound;
    const qint16 flag = m_data.table.SoundFlag(m_data.table.Current);
    if (flag >= 1 && flag <= 3)
        return options.flagSounds[static_cast<size_t>(flag - 1)];
    return {};
}

void MTape::TapeNext() {
    AnnouncementTable& t = m_data.table;
    ++t.Current;
    // With Count 5 and Current 5, the step to 6 is set back to 5 and ends without cue or speech.
    if (t.Current > t.Count) {
        t.Current = t.Count;
        return;
    }
    const PreAnnouncementSound options = m_options ? m_options->preAnnouncementSound() : PreAnnouncementSound{};
    const QString sound = cueSound(options, true);
    if (!sound.isEmpty())
        m_sound.SndPlay(sound, QStringLiteral("S3"), options.synchronous ? 1 : 0, 0);
    TapeSpeak(t.Current);
}

void MTape::TapeBack() {
    AnnouncementTable& t = m_data.table;
    --t.Current;
    if (t.Current < 1) {
        t.Current = 1;
        return;
    }
    const PreAnnouncementSound options = m_options ? m_options->preAnnouncementSound() : PreAnnouncementSound{};
    const QString sound = cueSound(options, false);
    if (!sound.isEmpty())
        m_sound.SndPlay(sound, QStringLiteral("S2"), options.synchronous ? 1 : 0, 0);
    TapeSpeak(t.Current);
}

void MTape::TapeStop() {
    if (m_engine)
        m_engine->stop();
}

void MTape::TapeAdjust(QWidget* owner) {
    if (m_engine)
        m_engine->showSettingsDialog(owner, adjustTitle());
}

void MTape::TapeRelease() { m_engine.reset(); }

void MTape::NextClicked() {
    TapeNext();
    // Read after TapeNext has moved Current, so the new row's flag decides.
    if (m_data.table.StepFlag(m_data.table.Current) == 1 && m_stepper)
        m_stepper->DataStep(1);
}

void MTape::BackClicked() {
    TapeBack();
    if (m_data.table.StepFlag(m_data.table.Current) == 1 && m_stepper)
        m_stepper->DataStep(0);
}

void MTape::StopClicked() { TapeStop(); }

void MTape::AdjustClicked(QWidget* owner) { TapeAdjust(owner); }

MTape& mTape() {
    static MTape tape(announcementData(), soundPlayer(), &createSpeechEngine);
    return tape;
}

void ConnectTape(AnnouncementGroup* group, const AnnouncementOptions* options, DataStepper* stepper) {
    announcementData().group = group;
    mTape().setOptions(options);
    mTape().setStepper(stepper);
}

void TapeInit() { mTape().TapeInit(); }
void TapeSpeak(qint32 i) { mTape().TapeSpeak(i); }
void TapeNext() { mTape().TapeNext(); }
void TapeBack() { mTape().TapeBack(); }
void TapeStop() { mTape().TapeStop(); }
void TapeAdjust(QWidget* owner) { mTape().TapeAdjust(owner); }
void TapeRelease() { mTape().TapeRelease(); }
