// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Host: the platform services the program's logic uses, as one struct of small
// interfaces. The program passes the real ones (app/), tests one recording stub. Owners
// of dialogs are the windows that open them; the core itself never names a window.

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "report.h"

class QWidget;

// Cue sounds in the four slots "S1".."S4": one sound per slot, a new one replaces it.
class CueSounds {
public:
    virtual ~CueSounds() = default;
    // Starts the file on the slot. Asynchronous: `done` runs before this returns.
    // Synchronous: this returns at once and `done` runs (later, on the same thread) when
    // the sound has played to its end and `pauseMs` has passed. A file that plays nothing
    // (empty name, missing, other ending) counts as ended at once. `done` may be empty.
    virtual void SndPlay(const QString& file, const QString& slot, bool synchronous, int pauseMs,
                         std::function<void()> done) = 0;
    // Closes "S1", "S2", "S3" and "S4", in that order.
    virtual void SndCloseAll() = 0;
};

// The text-to-speech engine of the announcements.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // Starts speaking and returns while the speech goes on; a non-empty English text
    // follows in the English voice, as part of the same speech.
    virtual void speak(const QString& text, const QString& english) = 0;
    // Ends any speech in progress; harmless when silent.
    virtual void stop() = 0;
    // -1 when the last speak could not be spoken, else 0.
    virtual qint32 status() = 0;
    // The engine's voice settings dialog, modal, owned by the owner window.
    virtual void showSettingsDialog(QWidget* owner, const QString& title) = 0;
};

class Speech {
public:
    virtual ~Speech() = default;
    // A new engine, or null when speech cannot start on this machine.
    virtual std::unique_ptr<SpeechEngine> createEngine() = 0;
};

// The date record of the date picker: year, month, weekday, day, hour, minute, second,
// millisecond.
using DateRecord = std::array<qint16, 8>;
// The colour picker's custom-colour table (the settings record keeps 17).
using CustomColors = std::array<qint32, 17>;

// The host library: its dialogs and pickers, and the system's name.
class HostLibrary {
public:
    virtual ~HostLibrary() = default;
    // Digit settings dialog: OK returns 1 with the chosen values in the three in/out
    // arguments; cancel returns 0 and leaves them.
    virtual qint32 Call_dlg100(QWidget* owner, qint16 keta, qint16& zeroMode, qint16& shift, qint16& fillZero) = 0;
    // The version box showing a multi-line text.
    virtual void Call_dlg110(QWidget* owner, int mode, const QString& text) = 0;
    // Date picker: non-zero when a date was chosen (year, month and day filled).
    virtual qint32 Call_dlg111(QWidget* owner, DateRecord& date) = 0;
    // Colour picker (colours 0x00BBGGRR) starting from `color`, showing and changing the
    // custom colours in place: non-zero when a colour was chosen.
    virtual qint32 Zelmora3ChooseColor(QWidget* owner, qint32& color, CustomColors& custom) = 0;
    // File picker over a filter list: description and pattern items, each ended by a NUL,
    // the list by one more NUL ("MIDIサウンド(*.mid)\0*.mid\0\0"). The chosen path, empty
    // when cancelled.
    virtual QString Zelmora3FileDlg(QWidget* owner, const QString& filters, const QString& title) = 0;
    // Folder picker; the chosen folder, empty when cancelled.
    virtual QString Zelmora3FolderDlg(QWidget* owner, const QString& title) = 0;
    // The operating system's name ("Windows Vista" turns announcements and speech off).
    virtual QString GetOsInfo() = 0;
    // Where to save a picture of the panel (PNG), starting at `suggested`; empty when
    // cancelled. Not one of the host library's own: a platform without it cancels.
    virtual QString SavePictureDlg(QWidget* owner, const QString& title, const QString& suggested) {
        (void)owner, (void)title, (void)suggested;
        return {};
    }
};

// Time: the current date and time, and continuations after a delay on the UI thread.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Runs fn once, on this thread, after ms milliseconds (0: as soon as control returns
    // to the event loop). Never runs it before returning.
    virtual void after(int ms, std::function<void()> fn) = 0;
};

struct Host {
    CueSounds& sounds;
    Speech& speech;
    Reporter& reporter;
    HostLibrary& library;
    Clock& clock;
};

// Hands out callbacks that do nothing once their owner is gone, so a continuation that
// fires after its owner's destruction is harmless.
class Lifetime {
public:
    template <class F>
    std::function<void()> guard(F fn) const {
        return [alive = std::weak_ptr<char>(m_token), fn = std::move(fn)]() mutable {
            if (alive.lock())
                fn();
        };
    }

private:
    std::shared_ptr<char> m_token = std::make_shared<char>(0);
};
