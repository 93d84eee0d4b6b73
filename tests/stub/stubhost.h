// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recording host every test uses: cue sounds, speech, message boxes, the host
// library's dialogs and the clock, each call written as one line of `log`. Time stands
// still until the test advances it; continuations run when their time has come.

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/host.h"

class StubHost : public CueSounds, public Speech, public Reporter, public HostLibrary, public Clock {
public:
    QStringList log;

    // Cue sounds: a synchronous sound "plays" for its length, then its continuation runs.
    int cueLengthMs = 500;
    // Speech: whether an engine starts, and the texts it fails to speak.
    bool speechStarts = true;
    QStringList failOn;
    // The system's name.
    QString osName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    // The quit question's answer.
    bool answer = false;
    // Call_dlg100's result and the values it hands back with result 1.
    qint32 dlgResult = 1;
    qint16 dlgZero = 0, dlgShift = 0, dlgFill = 0;
    // Pickers' answers; empty or 0: cancelled.
    qint32 pickedColor = -1;
    QString pickedFile, pickedFolder;
    DateRecord pickedDate{};
    // Custom colours the colour picker leaves in the table when a colour is chosen.
    std::optional<CustomColors> pickedCustom;
    // What the last picker was given: its owner, and the file picker's filter list as it
    // came (NUL-separated).
    QWidget* lastOwner = nullptr;
    QString lastFilters;
    // The whole text the last version box (Call_dlg110) showed; the log has its first line.
    QString versionText;
    // Log the clock's waits ("wait N") as well.
    bool logWaits = true;

    Host host() { return Host{*this, *this, *this, *this, *this}; }

    // Moves time on by ms, running every continuation that falls due on the way, in
    // order of their time (and of their scheduling for equal times).
    void advance(int ms) {
        const qint64 end = m_elapsed + ms;
        while (true) {
            auto next = m_pending.begin();
            if (next == m_pending.end() || next->first.first > end)
                break;
            m_elapsed = next->first.first;
            auto fn = std::move(next->second);
            m_pending.erase(next);
            fn();
        }
        m_elapsed = end;
    }
    // Runs everything pending, however far away.
    void settle() {
        while (!m_pending.empty())
            advance(static_cast<int>(m_pending.begin()->first.first - m_elapsed));
    }
    bool idle() const { return m_pending.empty(); }
    qint64 elapsedMs() const { return m_elapsed; }

    // CueSounds
    void SndPlay(const QString& file, const QString& slot, bool synchronous, int pauseMs,
                 std::function<void()> done) override {
        log << QStringLiteral("play %1 %2 %3").arg(slot, QFileInfo(file).fileName(), synchronous ? QStringLiteral("sync") : QStringLiteral("async"));
        if (!synchronous || file.isEmpty()) {
            if (done)
                done();
            return;
        }
        if (done)
            schedule(cueLengthMs + pauseMs, std::move(done));
    }
    void SndCloseAll() override { log << QStringLiteral("close all"); }

    // Speech
    std::unique_ptr<SpeechEngine> createEngine() override;

    // Reporter
    void report(const QString& text) override { log << QStringLiteral("report ") + text; }
    void reportTitled(const QString& title, const QString& text, ReportIcon, const QString& detail) override {
        log << QStringLiteral("report %1: %2").arg(title, text) + (detail.isEmpty() ? QString() : QStringLiteral(" [") + detail + u']');
    }
    bool ask(QWidget*, const QString& title, const QString&) override {
        log << QStringLiteral("ask ") + title;
        return answer;
    }

    // HostLibrary
    qint32 Call_dlg100(QWidget* owner, qint16 keta, qint16& zero, qint16& shift, qint16& fill) override {
        log << QStringLiteral("dlg100 keta %1%2").arg(keta).arg(owner ? QString() : QStringLiteral(" unowned"));
        if (dlgResult == 1) {
            zero = dlgZero;
            shift = dlgShift;
            fill = dlgFill;
        }
        return dlgResult;
    }
    void Call_dlg110(QWidget*, int mode, const QString& text) override {
        log << QStringLiteral("dlg110 %1 ").arg(mode) + text.section(QStringLiteral("\r\n"), 0, 0);
        versionText = text;
    }
    qint32 Call_dlg111(QWidget* owner, DateRecord& date) override {
        lastOwner = owner;
        log << QStringLiteral("dlg111");
        if (pickedDate[0] == 0)
            return 0;
        date = pickedDate;
        return 1;
    }
    qint32 Zelmora3ChooseColor(QWidget* owner, qint32& color, CustomColors& custom) override {
        lastOwner = owner;
        log << QStringLiteral("color %1").arg(color);
        if (pickedColor < 0)
            return 0;
        color = pickedColor;
        if (pickedCustom)
            custom = *pickedCustom;
        return 1;
    }
    QString Zelmora3FileDlg(QWidget* owner, const QString& filters, const QString& title) override {
        lastOwner = owner;
        lastFilters = filters;
        log << QStringLiteral("file %1 [%2]").arg(title, filters);
        return pickedFile;
    }
    QString Zelmora3FolderDlg(QWidget* owner, const QString& title) override {
        lastOwner = owner;
        log << QStringLiteral("folder ") + title;
        return pickedFolder;
    }
    QString GetOsInfo() override { return osName; }
    QString SavePictureDlg(QWidget* owner, const QString& title, const QString& suggested) override {
        lastOwner = owner;
        log << QStringLiteral("save picture %1 [%2]").arg(title, QFileInfo(suggested).fileName());
        return pickedFile;
    }

    // Clock
    QDateTime now() const override { return m_start.addMSecs(m_elapsed); }
    void after(int ms, std::function<void()> fn) override {
        if (logWaits)
            log << QStringLiteral("wait %1").arg(ms);
        schedule(ms, std::move(fn));
    }
    void setNow(const QDateTime& t) { m_start = t.addMSecs(-m_elapsed); }

private:
    void schedule(int ms, std::function<void()> fn) {
        m_pending.emplace(std::make_pair(m_elapsed + qMax(ms, 0), m_sequence++), std::move(fn));
    }

    QDateTime m_start{QDate(2026, 12, 20), QTime(10, 0)};
    qint64 m_elapsed = 0;
    quint64 m_sequence = 0;
    std::map<std::pair<qint64, quint64>, std::function<void()>> m_pending;
};

// The engine the stub hands out: writes what it is asked into the host's log. Texts in
// failOn make speak report failure (status -1).
class RecordingSpeech : public SpeechEngine {
public:
    RecordingSpeech(QStringList& log, QStringList failOn = {}) : m_log(log), m_failOn(std::move(failOn)) {}
    ~RecordingSpeech() override { m_log << QStringLiteral("released"); }

    void speak(const QString& text, const QString& english) override {
        m_log << QStringLiteral("speak ") + text;
        if (!english.isEmpty())
            m_log << QStringLiteral("speak en ") + english;
        m_status = m_failOn.contains(text) ? -1 : 0;
    }
    void stop() override { m_log << QStringLiteral("stop"); }
    qint32 status() override { return m_status; }
    void showSettingsDialog(QWidget* owner, const QString& title) override {
        m_log << QStringLiteral("dialog %1 %2").arg(title, owner ? QStringLiteral("owned") : QStringLiteral("unowned"));
    }

private:
    QStringList& m_log;
    QStringList m_failOn;
    qint32 m_status = 0;
};

inline std::unique_ptr<SpeechEngine> StubHost::createEngine() {
    log << QStringLiteral("create engine");
    if (!speechStarts)
        return nullptr;
    return std::make_unique<RecordingSpeech>(log, failOn);
}
