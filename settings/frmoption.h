#pragma once
// The options dialog. For now it holds only its frame and "OK": the option values it will
// edit are the simulation's, and "OK" asks for the look settings to be applied.
#include <QDialog>

struct OptionValues;

class frmOption : public QDialog {
    Q_OBJECT
public:
    // A window of its own: the windows that are disabled while it is open do not own it.
    explicit frmOption(OptionValues& values);
    // Dialog load: runs once, when the dialog is first used.
    void ensureLoaded();

    // Sections 1 to 6 of the settings record: the option values as the dialog holds them,
    // and restoring them into the dialog.
    void GetOptionInfo(OptionValues& out) const;
    void SetOptionInfo(const OptionValues& in);

Q_SIGNALS:
    // "OK": apply the options to the fare panel (SetProp), then the dialog hides.
    void SetPropRequested();

private:
    OptionValues& m_values;
    bool m_loaded = false;
};
