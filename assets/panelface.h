#pragma once
// The built-in panel face (644 × 351): the face of a bus fare display with its notice, the
// stop-name window and the grid of 24 fare cells. The checked-in GIF is this drawing at
// 1×; at other scales the panel draws it afresh so that lines and letters stay sharp.

#include <QImage>

class QPainter;

inline constexpr int kPanelFaceWidth = 644;
inline constexpr int kPanelFaceHeight = 351;

// Paints the face in its own 644 × 351 coordinates (scale the painter for other sizes).
void paintPanelFace(QPainter& p);

// The face drawn into an image `scale` times its size (rounded up), device pixel ratio 1.
QImage panelFaceImage(qreal scale);
