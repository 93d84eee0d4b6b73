// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files of ours reached through a symbolic link (as dotfile managers keep them): a link
// is followed only to a regular file that reads as a file of its kind, so that a link
// to anything else (a system file, a device, nothing) is never read as ours nor replaced.

#include <QByteArray>
#include <QString>
#include <functional>

// Empty when the path is no link, or a link to a regular file whose bytes `isOurs`
// accepts; else why the link is not followed, naming its target. `kind` names the file
// ("設定ファイル").
QString linkedFileProblem(const QString& path, const QString& kind,
                          const std::function<bool(const QByteArray&)>& isOurs);
