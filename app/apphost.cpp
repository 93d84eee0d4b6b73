// SPDX-License-Identifier: GPL-3.0-or-later
#include "apphost.h"

#include "firstexpose.h"
#include "core/osinfo.h"
#include "hostlib/dlg100.h"
#include "hostlib/dlg110.h"
#include "hostlib/pickers.h"

#include <QCoreApplication>
#include <QDir>

// Puts the sound module, the host library's dialogs and the system information behind the
// interfaces that the session and the windows call. Sound requests go through sound(), which can
// give null, and each then has its own way of carrying on without sound. The dialog calls only
// forward to free functions. m_loading is built from the clock and the reporter, so both must stay
// declared before it in the class.
AppHost::AppHost(const QStringList& candidates, std::function<void()> first, SoundLoad where)
    : m_loading(candidates, std::move(first), where, m_clock, m_reporter) {}

QStringList AppHost::soundModuleCandidates() {
    const QDir dir(QCoreApplication::applicationDirPath());
    // cleanPath folds any ".." in the joined path by its text alone, without looking at the disk.
    return {dir.filePath(QString::fromLatin1(kSoundModuleName)),
            QDir::cleanPath(dir.filePath(QStringLiteral(ZELMORA_MODULE_FROM_BIN "/") + QString::fromLatin1(kSoundModuleName))),
            QStringLiteral(ZELMORA_SOUND_MODULE_BUILD_PATH)};
}

AppHost::~AppHost() = default;

void AppHost::openOutputOnceShown(QWindow* window) {
    // A quarter second after the first expose, or after two seconds if the window is not
    // on the screen by then.
    m_outputTrigger = afterFirstExpose(window, 250, 2000, [this] {
        // The module is asked for only when the trigger fires, so with SoundLoad::AtFirstUse this
        // may be the call that loads it.
        if (SoundModule* s = sound())
            s->openOutput();
    });
}

void AppHost::SndPlay(const QString& file, const QString& slot, bool synchronous, int pauseMs,
                      std::function<void()> done) {
    if (SoundModule* s = sound()) {
        s->cues().SndPlay(file, slot, synchronous, pauseMs, std::move(done));
        return;
    }
    // `done` was moved only in the branch that returned, so it is still whole here. It runs before
    // SndPlay returns, and an empty one must be skipped because calling it would throw.
    if (done)
        done();  // nothing plays, so nothing is waited for
}

void AppHost::SndCloseAll() {
    if (SoundModule* s = sound())
        s->cues().SndCloseAll();
}

std::unique_ptr<SpeechEngine> AppHost::createEngine() {
    SoundModule* s = sound();
    return s ? s->createEngine() : nullptr;
}
qint32 AppHost::Call_dlg100(QWidget* owner, qint16 keta, qint16& zeroMode, qint16& shift, qint16& fillZero) {
    // The leading :: picks the free function; without it the member would call itself without end.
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
QString AppHost::SavePictureDlg(QWidget* owner, const QString& title, const QString& suggested) {
    return pngSaveDlg(owner, title, suggested);
}

QString AppHost::GetOsInfo() { return ::GetOsInfo(); }
