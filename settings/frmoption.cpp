#include "frmoption.h"

#include <QDate>
#include <QPushButton>

#include "core/optionvalues.h"
#include "core/units.h"

frmOption::frmOption(OptionValues& values)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_values(values) {
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("オプション"));
    setFixedSize(unitSize(9570, 5610));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(p);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command4"));
    ok->setGeometry(unitRect(7995, 5145, 1380, 375));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        Q_EMIT SetPropRequested();
        accept();
    });
}

void frmOption::GetOptionInfo(OptionValues& out) const { out = m_values; }

void frmOption::SetOptionInfo(const OptionValues& in) { m_values = in; }

void frmOption::ensureLoaded() {
    if (m_loaded)
        return;
    m_loaded = true;
    // The fixed ticket date starts as today's date.
    m_values.preview.fixedDate = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}
