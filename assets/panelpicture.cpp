// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelpicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "core/paths.h"

// Opens the file before decoding, so that a failed open is told apart by what exists: no folder
// gives 76, a file that is there 75, otherwise 53. Decoding goes by content, whatever the
// extension.
PanelImage loadPanelImage(const QString& path) {
    const QString local = toLocalPath(path);
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(local);
        if (!info.absoluteDir().exists())
            return {QImage(), 76};
        return {QImage(), info.exists() ? 75 : 53};
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (!image.isNull())
        return {std::move(image), 0};
    return {QImage(), reader.error() == QImageReader::DeviceError ? 57 : 481};
}
