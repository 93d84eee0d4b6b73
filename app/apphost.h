// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real host: cue sounds and Japanese speech from the sound module, message boxes and
// the host library's dialogs, the system clock.

#include <QObject>
#include <functional>
#include <memory>

#include "core/host.h"
#include "core/systemclock.h"
#include "hostlib/msgbox.h"
#include "soundloading.h"
#include "soundmodule.h"

class QWindow;

class AppHost final : public CueSounds, public Speech, public HostLibrary {
public:
    // The sound module is the first of the candidates that loads, on a thread of its own
    // from now on or on the UI thread at its first use (soundloading.h). `first`, when
    // given, runs on the thread that loads the module, just before: the module's
    // libraries hold the loader lock while they load, and a fork on any thread meanwhile
    // waits for them.
    explicit AppHost(const QStringList& soundModules = soundModuleCandidates(), std::function<void()> first = {},
                     SoundLoad where = SoundLoad::OnItsOwnThread);
    ~AppHost() override;

    Host host() { return Host{*this, *this, m_reporter, *this, m_clock}; }

    // Starts opening the audio output in the background a moment after `window` is first
    // on the screen (at once without a window): probing the sound cards may start helper
    // processes, which stall the program's threads meanwhile, and the start's windows come
    // first. A cue before that opens the output itself.
    void openOutputOnceShown(QWindow* window);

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
    QString SavePictureDlg(QWidget* owner, const QString& title, const QString& suggested) override;
    QString GetOsInfo() override;

    // Where the sound module is looked for, first to last: beside the program, where an
    // installed program keeps it, in the build tree (for programs elsewhere in it).
    static QStringList soundModuleCandidates();

private:
    SoundModule* sound() { return m_loading.sound(); }

    SystemClock m_clock;
    MessageBoxReporter m_reporter;
    SoundLoading m_loading;  // the sound, on the clock and the reporter above
    std::unique_ptr<QObject> m_outputTrigger;  // watches the window openOutputOnceShown waits for
};
