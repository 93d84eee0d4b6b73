// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The platform's own font configuration, where the platform has one apart from Qt.

// Loads the system's font configuration (fontconfig's configuration files and font
// caches), which Qt's font database reads at its first use. Needs no application object,
// so it can run on a thread of its own while that is made; does nothing on platforms
// whose fonts Qt finds without fontconfig.
void loadSystemFontConfiguration();
