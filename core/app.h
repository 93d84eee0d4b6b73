// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names shared by every window and message.

// Title of every message box that names no title of its own.
inline constexpr const char AppTitle[] = "ZelmoraZoz4";
