// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window pixels over the X11 socket instead of Qt's shared-memory window buffers. With
// those buffers every repaint of pixels sent in the previous repaint waits for a reply
// from the X server: a round trip, and a wake-up of both of Qt's threads, in every frame
// of a scrolling stop name that the event loop draws. Sent on the socket, a frame's few
// new columns need no reply.

// Sets QT_XCB_NO_MITSHM=1 unless it is set already. Call before the application object
// is made; other platforms ignore the variable.
void sendWindowPixelsOnSocket();
