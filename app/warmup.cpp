// SPDX-License-Identifier: GPL-3.0-or-later
#include "warmup.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPixmap>

#include "assets/assets.h"
#include "controls/digit/digitfaces.h"
#include "controls/stopname/fontsubst.h"
#include "platformfonts.h"
#include "settings/frmoption.h"
#include "windows/faces.h"

namespace {

constexpr int kIconSizes[] = {16, 32, 48, 256};

std::vector<QImage> readIconPictures() {
    std::vector<QImage> pictures;
    for (int size : kIconSizes)
        pictures.push_back(readPng(QStringLiteral(":/icons/zelmora-%1.png").arg(size)));
    return pictures;
}

// Measures a caption of each script the windows write in, in each of the fonts: Qt keeps
// the fallback faces it looks up for a font's family and script for all threads.
void lookUpFallbacks() {
    const QString sample = QStringLiteral("運賃データと放送用データ　０１２ ABC 123");
    for (const QFont& font : {QGuiApplication::font(), frmOption::dialogFont()}) {
        const QFontMetrics metrics(font);
        metrics.height();
        metrics.horizontalAdvance(sample);
    }
}

}  // namespace

StartWarmup::StartWarmup(bool threads) : m_threads(threads) {
    if (!m_threads)
        return;
    m_fonts = std::thread([application = m_application.get_future()]() mutable {
        loadSystemFontConfiguration();
        if (!application.get())
            return;
        QFontDatabase::families();
        lookUpFallbacks();
    });
}

void StartWarmup::begin() {
    m_begun = true;
    if (!m_threads)
        return;  // the windows register their face names themselves
    // The windows' face names first: Qt's table of substitutes may not be written while
    // another thread looks a font up.
    installWindowFaces();
    registerDigitFaces();
    chimei::installFontSubstitutes();
    // The panel picture first: the start takes it before the icon.
    m_pictures = std::thread([this] {
        builtInPanelImage();
        m_iconPictures = readIconPictures();
    });
    m_application.set_value(true);
}

StartWarmup::~StartWarmup() { finish(); }

void StartWarmup::finish() {
    if (m_threads && !m_begun)
        m_application.set_value(false);
    m_begun = true;
    for (std::thread* t : {&m_fonts, &m_pictures})
        if (t->joinable())
            t->join();
}

QIcon StartWarmup::windowIcon() {
    if (m_pictures.joinable())
        m_pictures.join();
    if (!m_threads && m_iconPictures.empty())
        m_iconPictures = readIconPictures();
    QIcon icon;
    for (const QImage& picture : m_iconPictures)
        icon.addPixmap(QPixmap::fromImage(picture));
    return icon;
}
