#include "apphost.h"

#include "firstexpose.h"
#include "core/osinfo.h"
#include "hostlib/dlg100.h"
#include "hostlib/dlg110.h"
#include "hostlib/pickers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

AppHost::AppHost(const QStringList& candidates, std::function<void()> first) {
    // The libraries behind the sound load on a thread of their own while the windows are
    // built; the start's first need of them (the speech engine) finds them loaded.
    m_loading = std::thread([this, candidates, first = std::move(first)] {
        if (first)
            first();
        QString error;
        for (const QString& path : candidates) {
            m_module.setFileName(path);
            if (m_module.load())
                break;
            if (error.isEmpty() || QFileInfo::exists(path))
                error = m_module.errorString();  // the first one found says why best
        }
        const auto create = m_module.isLoaded()
                                ? reinterpret_cast<CreateSoundModule>(m_module.resolve(kCreateSoundModule))
                                : nullptr;
        if (create)
            m_sound.reset(create(m_clock, m_reporter));
        else
            std::fprintf(stderr, "zelmora: the sound module could not be loaded, sound is off: %s\n",
                         qPrintable(m_module.isLoaded() ? m_module.errorString() : error));
    });
}

QStringList AppHost::soundModuleCandidates() {
    const QDir dir(QCoreApplication::applicationDirPath());
    return {dir.filePath(QString::fromLatin1(kSoundModuleName)),
            QDir::cleanPath(dir.filePath(QStringLiteral(ZELMORA_MODULE_FROM_BIN "/") + QString::fromLatin1(kSoundModuleName))),
            QStringLiteral(ZELMORA_SOUND_MODULE_BUILD_PATH)};
}

SoundModule* AppHost::sound() {
    if (m_loading.joinable())
        m_loading.join();
    return m_sound.get();
}

AppHost::~AppHost() {
    if (m_loading.joinable())
        m_loading.join();
    m_sound.reset();  // before the clock and the reporter it uses
}

void AppHost::openOutputOnceShown(QWindow* window) {
    // A quarter second after the first expose, or after two seconds if the window is not
    // on the screen by then.
    m_outputTrigger = afterFirstExpose(window, 250, 2000, [this] {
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
