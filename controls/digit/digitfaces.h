// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seven-segment faces the digit cells ask for by name: "M_DegitA", "M_DegitB" and
// "M_DegitC". This system provides them as font substitutes for the DSEG7 families, in
// which "8" lights every segment and "!" is the same cell with every segment off.

#include <QString>

// Registers the three names as substitutes. Idempotent; call it once a QGuiApplication
// exists (every digit cell does so when it is created).
void registerDigitFaces();

// Face name for a `DegitStyle`: 1 = "M_DegitB", 2 = "M_DegitC", any other = "M_DegitA".
QString digitFaceName(int degitStyle);

// The installed family that stands for a face name (empty for another name).
QString digitFaceFamily(const QString& faceName);
