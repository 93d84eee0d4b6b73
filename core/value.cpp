// SPDX-License-Identifier: GPL-3.0-or-later
#include "value.h"

// An integer beyond 2^53 may be rounded on its way to double.
std::optional<double> Value::number() const {
    if (const auto* i = std::get_if<qint64>(&m_v))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&m_v))
        return *d;
    if (const auto* s = std::get_if<QString>(&m_v)) {
        bool ok = false;
        // " 12 " gives 12; an empty text fails the conversion and ends as no number.
        const double v = s->trimmed().toDouble(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

QString Value::toText() const {
    if (const auto* i = std::get_if<qint64>(&m_v))
        return QString::number(*i);
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    if (const auto* d = std::get_if<double>(&m_v))
        return QString::number(*d, 'g', 15);
    if (const auto* s = std::get_if<QString>(&m_v))
        return *s;
    return {};
}
