#include "routecontrol.h"

#include "farefile.h"
#include "paths.h"
#include "report.h"

QString RouteControl::routeText(const RouteEntry& e, int mode) {
    if (mode == 1)
        return e.routeDisplay;
    QString t;
    for (int d : e.routeLists)
        if (d >= 0 && d <= 9)
            t += QChar(u'0' + d);
    return t;
}

QString RouteControl::sectionText(const RouteEntry& e, int mode) {
    if (mode == 1)
        return e.sectionDisplay;
    QString t;
    for (int d : e.sectionLists)
        if (d >= 0 && d <= 9)
            t += QChar(u'0' + d);
    return t;
}

qint16 RouteControl::startSection(const QString& text) {
    // At most three digits reach here; read the leading digits like the route number.
    const int v = routeNumberText(text).left(4).toInt();
    if (v < 1)
        return 1;
    if (v > 300)
        return 300;
    return static_cast<qint16>(v);
}

DispError RouteControl::dispRow(int n) {
    return DispData({m.io, m.options, m.console.lateNight(), m.panel, m.preview, m.clock}, n);
}

void RouteControl::show(int n) {
    const DispError e = dispRow(n);
    if (!e.ok())
        m.reporter.report(e.description);
}

void RouteControl::RouteReset(int mode) {
    const QString fareFolder = withFolderSeparator(m.options.fareFolder);
    const QString tapeFolder = withFolderSeparator(m.options.announcementFolder);
    m.sounds.play(m.options.sound.routeSetting, QStringLiteral("S1"), false);

    m.io.route.KeitouText = routeText(m_entry, mode);
    m.io.route.StartKukan = startSection(sectionText(m_entry, mode));

    const QString number = routeNumberText(m.io.route.KeitouText);
    m.announcements.TapeLoad(tapeFolder, number);

    const FareLoadResult loaded = LoadFareFile(m.io, fareFolder, number, m.io.route.StartKukan);
    if (!loaded.ok()) {
        m.reporter.report(loaded.message);
        return;
    }

    const qint16 keptMode = m.panel.tsugiwaMode();
    m.panel.setTsugiwaMode(0);
    m.panel.setChimei(QStringLiteral("系統選別中"));
    m.panel.setTsugiwaMode(keptMode);

    m.panel.resetCells(true);
    m.panel.processEvents();
    m.sleeper.sleepMs(LampTestMs);
    m.panel.setCellsZero();

    m.console.setStepButtonsEnabled(true);
    m.console.setClearButtonEnabled(true);

    const QDate today = m.clock.now().date();
    m.io.route.KeptDate = m.options.preview.dateMode.chosen() == DateFixed ? m.options.preview.fixedDate
                                                                            : ticketDateText(today);
    m.panel.setTsugiwaMode(keptMode);

    // An overflow here ends the setting in its general error report.
    const DispError e = dispRow(m.io.route.DataIndex + 1);
    if (!e.ok())
        m.reporter.report(e.description);
}

void RouteControl::DataStep(int direction) {
    RouteState& r = m.io.route;
    if (direction == 0) {
        if (r.DataIndex <= 0)
            return;
        --r.DataIndex;
    } else {
        if (r.DataIndex + 1 >= r.DataCount)
            return;
        ++r.DataIndex;
    }
    // The step sound: the fixed one, or the one the chosen value column of the new row
    // names (1..3); any other value steps silently.
    const SoundOptions& s = m.options.sound;
    const QString* sound = &s.stepFixed;
    if (s.stepChoice.chosen() == SoundByData) {
        const qint16 v = m.io.table.value(r.DataIndex + 1, s.stepColumn.entry(FareValueColumns));
        sound = (v >= 1 && v <= 3) ? &s.step[v - 1] : nullptr;
    }
    if (sound)
        m.sounds.play(*sound, QStringLiteral("S2"), s.stepPlaying.chosen() == PlaySync);
    show(r.DataIndex + 1);
}

void RouteControl::DisplayClear(bool pressed) {
    if (pressed) {
        m.panel.setChimei(QString());
        m.panel.resetCells(false);
        m.panel.stopClock();
        m.console.setInputFramesEnabled(false);
        m.console.setStepButtonsEnabled(false);
        m.console.setAnnouncementGroupEnabled(false);
        m.console.setSliderFrameEnabled(false);
        return;
    }
    m.console.setInputFramesEnabled(true);
    m.console.setStepButtonsEnabled(true);
    m.console.setSliderFrameEnabled(true);
    m.panel.restartClockIfVisible();
    m.console.setAnnouncementGroupEnabled(m.announcements.speechAvailable());
    show(m.io.route.DataIndex + 1);
}

void RouteControl::KeypadKey(int key) {
    m.sounds.play(m.options.sound.reset, QStringLiteral("S1"), false);
    if (key == 10) {
        m_entry.keyTarget = KeyTarget::Route;
        m_entry.routeDisplay.clear();
        return;
    }
    if (key == 11) {
        m_entry.keyTarget = KeyTarget::Section;
        m_entry.sectionDisplay.clear();
        return;
    }
    if (key < 0 || key > 9)
        return;
    const bool route = m_entry.keyTarget == KeyTarget::Route;
    QString& display = route ? m_entry.routeDisplay : m_entry.sectionDisplay;
    if (display.size() >= (route ? 5 : 3))
        return;
    display += QChar(u'0' + key);
}

void RouteControl::RouteListClicked() {
    m.sounds.play(m.options.sound.reset, QStringLiteral("S1"), false);
}

void RouteControl::SectionListClicked() {
    m.sounds.play(m.options.sound.routeSetting, QStringLiteral("S1"), false);
}
