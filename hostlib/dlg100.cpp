// SPDX-License-Identifier: GPL-3.0-or-later
#include "dlg100.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The four zero rules, in `ZeroMode` order.
const char16_t* const kZeroModeTexts[] = {
    u"0 と空白は何も表示しない",
    u"0 と空白は「0」と表示する",
    u"-1 は「0」と表示し、0 は何も表示しない",
    u"-1、0、空白はすべて「0」と表示する",
};

// Fills its controls from the values given to the constructor and changes nothing outside itself.
// Call_dlg100 reads the choices through the three getters once the dialog has been accepted.
class DigitSettingsDialog : public QDialog {
public:
    DigitSettingsDialog(QWidget* parent, qint16 keta, qint16 zeroMode, qint16 shift, qint16 fillZero)
        : QDialog(parent), m_zeroMode(zeroMode) {
        setWindowTitle(u"数字表示の設定"_qs);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);

        auto* keta_ = new QLabel(QStringLiteral("桁数：%1 桁").arg(keta), this);
        keta_->setObjectName(u"ketaLabel"_qs);

        auto* zeroBox = new QGroupBox(u"0 と -1 の表示"_qs, this);
        auto* zeroLayout = new QVBoxLayout(zeroBox);
        m_zeroGroup = new QButtonGroup(this);
        for (int i = 0; i < 4; ++i) {
            auto* b = new QRadioButton(QString::fromUtf16(kZeroModeTexts[i]), zeroBox);
            b->setObjectName(QStringLiteral("zeroMode%1").arg(i));
            // A mode outside 0..3 checks no button; zeroMode() then falls back on the value kept
            // in m_zeroMode.
            b->setChecked(i == zeroMode);
            // The button's id is the mode number itself, so checkedId() can be returned without a
            // lookup.
            m_zeroGroup->addButton(b, i);
            zeroLayout->addWidget(b);
        }

        // The choices cover 0 to the digit count; a value that came from elsewhere stays
        // selectable, so that OK without a change returns it unchanged.
        const int top = qMax<int>(0, keta);
        m_shift = spinBox(u"shiftBox"_qs, shift, top);
        m_fillZero = spinBox(u"fillZeroBox"_qs, fillZero, top);
        auto* form = new QFormLayout;
        form->addRow(u"右端から空ける桁数（シフト）："_qs, m_shift);
        form->addRow(u"最低表示桁数（ゼロ埋め、0 で無効）："_qs, m_fillZero);

        auto* buttons = new QDialogButtonBox(this);
        // The roles tie the buttons to the box's accepted and rejected signals, which end exec()
        // with the matching result.
        auto* ok = buttons->addButton(u"OK"_qs, QDialogButtonBox::AcceptRole);
        auto* cancel = buttons->addButton(u"キャンセル"_qs, QDialogButtonBox::RejectRole);
        ok->setObjectName(u"okButton"_qs);
        cancel->setObjectName(u"cancelButton"_qs);
        ok->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(keta_);
        layout->addWidget(zeroBox);
        layout->addLayout(form);
        layout->addWidget(buttons);
    }

    qint16 zeroMode() const {
        // checkedId() is -1 while no button is checked, which happens when the given mode was out
        // of range and the user picked none.
        const int chosen = m_zeroGroup->checkedId();
        return chosen >= 0 ? qint16(chosen) : m_zeroMode;
    }
    // The cast loses nothing: the box's range is bounded by values that were qint16 themselves.
    qint16 shift() const { return qint16(m_shift->value()); }
    qint16 fillZero() const { return qint16(m_fillZero->value()); }

private:
    QSpinBox* spinBox(const QString& name, qint16 value, int top) {
        auto* s = new QSpinBox(this);
        s->setObjectName(name);
        // The range has to be set before the value, since a spin box clamps what it is given. With
        // 4 digits, a shift of 6 widens the range to 0..6 and a shift of -1 to -1..4.
        s->setRange(qMin<int>(0, value), qMax<int>(top, value));
        s->setValue(value);
        s->setSuffix(u" 桁"_qs);
        return s;
    }

    qint16 m_zeroMode;
    QButtonGroup* m_zeroGroup = nullptr;
    QSpinBox* m_shift = nullptr;
    QSpinBox* m_fillZero = nullptr;
};

} // namespace

// Runs the dialog and copies its choices out on OK. In every other case the three references are
// left untouched.
qint32 Call_dlg100(QWidget* owner, qint16 keta, qint16& zeroMode, qint16& shift, qint16& fillZero) {
    // Held by a guard: closing the owner's window while the dialog runs deletes it.
    QPointer<DigitSettingsDialog> dlg =
        new DigitSettingsDialog(owner ? owner->window() : nullptr, keta, zeroMode, shift, fillZero);
    // Blocks input to all the program's other windows while the dialog is up.
    dlg->setWindowModality(Qt::ApplicationModal);
    const int result = dlg->exec();
    // The guard is null when the dialog was destroyed along with its parent during exec(). There
    // is nothing left to read or delete, so this counts as a cancel.
    if (!dlg)
        return 0;
    if (result == QDialog::Accepted) {
        // Read before the delete below, as the values live in the dialog's controls.
        zeroMode = dlg->zeroMode();
        shift = dlg->shift();
        fillZero = dlg->fillZero();
    }
    // Closing a dialog only hides it, and its parent would keep it until its own end, so each call
    // deletes the one it made.
    delete dlg;
    return result == QDialog::Accepted ? 1 : 0;
}
