// SPDX-License-Identifier: GPL-3.0-or-later
#include "voicedialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

// Builds a modal dialog with two sets of three sliders, index 0 for Japanese and 1 for English,
// and turns slider moves into signals that carry the voice's whole settings. Each move goes
// through changed(), which refreshes the numbers and then emits, while load() moves sliders with
// m_loading raised so that nothing is emitted. The dialog knows no engine: showVoiceSettings()
// connects the signals to one, runs the dialog and saves at the end.
VoiceSettingsDialog::VoiceSettingsDialog(QWidget* owner, const QString& title, const VoiceSettings& settings,
                                         const VoiceSettings& english)
    : QDialog(owner) {
    setWindowTitle(title);
    setModal(true);

    auto* grid = new QGridLayout;
    addVoice(grid, 0, m_voices[0]);
    auto* englishCaption = new QLabel(QStringLiteral("英語の放送の声"));
    grid->addWidget(englishCaption, 3, 0, 1, 3);
    addVoice(grid, 4, m_voices[1]);
    // Row 3 lies between the Japanese sliders (rows 0 to 2) and the English ones (4 to 6); its
    // extra height with the caption at the bottom sets the two groups apart.
    grid->setRowMinimumHeight(3, 28);
    grid->setAlignment(englishCaption, Qt::AlignBottom | Qt::AlignLeft);

    auto* preview = new QPushButton(QStringLiteral("試聴"));
    auto* previewEnglish = new QPushButton(QStringLiteral("英語を試聴"));
    auto* defaults = new QPushButton(QStringLiteral("標準に戻す"));
    auto* close = new QPushButton(QStringLiteral("閉じる"));
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview);
    buttons->addWidget(previewEnglish);
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(preview, &QPushButton::clicked, this, &VoiceSettingsDialog::previewRequested);
    connect(previewEnglish, &QPushButton::clicked, this, &VoiceSettingsDialog::englishPreviewRequested);
    // load() emits nothing, so changed() is called after it to announce the defaults, once per
    // voice instead of once per slider.
    connect(defaults, &QPushButton::clicked, this, [this] {
        for (int voice = 0; voice < 2; ++voice) {
            load(voice, VoiceSettings{});
            changed(voice);
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    for (int voice = 0; voice < 2; ++voice)
        for (QSlider* s : {m_voices[voice].rate, m_voices[voice].pitch, m_voices[voice].volume})
            connect(s, &QSlider::valueChanged, this, [this, voice] { changed(voice); });

    // The sliders are already connected here, but load() keeps these first values from being
    // emitted as changes.
    setSettings(settings);
    setEnglishSettings(english);
    setMinimumWidth(360);
}

void VoiceSettingsDialog::addVoice(QGridLayout* grid, int firstRow, VoiceRows& rows) {
    rows.rate = addRow(grid, firstRow, QStringLiteral("話す速さ"), VoiceSettings::MinRate, VoiceSettings::MaxRate, rows.rateValue);
    rows.pitch = addRow(grid, firstRow + 1, QStringLiteral("声の高さ"), VoiceSettings::MinPitch, VoiceSettings::MaxPitch,
                        rows.pitchValue);
    rows.volume = addRow(grid, firstRow + 2, QStringLiteral("音量"), VoiceSettings::MinVolume, VoiceSettings::MaxVolume,
                         rows.volumeValue);
}

QSlider* VoiceSettingsDialog::addRow(QGridLayout* grid, int row, const QString& caption, int min, int max,
                                     QLabel*& valueLabel) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(min, max);
    // A page step is a tenth of the range but at least 1, since a range under 10 would divide to 0
    // and paging would not move the slider.
    slider->setPageStep(qMax(1, (max - min) / 10));
    valueLabel = new QLabel;
    valueLabel->setMinimumWidth(32);
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* label = new QLabel(caption);
    label->setBuddy(slider);
    grid->addWidget(label, row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(valueLabel, row, 2);
    return slider;
}

VoiceSettings VoiceSettingsDialog::VoiceRows::settings() const {
    VoiceSettings v;
    v.rate = rate->value();
    v.pitch = pitch->value();
    v.volume = volume->value();
    return v;
}

void VoiceSettingsDialog::VoiceRows::show(const VoiceSettings& v) {
    rateValue->setNum(v.rate);
    pitchValue->setNum(v.pitch);
    volumeValue->setNum(v.volume);
}

// Bounds the settings first, so that sliders and numbers agree on values within range.
void VoiceSettingsDialog::load(int voice, const VoiceSettings& settings) {
    const VoiceSettings v = settings.bounded();
    VoiceRows& rows = m_voices[voice];
    m_loading = true;  // a load is not a change by the user
    rows.rate->setValue(v.rate);
    rows.pitch->setValue(v.pitch);
    rows.volume->setValue(v.volume);
    m_loading = false;
    // A slider emits valueChanged only when its value differs, so one already at the loaded value
    // would leave its number unwritten without this.
    rows.show(v);
}

void VoiceSettingsDialog::setSettings(const VoiceSettings& settings) { load(0, settings); }

void VoiceSettingsDialog::setEnglishSettings(const VoiceSettings& settings) { load(1, settings); }

void VoiceSettingsDialog::changed(int voice) {
    const VoiceSettings v = m_voices[voice].settings();
    m_voices[voice].show(v);
    // While load() runs, the sliders hold a mix of old and new values; the numbers may show it
    // briefly, but no listener gets it.
    if (m_loading)
        return;
    if (voice == 0)
        Q_EMIT settingsChanged(v);
    else
        Q_EMIT englishSettingsChanged(v);
}

// The lambdas hold the engine by reference, which is sound because exec() blocks and the dialog
// ends with this function. Settings are saved however the dialog is closed; there is no
// cancelling, as the engine already has each change.
bool showVoiceSettings(JapaneseSpeech& engine, QWidget* owner, const QString& title) {
    VoiceSettingsDialog dialog(owner, title, engine.voice(), engine.englishVoice());
    QObject::connect(&dialog, &VoiceSettingsDialog::settingsChanged, &dialog,
                     [&engine](const VoiceSettings& v) { engine.setVoice(v); });
    QObject::connect(&dialog, &VoiceSettingsDialog::englishSettingsChanged, &dialog,
                     [&engine](const VoiceSettings& v) { engine.setEnglishVoice(v); });
    QObject::connect(&dialog, &VoiceSettingsDialog::previewRequested, &dialog,
                     [&engine] { engine.speak(JapaneseSpeech::previewText()); });
    QObject::connect(&dialog, &VoiceSettingsDialog::englishPreviewRequested, &dialog,
                     [&engine] { engine.speak(QString(), JapaneseSpeech::englishPreviewText()); });
    dialog.exec();
    return engine.saveVoice();
}
