// SPDX-License-Identifier: GPL-3.0-or-later
#include "voicedialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

VoiceSettingsDialog::VoiceSettingsDialog(QWidget* owner, const QString& title, const VoiceSettings& settings)
    : QDialog(owner) {
    setWindowTitle(title);
    setModal(true);

    auto* grid = new QGridLayout;
    m_rate = addRow(grid, 0, QStringLiteral("話す速さ"), VoiceSettings::MinRate, VoiceSettings::MaxRate, m_rateValue);
    m_pitch = addRow(grid, 1, QStringLiteral("声の高さ"), VoiceSettings::MinPitch, VoiceSettings::MaxPitch, m_pitchValue);
    m_volume = addRow(grid, 2, QStringLiteral("音量"), VoiceSettings::MinVolume, VoiceSettings::MaxVolume, m_volumeValue);

    auto* preview = new QPushButton(QStringLiteral("試聴"));
    auto* defaults = new QPushButton(QStringLiteral("標準に戻す"));
    auto* close = new QPushButton(QStringLiteral("閉じる"));
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview);
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(preview, &QPushButton::clicked, this, &VoiceSettingsDialog::previewRequested);
    connect(defaults, &QPushButton::clicked, this, [this] {
        setSettings(VoiceSettings{});
        changed();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    for (QSlider* s : {m_rate, m_pitch, m_volume})
        connect(s, &QSlider::valueChanged, this, &VoiceSettingsDialog::changed);

    setSettings(settings);
    setMinimumWidth(360);
}

QSlider* VoiceSettingsDialog::addRow(QGridLayout* grid, int row, const QString& caption, int min, int max,
                                     QLabel*& valueLabel) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(min, max);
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

VoiceSettings VoiceSettingsDialog::settings() const {
    VoiceSettings v;
    v.rate = m_rate->value();
    v.pitch = m_pitch->value();
    v.volume = m_volume->value();
    return v;
}

void VoiceSettingsDialog::setSettings(const VoiceSettings& settings) {
    const VoiceSettings v = settings.bounded();
    m_loading = true;  // a load is not a change by the user
    m_rate->setValue(v.rate);
    m_pitch->setValue(v.pitch);
    m_volume->setValue(v.volume);
    m_loading = false;
    m_rateValue->setNum(v.rate);
    m_pitchValue->setNum(v.pitch);
    m_volumeValue->setNum(v.volume);
}

void VoiceSettingsDialog::changed() {
    const VoiceSettings v = settings();
    m_rateValue->setNum(v.rate);
    m_pitchValue->setNum(v.pitch);
    m_volumeValue->setNum(v.volume);
    if (!m_loading)
        Q_EMIT settingsChanged(v);
}

bool showVoiceSettings(JapaneseSpeech& engine, QWidget* owner, const QString& title) {
    VoiceSettingsDialog dialog(owner, title, engine.voice());
    QObject::connect(&dialog, &VoiceSettingsDialog::settingsChanged, &dialog,
                     [&engine](const VoiceSettings& v) { engine.setVoice(v); });
    QObject::connect(&dialog, &VoiceSettingsDialog::previewRequested, &dialog,
                     [&engine] { engine.speak(JapaneseSpeech::previewText()); });
    dialog.exec();
    return engine.saveVoice();
}
