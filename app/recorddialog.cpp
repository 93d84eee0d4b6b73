// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorddialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Runs the recorder as a child process and turns its output into a progress bar and a closing
// message. A request fills the widgets through setRequest(), is read back by request() when
// recording starts, and becomes the child's command line here. While the child runs, its standard
// output drives readProgress(); its standard error is read once, in ended(). A run finishes either
// in ended() or, when the program could not be started, in the error handler of the constructor,
// and both unlock the widgets and emit recordingFinished.
QStringList recordArguments(const RecordRequest& r) {
    QStringList a{QStringLiteral("--route"), r.route, QStringLiteral("--section"), r.section};
    // An empty folder or path adds no option at all, rather than an option with an empty value.
    if (!r.dataDir.isEmpty())
        a << QStringLiteral("--data") << r.dataDir;
    if (!r.settingsPath.isEmpty())
        a << QStringLiteral("--settings") << r.settingsPath;
    a << QStringLiteral("--scale") << r.scale;
    if (r.console)
        a << QStringLiteral("--console");
    a << QStringLiteral("--from") << QString::number(r.fromRow) << QStringLiteral("--to") << QString::number(r.toRow);
    a << QStringLiteral("--progress-lines") << QStringLiteral("-o") << r.output;
    return a;
}

RecordDialog::RecordDialog(QString program, const RecordRequest& request, int rows, QWidget* parent)
    : QDialog(parent), m_program(std::move(program)) {
    setWindowTitle(QStringLiteral("録画"));
    auto* form = new QFormLayout;
    m_scale = new QComboBox(this);
    m_scale->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("3")});
    form->addRow(QStringLiteral("倍率："), m_scale);
    m_console = new QCheckBox(QStringLiteral("集中操作盤も並べる"), this);
    form->addRow(QString(), m_console);
    m_from = new QSpinBox(this);
    m_to = new QSpinBox(this);
    form->addRow(QStringLiteral("最初の行："), m_from);
    form->addRow(QStringLiteral("最後の行："), m_to);
    m_file = new QLineEdit(this);
    m_file->setMinimumWidth(320);
    m_browse = new QPushButton(QStringLiteral("参照..."), this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);
    form->addRow(QStringLiteral("ファイル："), fileRow);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%p%"));
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_start = new QPushButton(QStringLiteral("録画開始"), this);
    m_stop = new QPushButton(QStringLiteral("中止"), this);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(close);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(m_progress);
    all->addWidget(m_status);
    all->addLayout(buttons);

    // A spin box lifts its value to a new minimum, so the last row follows: with 4 to 6 chosen, a
    // first row of 8 makes it 8 to 8.
    connect(m_from, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) { m_to->setMinimum(v); });
    connect(m_browse, &QPushButton::clicked, this, &RecordDialog::browse);
    connect(m_start, &QPushButton::clicked, this, &RecordDialog::startRecording);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_process.terminate(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &RecordDialog::readProgress);
    connect(&m_process, &QProcess::finished, this, &RecordDialog::ended);
    // QProcess sends no finished signal for a program that never started, so this case must unlock
    // the widgets itself. Other errors are passed over here, as a crash still reaches ended().
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            setRunning(false);
            const QString why = QStringLiteral("%1 を起動できません（%2）").arg(m_program, m_process.errorString());
            m_status->setText(why);
            emit recordingFinished(false, why);
        }
    });
    // Comes after the connections, so the link between the two row boxes already works while they
    // are filled.
    setRequest(request, rows);
    setRunning(false);
}

RecordDialog::~RecordDialog() {
    // A recording still running ends with what it has done.
    if (isRecording()) {
        // Asks the recorder to end and gives it up to ten seconds to complete its file before it
        // is killed. The wait can itself deliver the finished signal, so ended() may still run
        // here, while the widgets exist.
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
}

void RecordDialog::setRequest(const RecordRequest& request, int rows) {
    if (isRecording())
        return;
    // Keeps the fields that have no widget, such as the route and the folders, for request() to
    // start from.
    m_base = request;
    // A route without rows counts as one row, because std::clamp needs a lower bound that is not
    // above the upper one.
    const int count = std::max(rows, 1);
    // The box is not editable, so a scale missing from its list leaves the selection as it was.
    m_scale->setCurrentText(request.scale);
    m_console->setChecked(request.console);
    m_from->setRange(1, count);
    m_to->setRange(1, count);
    m_from->setValue(std::clamp(request.fromRow, 1, count));
    // The first row just set is the lower bound: with 10 rows, a request for 8 to 3 becomes 8 to
    // 8.
    m_to->setValue(std::clamp(request.toRow, m_from->value(), count));
    m_file->setText(request.output);
}

RecordRequest RecordDialog::request() const {
    RecordRequest r = m_base;
    r.scale = m_scale->currentText();
    r.console = m_console->isChecked();
    r.fromRow = m_from->value();
    r.toRow = m_to->value();
    // Trimmed, so that a name of spaces alone is refused as empty by startRecording().
    r.output = m_file->text().trimmed();
    return r;
}

void RecordDialog::browse() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("録画するファイル"), m_file->text(),
                                                      QStringLiteral("WebM 動画 (*.webm);;MP4 動画 (*.mp4)"));
    // An empty path means the dialog was cancelled, and the old name stays. "tour" becomes
    // "tour.webm", while "tour.mp4" is kept.
    if (!path.isEmpty())
        m_file->setText(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".webm") : path);
}

void RecordDialog::setRunning(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_scale, m_console, m_from, m_to, m_file, m_browse, m_start})
        w->setEnabled(!running);
    m_stop->setEnabled(running);
}

void RecordDialog::startRecording() {
    const RecordRequest r = request();
    if (r.output.isEmpty()) {
        m_status->setText(QStringLiteral("ファイルを指定します"));
        return;
    }
    // A partial line left from an earlier run would otherwise be joined to the first line of this
    // one.
    m_pending.clear();
    m_progress->setValue(0);
    m_status->setText(QStringLiteral("録画しています..."));
    // Locked before start(), so that a failure to start, which unlocks the widgets, has the last
    // word.
    setRunning(true);
    // The channels stay apart because progress is parsed from one and the messages are taken from
    // the other.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(m_program, recordArguments(r));
}

void RecordDialog::readProgress() {
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // A read may end in the middle of a line, so only lines closed by a newline are taken and the
    // rest waits in m_pending.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QList<QByteArray> f = m_pending.left(end).trimmed().split(' ');
        m_pending.remove(0, end + 1);
        // "progress RECORDED_MS EXPECTED_MS ROWS_DONE ROWS REALTIME"
        if (f.size() < 6 || f[0] != "progress")
            continue;
        const double recorded = f[1].toDouble(), expected = f[2].toDouble();
        if (expected > 0)
            m_progress->setValue(static_cast<int>(std::min(1.0, recorded / expected) * 1000));
        m_status->setText(QStringLiteral("録画しています... %1/%2 行、実時間の %3 倍")
                              .arg(QString::fromLatin1(f[3]), QString::fromLatin1(f[4]), QString::fromLatin1(f[5])));
    }
}

void RecordDialog::ended(int code, QProcess::ExitStatus status) {
    // Takes the output still unread first, so that its progress text is replaced by the closing
    // message and not the other way round.
    readProgress();
    setRunning(false);
    // The recorder's last message lines, without its name.
    QStringList lines;
    for (QString line : QString::fromUtf8(m_process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString prefix = QStringLiteral("zelmora-record: ");
        if (line.startsWith(prefix))
            lines << line.mid(prefix.size());
    }
    const QString said = lines.join(QLatin1Char('\n'));
    // Exit code 130 also counts as written, but only code 0 fills the bar. A crash is never
    // written, whatever its code.
    const bool written = status == QProcess::NormalExit && (code == 0 || code == 130);
    if (written && code == 0)
        m_progress->setValue(1000);
    // A failed run without any message of its own gets a general one; a written run shows what was
    // said, even if that is nothing.
    const QString message = written ? said : (said.isEmpty() ? QStringLiteral("録画できませんでした") : said);
    m_status->setText(message);
    emit recordingFinished(written, message);
}
