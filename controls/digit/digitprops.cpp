// SPDX-License-Identifier: GPL-3.0-or-later
#include "digitprops.h"

#include <limits>

// Holds a cell's properties as QVariants in one fixed form per kind. A single table gives each
// name its kind and default; write brings a value into that form and keeps it only if it differs
// from the default, and read falls back to the default. The typed reads and the Value conversions
// sit on top of these two.
const QList<DegitPropDef>& degitPropDefs() {
    static const QList<DegitPropDef> defs = {
        {QStringLiteral("BaseForeColor"), DegitPropKind::Color, QVariant(uint(9868950))},
        {QStringLiteral("DegitForeColor"), DegitPropKind::Color, QVariant(uint(7525112))},
        {QStringLiteral("FillZero"), DegitPropKind::Int16, QVariant(0)},
        {QStringLiteral("ZeroMode"), DegitPropKind::Int16, QVariant(0)},
        {QStringLiteral("Shift"), DegitPropKind::Int16, QVariant(0)},
        {QStringLiteral("Keta"), DegitPropKind::Int16, QVariant(4)},
        {QStringLiteral("DegitSize"), DegitPropKind::Int16, QVariant(0)},
        {QStringLiteral("DegitStyle"), DegitPropKind::Int16, QVariant(0)},
        {QStringLiteral("Value"), DegitPropKind::NumberOrText, QVariant(qlonglong(0))},
        {QStringLiteral("UserSet"), DegitPropKind::Boolean, QVariant(true)},
        {QStringLiteral("BackColor"), DegitPropKind::Color, QVariant(uint(8421504))},
    };
    return defs;
}

// The pointer leads into the static table, so it stays valid after the call and must not be
// deleted; an unknown name gives null.
const DegitPropDef* findDegitPropDef(const QString& name) {
    for (const auto& d : degitPropDefs())
        if (d.name == name)
            return &d;
    return nullptr;
}

QVariant variantFromValue(const Value& v) {
    if (v.isInteger())
        return QVariant(v.toText().toLongLong());
    if (v.isReal())
        return QVariant(v.number().value_or(0));
    if (v.isText())
        return QVariant(v.toText());
    return {};
}

Value valueFromVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return Value(qint64(v.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        // An unsigned number above the signed 64-bit range, such as 9223372036854775808, becomes a
        // real instead of wrapping to a negative integer.
        if (v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return Value(qint64(v.toULongLong()));
        return Value(v.toDouble());
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QString:
        return Value(v.toString());
    default:
        // A bool or an invalid variant ends here as nothing, which is how write comes to refuse it
        // for a NumberOrText name.
        return {};
    }
}

namespace {

bool isIntegral(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// The value in the kind's form, or an invalid QVariant when it does not fit.
QVariant normalise(DegitPropKind kind, const QVariant& v) {
    switch (kind) {
    case DegitPropKind::Color:
        // The sign test is needed because -1 would turn into a huge number in toULongLong.
        if (isIntegral(v) && v.toLongLong() >= 0 && v.toULongLong() <= 0xFFFFFFFFull)
            return QVariant(uint(v.toULongLong()));
        return {};
    case DegitPropKind::Int16:
        // A number out of range is refused, not cut: 40000 would otherwise come back from
        // readInt16 as -25536.
        if (isIntegral(v) && v.toLongLong() >= std::numeric_limits<qint16>::min() &&
            v.toLongLong() <= std::numeric_limits<qint16>::max())
            return QVariant(int(v.toLongLong()));
        return {};
    case DegitPropKind::Boolean:
        if (v.typeId() == QMetaType::Bool)
            return v;
        // An integer other than 0 counts as true, so 2 is stored as true; a text or a double is
        // refused.
        if (isIntegral(v))
            return QVariant(v.toLongLong() != 0);
        return {};
    case DegitPropKind::NumberOrText:
        // The round trip through Value brings the integer types to qlonglong and float to double.
        return variantFromValue(valueFromVariant(v));
    }
    return {};
}

} // namespace

QVariant DegitPropertyStore::read(const QString& name) const {
    const DegitPropDef* def = findDegitPropDef(name);
    if (!def)
        return {};
    return m_values.value(name, def->defaultValue);
}

bool DegitPropertyStore::write(const QString& name, const QVariant& value) {
    const DegitPropDef* def = findDegitPropDef(name);
    if (!def)
        return false;
    const QVariant v = normalise(def->kind, value);
    if (!v.isValid())
        return false;
    // A NumberOrText entry may be an integer, a real or a text, so it is compared by the rules of
    // Value. The other kinds have the same variant type as their default and compare directly.
    const bool isDefault = def->kind == DegitPropKind::NumberOrText
                               ? valueFromVariant(v) == valueFromVariant(def->defaultValue)
                               : v == def->defaultValue;
    // Removal matters when the name held something else before: writing Keta 6 and then 4 leaves
    // no entry, and read gives the default 4.
    if (isDefault)
        m_values.remove(name);
    else
        m_values.insert(name, v);
    return true;
}

QStringList DegitPropertyStore::storedNames() const {
    QStringList names;
    // Walking the definitions gives field order, where the map's own keys would come out sorted by
    // name.
    for (const auto& d : degitPropDefs())
        if (m_values.contains(d.name))
            names.append(d.name);
    return names;
}

qint16 DegitPropertyStore::readInt16(const QString& name) const {
    // For an Int16 name the cast loses nothing, since write has already checked the range; an
    // unknown name reads as 0.
    return qint16(read(name).toInt());
}

quint32 DegitPropertyStore::readColor(const QString& name) const {
    return quint32(read(name).toUInt());
}

bool DegitPropertyStore::readBool(const QString& name) const {
    return read(name).toBool();
}

Value DegitPropertyStore::readValue(const QString& name) const {
    return valueFromVariant(read(name));
}
