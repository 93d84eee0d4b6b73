// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recording windows every test of the core uses: the fare panel, the control panel
// and the options dialog as their ports, each call written as one line of `log` (the
// StubHost's log when given, so one ordered log holds both), and what the windows would
// show kept as values: the cells, the "次は" mode, the console's state.

#include <QMap>
#include <QStringList>
#include <array>
#include <functional>

#include "core/consoleport.h"
#include "core/optionsport.h"
#include "core/panelport.h"

// Code under test calls the three windows through their port interfaces, and most calls append one
// formatted line to a string list that all three reach by reference, so lines stand in call order
// across windows. Values that a getter hands back, or that a test wants whole, are also kept in
// public fields. A test may write those fields or hook functions beforehand to steer what the code
// gets back; such direct writes leave no line.
class StubPorts {
public:
    QStringList ownLog;
    // Bound once at construction and never rebound. A list passed in must outlive this object,
    // since the windows write to it too.
    QStringList& log;

    // With null the lines go to `ownLog`; with a shared list `ownLog` stays empty, so read through
    // `log` in either case.
    explicit StubPorts(QStringList* shared = nullptr) : log(shared ? *shared : ownLog) {}
    // A copy's references would still point at the source's list, and dangle once the source is
    // gone.
    StubPorts(const StubPorts&) = delete;
    StubPorts& operator=(const StubPorts&) = delete;

    struct Panel final : PanelPort {
        explicit Panel(QStringList& l) : log(l) {}
        QStringList& log;
        // Starting at 24 means a first setCellCount(24) counts as no change and writes no line.
        int cells = 24;
        // Keyed by cell number from 1. A cell that was never written has no entry, which differs
        // from an entry holding 0.
        QMap<int, Value> values;
        // The extra slot lets a cell number up to MaxPanelCells serve as the index directly. The
        // accessors don't check the range, so callers must stay within it.
        std::array<DegitCellInfo, MaxPanelCells + 1> digits{};
        qint16 mode = 0;
        bool lamp = false;
        QPoint at;
        FormInfo form;
        qreal zoomFactor = 1.0;
        // The result of a picture file: 0, or an error number. A test that loads real
        // files sets `loadPicture`.
        int pictureError = 0;
        // When set, its return value replaces `pictureError` entirely.
        std::function<int(const QString&)> loadPicture;

        int cellCount() const override { return cells; }
        // Writes a line for a real change only. Entries in `values` above a smaller new count are
        // not removed.
        void setCellCount(int c) override {
            if (c == cells)
                return;
            cells = c;
            log << QStringLiteral("cells %1").arg(c);
        }
        // Leaves no line in the log, so tests look in `values`. A cell outside 1 to `cells` is
        // dropped without notice, so the count has to be set before the values.
        void setCellValue(int c, const Value& v) override {
            if (c >= 1 && c <= cells)
                values[c] = v;
        }
        // Flags are logged as 1 or 0: resetCells(true) gives "reset 1". The cell values stay as
        // they were; only `lamp` changes.
        void resetCells(bool on) override {
            lamp = on;
            log << QStringLiteral("reset %1").arg(on);
        }
        // Writes an explicit 0 to every cell in the current count and ends the lamp state. After a
        // cut from 24 to 10 cells, 1 to 10 become 0 while 11 to 24 keep their old entries.
        void setCellsZero() override {
            lamp = false;
            for (int c = 1; c <= cells; ++c)
                values[c] = Value(0);
            log << QStringLiteral("zero");
        }
        DegitCellInfo cellDigits(int c) const override { return digits[size_t(c)]; }
        // Silent like setCellValue; cellDigits reads the same slot back.
        void setCellDigits(int c, const DegitCellInfo& d) override { digits[size_t(c)] = d; }
        // Colors are written as six hex digits padded with zeros, so 0xFF appears as "0000ff".
        void setDigitColors(const CellColors& c) override {
            log << QStringLiteral("digit colors %1 %2 %3").arg(c.back, 6, 16, QLatin1Char('0')).arg(c.base, 6, 16, QLatin1Char('0')).arg(c.lit, 6, 16, QLatin1Char('0'));
        }
        void stopClock() override { log << QStringLiteral("clock stop"); }
        void restartClockIfVisible() override { log << QStringLiteral("clock restart"); }
        void setLabelsVisible(bool on) override { log << QStringLiteral("labels %1").arg(on); }
        // The start number is logged only when it isn't 1: style 2, pad 0, first 5 gives "label
        // texts 2 0 from 5", and first 1 gives just "label texts 2 0".
        void SeirikenNumSet(int style, int pad, int first) override {
            log << QStringLiteral("label texts %1 %2").arg(style).arg(pad) + (first == 1 ? QString() : QStringLiteral(" from %1").arg(first));
        }
        // Repeating the current text writes nothing. The mark starts empty, so setting an empty
        // text first is silent as well.
        void setPageMark(const QString& text) override {
            if (text == pageMark)
                return;
            pageMark = text;
            log << QStringLiteral("page mark ") + text;
        }
        QString pageMark;
        void setLabelColor(qint32 bgr) override { log << QStringLiteral("label color %1").arg(bgr, 6, 16, QLatin1Char('0')); }
        qint16 tsugiwaMode() const override { return mode; }
        // Unlike the cell count, this is logged even when the mode is unchanged.
        void setTsugiwaMode(qint16 m) override {
            mode = m;
            log << QStringLiteral("tsugiwa %1").arg(m);
        }
        void setChimei(const QString& t) override { log << QStringLiteral("chimei ") + t; }
        void setChimeiAlternating(const QString& t, const QString& alternate, int stillMs) override {
            log << QStringLiteral("chimei %1 | %2 %3 ms").arg(t, alternate).arg(stillMs);
        }
        // Also sets `mode`, so tsugiwaMode() answers with the new look's mode although no separate
        // "tsugiwa" line is written. The bold marks bring their own leading blank: face 2 reads
        // "face 2 bold" or plain "face 2".
        void setLineLook(const LineLook& l) override {
            mode = l.tsugiwaMode;
            log << QStringLiteral("line look %1 %2 face %3%4 tsugiwa %5 %6 face %7%8")
                       .arg(l.back, 6, 16, QLatin1Char('0'))
                       .arg(l.fore, 6, 16, QLatin1Char('0'))
                       .arg(l.fontMode)
                       .arg(l.fontBold ? QStringLiteral(" bold") : QString())
                       .arg(l.tsugiwaMode)
                       .arg(l.tsugiwaColor, 6, 16, QLatin1Char('0'))
                       .arg(l.tsugiwaFontMode)
                       .arg(l.tsugiwaBold ? QStringLiteral(" bold") : QString());
        }
        void setScroll(int speed, int wait) override { log << QStringLiteral("scroll %1 %2").arg(speed).arg(wait); }
        void useBuiltInPictures() override { log << QStringLiteral("picture built-in"); }
        void showHolderPicture(int m) override { log << QStringLiteral("picture holder %1").arg(m); }
        // The line is written before the result is known, so a failed load is logged too, and
        // whatever `loadPicture` logs comes after it.
        int showPictureFile(const QString& path) override {
            log << QStringLiteral("picture file ") + path;
            return loadPicture ? loadPicture(path) : pictureError;
        }
        void processEvents() override { log << QStringLiteral("events"); }
        void prepareWindow() override { log << QStringLiteral("panel prepare"); }
        void moveTo(const QPoint& p) override {
            at = p;
            log << QStringLiteral("panel move %1,%2").arg(p.x()).arg(p.y());
        }
        void applyRoundShape() override { log << QStringLiteral("panel round"); }
        void repaintNow() override { log << QStringLiteral("panel repaint"); }
        void showAtPlace() override { log << QStringLiteral("panel show"); }
        void setWindowEnabled(bool on) override { log << QStringLiteral("panel enabled %1").arg(on); }
        FormInfo GetFormInfo() const override { return form; }
        // The line holds only left and top; compare `form` for the rest.
        void SetFormInfo(const FormInfo& f) override {
            form = f;
            log << QStringLiteral("panel place %1,%2").arg(f.left).arg(f.top);
        }
        qreal zoom() const override { return zoomFactor; }
        void setZoom(qreal z) override {
            zoomFactor = z;
            log << QStringLiteral("zoom %1").arg(z);
        }
    };

    // Most calls here only write a line. The last state, drive view and position are kept as well,
    // because their lines are shortened or a getter needs them.
    struct Console final : ConsolePort {
        explicit Console(QStringList& l) : log(l) {}
        QStringList& log;
        ConsoleState shown;  // what showState gave the controls last
        QPoint at;

        void Form_Load() override { log << QStringLiteral("console load"); }
        void setStepButtonsEnabled(bool on) override { log << QStringLiteral("step %1").arg(on); }
        void setClearButtonEnabled(bool on) override { log << QStringLiteral("clear %1").arg(on); }
        void setInputFramesEnabled(bool on) override { log << QStringLiteral("input %1").arg(on); }
        void setSliderFrameEnabled(bool on) override { log << QStringLiteral("slider %1").arg(on); }
        void showKeypadDisplays(const QString& r, const QString& s) override { log << QStringLiteral("keypad %1-%2").arg(r, s); }
        void setBusy(bool on) override { log << QStringLiteral("busy %1").arg(on); }
        void showClearPressed(bool on) override { log << QStringLiteral("clear shown %1").arg(on); }
        void setGroupEnabled(bool on) override { log << QStringLiteral("tape group %1").arg(on); }
        void setTapeButtonsEnabled(bool on) override { log << QStringLiteral("tape buttons %1").arg(on); }
        void setGroupCaption(const QString& c) override { log << QStringLiteral("tape caption ") + c; }
        void setGroupStatus(const QString& t) override { log << QStringLiteral("tape status ") + t; }
        void clearPreview() override { log << QStringLiteral("preview clear"); }
        void drawTicket(const QString& plugin, const QString& stop, const QString& date, const QString& time, qint32 route,
                        qint16 ticket, qint16 row, int company) override {
            log << QStringLiteral("preview draw %1|%2|%3|%4|%5|%6|%7|%8")
                       .arg(plugin, stop, date, time)
                       .arg(route)
                       .arg(ticket)
                       .arg(row)
                       .arg(company);
        }
        void repaintPreview() override { log << QStringLiteral("preview repaint"); }
        void setPreviewSize(int w, int h) override { log << QStringLiteral("preview size %1x%2").arg(w).arg(h); }
        void clearCompanyList() override { log << QStringLiteral("companies clear"); }
        void addCompanies(const QStringList& names) override { log << QStringLiteral("companies add ") + names.join(QLatin1Char('|')); }
        // The line shows five chosen values; the complete state is in `shown`.
        void showState(const ConsoleState& s) override {
            shown = s;
            log << QStringLiteral("console state speed %1 wait %2 input %3 preview %4 night %5")
                       .arg(s.scrollSpeed)
                       .arg(s.scrollWait)
                       .arg(s.inputMode)
                       .arg(s.previewOpen)
                       .arg(s.lateNight);
        }
        // "drive playing x60 08:00:30 | note"; the whole view in `drive`.
        void showDrive(const DriveView& v) override {
            drive = v;
            // Indexed by the numeric value of `v.state`, so the order must follow that enum; the
            // index is not checked.
            static const char* const states[] = {"off", "ready", "playing", "ended"};
            static const int factors[] = {1, 2, 5, 10, 60};
            log << QStringLiteral("drive %1 x%2 %3 | %4")
                       .arg(QLatin1String(states[int(v.state)]))
                       .arg(factors[qBound(0, v.speed, 4)])
                       .arg(v.clock, v.note);
        }
        DriveView drive;
        void prepareWindow() override { log << QStringLiteral("console prepare"); }
        void showRaised() override { log << QStringLiteral("console show"); }
        // Leaves `at` alone, so place() still returns the point last given to placeFrameAt.
        void placeAtBottomRight() override { log << QStringLiteral("console bottom right"); }
        void placeFrameAt(const QPoint& p) override {
            at = p;
            log << QStringLiteral("console place %1,%2").arg(p.x()).arg(p.y());
        }
        QPoint place() const override { return at; }
        void setWindowEnabled(bool on) override { log << QStringLiteral("console enabled %1").arg(on); }
        QWidget* dialogOwner() override { return nullptr; }
    };

    struct Options final : OptionsPort {
        explicit Options(QStringList& l) : log(l) {}
        QStringList& log;
        // What restoring does to the values (the dialog's restore); by default it copies.
        OptionValues* values = nullptr;
        std::function<void()> reapplyBacklight;  // what the dialog asks for on the way
        // Counts every Form_Load call, including the repeats that write no line.
        int loads = 0;

        // The log shows the first load only; after three calls `loads` is 3 with a single "options
        // load" line.
        void Form_Load() override {
            if (loads++ == 0)
                log << QStringLiteral("options load");
        }
        // The stored values are copied before the callback runs, so `reapplyBacklight` already
        // sees the restored ones. With `values` null nothing is copied, but the line and the
        // callback still happen.
        void SetOptionInfo(const OptionValues& stored) override {
            log << QStringLiteral("options restore");
            if (values)
                *values = stored;
            if (reapplyBacklight)
                reapplyBacklight();
        }
        // What happens while the dialog is open (its event loop runs), if anything.
        std::function<void()> whileOpen;
        // Returns as soon as `whileOpen` does, with no event loop of its own. Lines logged by
        // `whileOpen` follow "options open".
        void exec() override {
            log << QStringLiteral("options open");
            if (whileOpen)
                whileOpen();
        }
    };

    // The windows must stay declared below `log`: members are initialized in declaration order,
    // and each window takes that reference when it is built.
    Panel panel{log};
    Console console{log};
    Options options{log};
};
