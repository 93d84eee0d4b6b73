// SPDX-License-Identifier: GPL-3.0-or-later
#include "socketpixels.h"

#include <QByteArray>
#include <QtGlobal>

// Turns off Qt's X11 shared memory through the environment, before Qt starts.
void sendWindowPixelsOnSocket() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}
