// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing the tools' output files so that a failure leaves nothing half done.

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

class QFileDevice;

// Writes all of data; the cause of a failure, or an empty text. A short write (a full disk,
// a file-size limit) is retried so that the failing call leaves its cause in errorString().
QString writeAll(QFileDevice& f, const QByteArray& data);

// Writes the files all or none; the problem, naming its file, or an empty text. Each goes
// to a temporary file first; only when every one is complete are they renamed over their
// targets, and should a rename fail, the targets already replaced get their old content
// back (or are removed when they were new). Only regular files (or symlinks to them) are
// written over, never a device, a FIFO or a folder.
QString writeAllOrNothing(const std::vector<std::pair<QString, QByteArray>>& files);
