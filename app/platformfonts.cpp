// SPDX-License-Identifier: GPL-3.0-or-later
#include "platformfonts.h"

#ifdef ZELMORA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

void loadSystemFontConfiguration() {
#ifdef ZELMORA_HAVE_FONTCONFIG
    // Qt's font database calls this too; the second call finds the configuration loaded.
    FcInit();
#endif
}
