/*
 * Puts a backlight mode onto the fare panel. Option4_Click drives the other functions: a user
 * picture is checked by FileExists and read by loadPanelImage, whose non-zero error number
 * panelImageErrorMessage turns into the text for the reporter. Nothing is kept between calls.
 */
#include "backlight.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "core/paths.h"
#include "core/report.h"

bool FileExists(const QString& path) {
    const QFileInfo info(toLocalPath(path));
    return !path.isEmpty() && info.exists() && info.isFile();
}

QString panelImageErrorMessage(int code) {
    QString tail;
    switch (code) {
    case 7: case 28: case 51:
        tail = QStringLiteral("　内部的なエラーです。Orvaneへ報告してください。エラー場所：frmCtl.Option4_Click()");
        break;
    case 53: case 75: case 76:
        tail = QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
        break;
    case 57: case 68:
        tail = QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
        break;
    case 481:
        tail = QStringLiteral("　指定した画像の内容が不正です。この部分では扱えません。");
        break;
    default:
        break;
    }
    return QStringLiteral("エラーです。\r\n\r\nエラーコード：%1").arg(code) + tail;
}

PanelImage loadPanelImage(const QString& path) {
    const QString local = toLocalPath(path);
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(local);
        // The folder is tested first: without it the file is missing too, and 76 would come out as
        // 53.
        if (!info.absoluteDir().exists())
            return {QImage(), 76};
        return {QImage(), info.exists() ? 75 : 53};
    }
    QImageReader reader(&file);
    // The content decides the format, so a JPEG named .bmp still loads.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (!image.isNull())
        return {std::move(image), 0};
    // Only a device error gives 57; every other failed read, such as an unknown format, gives 481.
    return {QImage(), reader.error() == QImageReader::DeviceError ? 57 : 481};
}

void Option4_Click(BacklightPanel& panel, const LookOptions& look, int mode, Reporter& reporter) {
    // An out-of-range mode falls back to 0 before it indexes the per-mode arrays.
    if (mode < 0 || mode > 2)
        mode = 0;
    // 1. The mode's label colour.
    const qint32 color = look.labelColor[mode];
    // 2. Its picture: the user's image, or the built-in one of the mode's holder.
    if (look.panelAssign.isChosen(1) && look.panelKind[mode].isChosen(1)) {
        const QString path = look.panelPath[mode];
        // After this check, 53 or 76 can only come from a file that vanishes before it is opened.
        if (FileExists(path)) {
            const PanelImage loaded = loadPanelImage(path);
            if (loaded.error == 0)
                panel.setPicture(loaded.image);
            else  // 3. The picture stays as it was.
                reporter.reportTitled(QStringLiteral("エラー"), panelImageErrorMessage(loaded.error), ReportIcon::Error);
        }
    } else {
        panel.setPicture(panel.holderImage(mode));
    }
    // 4. The labels take the colour, also after an error.
    panel.setLabelColor(color);
}
