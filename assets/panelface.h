// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built-in panel face: the face of a bus fare display with its notice, the stop-name
// window and the grid of fare cells in rows of six, 644 × 351 with the standard four rows
// and 59 px taller for each row more. The checked-in image is the four-row drawing at 1×;
// at other scales, and for the taller faces, the panel draws it afresh so that lines and
// letters stay sharp.

#include <QImage>

class QPainter;

inline constexpr int kPanelFaceWidth = 644;
inline constexpr int kPanelFaceHeight = 351;  // with the standard four rows
inline constexpr int kPanelFaceRows = 4;
inline constexpr int kPanelFaceMaxRows = 8;
inline constexpr int kPanelFaceRowPitch = 59;  // the rows below the fourth

// The face's height with `rows` rows of cells (taken to 4..8).
constexpr int panelFaceHeight(int rows) {
    const int r = rows < kPanelFaceRows ? kPanelFaceRows : rows > kPanelFaceMaxRows ? kPanelFaceMaxRows : rows;
    return kPanelFaceHeight + kPanelFaceRowPitch * (r - kPanelFaceRows);
}

// Paints the face with `rows` rows in its own 644 × panelFaceHeight(rows) coordinates
// (scale the painter for other sizes).
void paintPanelFace(QPainter& p, int rows = kPanelFaceRows);

// The face drawn into an image `scale` times its size (rounded up), device pixel ratio 1.
QImage panelFaceImage(qreal scale, int rows = kPanelFaceRows);
