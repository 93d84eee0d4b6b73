// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the built-in panel image at 1× as a PNG; the checked-in GIF is made from it (see
// assets/README.md).
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "assets/panelface.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: zelmora-panelimage OUT.png\n", stderr);
        return 2;
    }
    if (!panelFaceImage(1.0).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
