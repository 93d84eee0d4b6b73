#pragma once
// The options dialog. For now it holds only its frame and "OK": the option values it will
// edit live in OptionValues, and "OK" applies the look settings through the callback.
#include <QDialog>
#include <functional>

class frmOption : public QDialog {
    Q_OBJECT
public:
    explicit frmOption(QWidget* parent = nullptr);
    // Dialog load: runs once, when the dialog is first used.
    void ensureLoaded();
    std::function<void()> SetProp;

private:
    bool m_loaded = false;
};
