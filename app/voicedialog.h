// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The speech engine's voice settings dialog ("音声の調節"): speaking rate, pitch and
// volume, each applied the moment its slider moves.

#include <QDialog>

#include "sound/speech.h"

class QGridLayout;
class QLabel;
class QSlider;

class VoiceSettingsDialog : public QDialog {
    Q_OBJECT
public:
    VoiceSettingsDialog(QWidget* owner, const QString& title, const VoiceSettings& settings);

    VoiceSettings settings() const;
    void setSettings(const VoiceSettings& settings);

    QSlider* rateSlider() const { return m_rate; }
    QSlider* pitchSlider() const { return m_pitch; }
    QSlider* volumeSlider() const { return m_volume; }

Q_SIGNALS:
    void settingsChanged(const VoiceSettings& settings);
    void previewRequested();

private:
    QSlider* addRow(QGridLayout* grid, int row, const QString& caption, int min, int max, QLabel*& valueLabel);
    void changed();

    QSlider* m_rate = nullptr;
    QSlider* m_pitch = nullptr;
    QSlider* m_volume = nullptr;
    QLabel* m_rateValue = nullptr;
    QLabel* m_pitchValue = nullptr;
    QLabel* m_volumeValue = nullptr;
    bool m_loading = false;
};

// The engine's voice settings dialog, modal, owned by the owner window: changes apply at
// once and are written to the engine's settings file when the dialog closes. False when
// that write failed.
bool showVoiceSettings(JapaneseSpeech& engine, QWidget* owner, const QString& title);
