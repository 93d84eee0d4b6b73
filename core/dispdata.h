#pragma once
// DispData: puts one row of the fare table on the fare panel.

#include <QDateTime>
#include <QString>

#include "faretable.h"
#include "host.h"
#include "optionvalues.h"
#include "value.h"

// What DispData writes to: the 24 fare cells and the stop-name line of the fare panel.
class FarePanelView {
public:
    virtual ~FarePanelView() = default;
    virtual void setCellValue(int cell, const Value& value) = 0;  // cell 1..24
    virtual qint16 tsugiwaMode() const = 0;
    virtual void setTsugiwaMode(qint16 mode) = 0;
    virtual void setChimei(const QString& text) = 0;
    virtual void processEvents() = 0;  // let pending window events run once
};

// The numbered-ticket preview of the control panel.
class TicketPreview {
public:
    virtual ~TicketPreview() = default;
    virtual void clear() = 0;
    // Has the ticket plugin draw the ticket; the arguments in the plugin's order.
    virtual void draw(const QString& pluginPath, const QString& stopName, const QString& dateText,
                      const QString& timeText, qint32 route, qint16 ticket, qint16 row, int company) = 0;
    virtual void repaint() = 0;
    virtual int companyIndex() const = 0;  // chosen entry of the company list, -1 for none
};

// A preview that draws nothing (no ticket plugin is in use).
class NoTicketPreview final : public TicketPreview {
public:
    void clear() override {}
    void draw(const QString&, const QString&, const QString&, const QString&, qint32, qint16, qint16, int) override {}
    void repaint() override {}
    int companyIndex() const override { return -1; }
};

// mm-dd-yyyy, the date text of tickets and of the kept route-setting date.
QString ticketDateText(const QDate& date);

// The ticket date text by the date mode of the options.
QString ticketDate(const PreviewOptions& preview, const QString& keptDate, const QDate& today);

// A late-night doubling that leaves the 16-bit range.
struct DispError {
    int code = 0;  // 6: overflow
    QString description;
    bool ok() const { return code == 0; }
};

struct DispContext {
    const DataIo& io;
    const OptionValues& options;
    bool lateNight = false;  // "深夜料金"
    FarePanelView& panel;
    TicketPreview& preview;
    const Clock& clock;
};

// Shows row n (1..DataCount). On an overflow of the late-night doubling it stops at that
// cell and returns the error; the cells written so far keep what they were given.
DispError DispData(const DispContext& ctx, int n);
