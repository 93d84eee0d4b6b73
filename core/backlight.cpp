// SPDX-License-Identifier: GPL-3.0-or-later
#include "backlight.h"

#include <QFileInfo>

#include "paths.h"
#include "report.h"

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

void Option4_Click(PanelPort& panel, const LookOptions& look, int mode, Reporter& reporter) {
    if (mode < 0 || mode > 2)
        mode = 0;
    // 1. The mode's label colour.
    const qint32 color = look.labelColor[mode];
    // 2. Its picture: the user's image, or the built-in one of the mode's holder.
    if (look.panelAssign.isChosen(1) && look.panelKind[mode].isChosen(1)) {
        const QString path = look.panelPath[mode];
        if (FileExists(path)) {
            // 3. A picture that does not load leaves the picture as it was.
            if (const int error = panel.showPictureFile(path))
                reporter.reportTitled(QStringLiteral("エラー"), panelImageErrorMessage(error), ReportIcon::Error);
        }
    } else {
        panel.showHolderPicture(mode);
    }
    // 4. The labels take the colour, also after an error.
    panel.setLabelColor(color);
}
