// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The property store of a digit cell: the named values its window's layout keeps for it.
// A cell reads them when its window builds it (no limits, no redraw) and writes them when
// the layout is saved; a value equal to its default is not kept.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/value.h"

enum class DegitPropKind {
    Color,       // 32-bit colour 0x00BBGGRR, held as uint
    Int16,       // 16-bit signed, held as int
    Boolean,     // held as bool
    NumberOrText // `Value`: held as qlonglong, double or QString
};

struct DegitPropDef {
    QString name;
    DegitPropKind kind;
    QVariant defaultValue;
};

// The eleven names in field order, with their kinds and defaults.
const QList<DegitPropDef>& degitPropDefs();
const DegitPropDef* findDegitPropDef(const QString& name);

// `Value` to and from the store's form. Nothing has no stored form (an invalid QVariant).
QVariant variantFromValue(const Value& v);
Value valueFromVariant(const QVariant& v);

class DegitPropertyStore {
public:
    // The stored value of a name, or its default; an invalid QVariant for an unknown name.
    QVariant read(const QString& name) const;

    // Stores a value of the name's kind, converted to the kind's form. A value equal to the
    // default is dropped instead. Returns false, changing nothing, for an unknown name or a
    // value that does not fit the kind (a 16-bit value out of range, a text for a colour...).
    bool write(const QString& name, const QVariant& value);

    bool isStored(const QString& name) const { return m_values.contains(name); }
    // Names that hold a value of their own, in field order.
    QStringList storedNames() const;
    bool isEmpty() const { return m_values.isEmpty(); }

    // Typed reads of the stored value or the default.
    qint16 readInt16(const QString& name) const;
    quint32 readColor(const QString& name) const;
    bool readBool(const QString& name) const;
    Value readValue(const QString& name) const;

private:
    QMap<QString, QVariant> m_values;
};
