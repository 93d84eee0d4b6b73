// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "録画...": a small window that records the route set in the program as a video file, by
// running zelmora-record in the background with the program's route, folders, look and
// voice, and shows its progress; the program stays usable meanwhile. "中止" ends the
// recording, which keeps what was done as a complete, shorter file.

#include <QDialog>
#include <QProcess>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

struct RecordRequest {
    QString route;         // as typed
    QString section;
    QString dataDir;       // the fare and announcement files
    QString settingsPath;  // the look, the sounds; empty: the recorder's default
    QString scale = QStringLiteral("1");
    bool console = false;
    int fromRow = 1;
    int toRow = 1;
    QString output;
};

// The recorder's command line for a request, with its progress on standard output.
QStringList recordArguments(const RecordRequest& request);

class RecordDialog : public QDialog {
    Q_OBJECT
public:
    // program: the zelmora-record executable; rows: the route's row count.
    RecordDialog(QString program, const RecordRequest& request, int rows, QWidget* parent = nullptr);
    ~RecordDialog() override;

    // Takes another route's values while no recording runs.
    void setRequest(const RecordRequest& request, int rows);
    RecordRequest request() const;
    bool isRecording() const { return m_process.state() != QProcess::NotRunning; }

    QComboBox* scaleBox() const { return m_scale; }
    QCheckBox* consoleBox() const { return m_console; }
    QSpinBox* fromBox() const { return m_from; }
    QSpinBox* toBox() const { return m_to; }
    QLineEdit* fileEdit() const { return m_file; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* statusLabel() const { return m_status; }

Q_SIGNALS:
    // The recording ended: written (also when stopped, with what was done) or not.
    void recordingFinished(bool written, const QString& message);

private:
    void startRecording();
    void readProgress();
    void ended(int code, QProcess::ExitStatus status);
    void browse();
    void setRunning(bool running);

    QString m_program;
    RecordRequest m_base;
    QComboBox* m_scale = nullptr;
    QCheckBox* m_console = nullptr;
    QSpinBox* m_from = nullptr;
    QSpinBox* m_to = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QProcess m_process;
    QByteArray m_pending;  // a progress line not yet whole
};
