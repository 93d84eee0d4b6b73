// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The speech engine's voice settings dialog ("音声の調節"): speaking rate, pitch and
// volume of the Japanese voice and of the English one, each applied the moment its slider
// moves.

#include <QDialog>

#include "sound/speech.h"

class QGridLayout;
class QLabel;
class QSlider;

class VoiceSettingsDialog : public QDialog {
    Q_OBJECT
public:
    VoiceSettingsDialog(QWidget* owner, const QString& title, const VoiceSettings& settings,
                        const VoiceSettings& english = VoiceSettings{});

    VoiceSettings settings() const { return m_voices[0].settings(); }
    void setSettings(const VoiceSettings& settings);
    VoiceSettings englishSettings() const { return m_voices[1].settings(); }
    void setEnglishSettings(const VoiceSettings& settings);

    QSlider* rateSlider() const { return m_voices[0].rate; }
    QSlider* pitchSlider() const { return m_voices[0].pitch; }
    QSlider* volumeSlider() const { return m_voices[0].volume; }
    QSlider* englishRateSlider() const { return m_voices[1].rate; }
    QSlider* englishVolumeSlider() const { return m_voices[1].volume; }

Q_SIGNALS:
    void settingsChanged(const VoiceSettings& settings);
    void englishSettingsChanged(const VoiceSettings& settings);
    void previewRequested();
    void englishPreviewRequested();

private:
    // The three sliders of one voice with their value labels.
    struct VoiceRows {
        QSlider* rate = nullptr;
        QSlider* pitch = nullptr;
        QSlider* volume = nullptr;
        QLabel* rateValue = nullptr;
        QLabel* pitchValue = nullptr;
        QLabel* volumeValue = nullptr;
        VoiceSettings settings() const;
        void show(const VoiceSettings& v);
    };
    QSlider* addRow(QGridLayout* grid, int row, const QString& caption, int min, int max, QLabel*& valueLabel);
    void addVoice(QGridLayout* grid, int firstRow, VoiceRows& rows);
    void load(int voice, const VoiceSettings& settings);
    void changed(int voice);

    VoiceRows m_voices[2];  // Japanese, English
    bool m_loading = false;
};

// The engine's voice settings dialog, modal, owned by the owner window: changes apply at
// once and are written to the engine's settings file when the dialog closes. False when
// that write failed.
bool showVoiceSettings(JapaneseSpeech& engine, QWidget* owner, const QString& title);
