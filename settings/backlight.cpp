#include "backlight.h"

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

void Option4_Click(BacklightPanel& panel, const LookOptions& look, int mode, Reporter& reporter) {
    if (mode < 0 || mode > 2)
        mode = 0;
    const qint32 color = look.labelColor[mode];
    if (look.panelAssign.chosen() == 1 && look.panelKind[mode].chosen() == 1) {
        const QString path = look.panelPath[mode];
        // A user image whose file is missing is no error: the picture stays.
        if (FileExists(path)) {
            QImageReader reader(toLocalPath(path));
            const QImage image = reader.read();
            if (image.isNull()) {
                const int code = reader.error() == QImageReader::FileNotFoundError ? 53
                                 : reader.error() == QImageReader::DeviceError     ? 75
                                                                                   : 481;
                reporter.reportTitled(QStringLiteral("エラー"), panelImageErrorMessage(code), ReportIcon::Error);
            } else {
                panel.setPicture(image);
            }
        }
    } else {
        panel.setPicture(panel.holderImage(mode));
    }
    panel.setLabelColor(color);
}
