// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The value a digit cell shows: nothing, an integer, a real number or a text, kept as the
// caller gave it. Tests on it accept numbers and texts that read as a number.

#include <QString>
#include <optional>
#include <variant>

class Value {
public:
    Value() = default;                                  // nothing
    Value(int v) : m_v(static_cast<qint64>(v)) {}       // NOLINT: implicit on purpose
    Value(qint64 v) : m_v(v) {}                         // NOLINT
    Value(double v) : m_v(v) {}                         // NOLINT
    Value(const QString& v) : m_v(v) {}                 // NOLINT
    Value(const char* v) : m_v(QString::fromUtf8(v)) {} // NOLINT

    bool isNothing() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isInteger() const { return std::holds_alternative<qint64>(m_v); }
    bool isReal() const { return std::holds_alternative<double>(m_v); }
    bool isText() const { return std::holds_alternative<QString>(m_v); }
    bool isEmptyText() const { return isText() && std::get<QString>(m_v).isEmpty(); }

    // The number this value stands for: a number, or a text that reads as one
    // (blanks around it allowed). Nothing and other texts stand for no number.
    std::optional<double> number() const;
    bool readsAsNumber() const { return number().has_value(); }
    bool equals(double n) const {
        const auto v = number();
        return v && *v == n;
    }

    // The value as text: integers in decimal, reals in their shortest form, texts as they are.
    QString toText() const;

    bool operator==(const Value& o) const = default;

private:
    std::variant<std::monostate, qint64, double, QString> m_v;
};
