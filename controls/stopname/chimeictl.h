// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ChimeiCtl_KX: the one-line dot-matrix stop-name display of the fare panel, 390 × 39
// ("Chimei": place name, the stop name). `_KX` is a suffix kept from the control's original
// class name; it marks no variant or setting, there is this one stop-name control.
//
// Surfaces: Picture2 is the fixed frame (the whole control); Picture1 is the dot surface,
// drawn once per text into an image and moved inside the frame (at y -1, so the top dot
// row shows one pixel high); Picture3 is the 14 × 14 sampling surface of the rasteriser.
// A text too long for the line scrolls from right to left in endless passes: the position
// is a function of the time since the scroll began, and a timer repaints at most once per
// display frame while the text moves, so nothing blocks and a slow frame never slows the
// text. A frame moves the pixels already in the window and paints only the columns that
// come into view, so that it costs one small update of the screen. On the real clock,
// where the window system allows it, a presenter on a thread of its own takes the frames
// over (linepresenter.h), so the event loop sleeps while the text moves; any change of
// the line, its place or its window takes them back. Laid out larger than
// 390 × 39 (a zoomed panel) or on a screen with a device pixel ratio, the line draws
// every dot afresh as a square block of whole device pixels.

#include <QImage>
#include <QList>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <optional>

#include "controls/stopname/chimeiclock.h"
#include "controls/stopname/dotraster.h"
#include "controls/stopname/linepresenter.h"
#include "core/chimeilayout.h"

class QPainter;

// The stop-name control (see the note at the top for its name and surfaces).
class ChimeiCtl_KX : public QWidget {
    Q_OBJECT
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(quint32 ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(int Speed READ Speed WRITE setSpeed)
    Q_PROPERTY(int ScrollStartWait READ ScrollStartWait WRITE setScrollStartWait)
    Q_PROPERTY(int Mode READ Mode WRITE setMode)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance)
    Q_PROPERTY(int FontMode READ FontMode WRITE setFontMode)
    Q_PROPERTY(bool FontBold READ FontBold WRITE setFontBold)
    Q_PROPERTY(int TsugiwaMode READ TsugiwaMode WRITE setTsugiwaMode)
    Q_PROPERTY(quint32 TsugiwaColor READ TsugiwaColor WRITE setTsugiwaColor)
    Q_PROPERTY(int TsugiwaFontMode READ TsugiwaFontMode WRITE setTsugiwaFontMode)
    Q_PROPERTY(bool TsugiwaBold READ TsugiwaBold WRITE setTsugiwaBold)

public:
    static constexpr int kWidth = 390;
    static constexpr int kHeight = 39;
    static constexpr int kFrameMs = 16;  // shortest repaint interval, about 60 Hz

    explicit ChimeiCtl_KX(QWidget* parent = nullptr);
    ~ChimeiCtl_KX() override;

    // Shows a text: still when it fits, else scrolling until the next text. The empty text
    // blanks the line but leaves a running scroll moving the blank surface.
    void SetChimei(const QString& text);
    // Shows the text and the alternate in turn until the next text: each for one full pass
    // and its pause when it scrolls, else for stillMs; the alternate without the prefix.
    // An empty alternate shows the text alone, as SetChimei does.
    void SetChimeiAlternating(const QString& text, const QString& alternate, int stillMs);
    // Repaints the dot surface from its image.
    void Refresh();
    // DrawDot40: draws one cell (a full-width character, or up to two half-width ones) as a
    // 14 × 14 grid of dots about 40 pixels square, the height of the dot surface, with the
    // grid's top-left corner at (x, y) of the dot surface.
    void DrawDot40(int x, int y, const QString& cell);
    // The same with the cell's code (cellCode) already known, as the layout carries it.
    void DrawDot40(int x, int y, const QString& cell, int code);
    // Draws 次 at x 0 and は at x 39 of the dot surface in TsugiwaColor.
    void DrawTsugiwa();

    // Colours are 0x00BBGGRR. Setting BackColor erases the dots until the next text;
    // ForeColor and the face settings apply to the next text.
    quint32 BackColor() const { return m_backColor; }
    void setBackColor(quint32 color);
    quint32 ForeColor() const { return m_foreColor; }
    void setForeColor(quint32 color);
    // Scroll speed: each 1 ms step moves trunc(Speed / 200) + Speed / 200 pixels.
    int Speed() const { return m_speed; }
    void setSpeed(int speed);
    // Pause in ms between two passes of a scrolling text.
    int ScrollStartWait() const { return m_scrollStartWait; }
    void setScrollStartWait(int ms);
    // Mode and Appearance are kept for the property store only; neither changes the line.
    int Mode() const { return m_mode; }
    void setMode(int mode);
    int Appearance() const { return m_appearance; }
    void setAppearance(int appearance);
    // The face rule of the name's cells (0..4, core/chimeilayout.h faceForCell) and bold.
    int FontMode() const { return m_fontMode; }
    void setFontMode(int mode);
    bool FontBold() const { return m_fontBold; }
    void setFontBold(bool bold);
    // 0 no prefix, 1 次 with a small は, 2 both the same size; other values store 0.
    int TsugiwaMode() const { return m_tsugiwaMode; }
    void setTsugiwaMode(int mode);
    quint32 TsugiwaColor() const { return m_tsugiwaColor; }
    void setTsugiwaColor(quint32 color);
    // The face rule (0..3) and bold of the "次は" prefix.
    int TsugiwaFontMode() const { return m_tsugiwaFontMode; }
    void setTsugiwaFontMode(int mode);
    bool TsugiwaBold() const { return m_tsugiwaBold; }
    void setTsugiwaBold(bool bold);
    // True while no scroll runs.
    bool StopScroll() const { return m_stopScroll; }

    // The property store: named values with a kind and a default. writeProperties leaves
    // out values equal to their default; readProperties sets the fields directly, without
    // the setters' checks, and takes the default for a missing or unreadable name.
    enum class PropKind { Int16, Int32, Bool };
    struct PropDef {
        const char* name;
        PropKind kind;
        qint64 defaultValue;
    };
    static const QList<PropDef>& propertyTable();
    void readProperties(const QVariantMap& bag);
    QVariantMap writeProperties() const;

    // The time source of scrolling; nullptr restores the real clock. Not owned.
    void setClock(const chimei::Clock* clock);

    // What the line shows, as data.
    struct DrawnCell {
        int x = 0;
        QString text;
        chimei::DotGrid dots;
    };
    bool isBlank() const { return m_blank; }
    bool isScrolling() const { return !m_stopScroll; }
    const chimei::Layout& layout() const { return m_layout; }     // of the last non-empty text
    const QImage& surface() const { return m_surface; }           // Picture1's image
    int surfaceLeft() const;                                      // Picture1's left edge, now
    chimei::ScrollPos scrollPosition() const;                     // meaningful while scrolling
    const QList<DrawnCell>& drawnCells() const { return m_drawn; }  // cells with text, in order
    bool hasTsugiwa() const { return m_hasTsugiwa; }
    const chimei::TsugiwaDots& tsugiwaDots() const { return m_tsugiwa; }
    const chimei::SampleSurface& sampleSurface() const { return m_picture3; }  // Picture3
    bool frameTimerActive() const { return m_frameTimer.isActive(); }
    // While two texts alternate: which one shows (0 the text, 1 the alternate) and the
    // clock time at which the other one takes over.
    bool isAlternating() const { return m_alt.active; }
    int alternatePhase() const { return m_alt.phase; }
    qint64 alternateDueMs() const { return m_alt.dueMs; }
    // Shows the other text when its time has come on the control's clock (the timer calls
    // it; tests on a manual clock call it after advancing the clock).
    void checkAlternation();
    // True while the presenter moves the line; then the left edge it last showed.
    bool isPresented() const { return m_presenting; }
    std::optional<int> presentedLeft() const;
    // The line as this control paints it with the surface's left edge at `left`, in device
    // pixels of its screen.
    QImage lineAt(int left);

    QSize sizeHint() const override { return {kWidth, kHeight}; }

signals:
    // Emitted by every setter with the property's name, for the property store.
    void propertyChanged(const QString& name);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qint64 scrollSteps() const;
    void showText(const QString& text);
    void showAlternatePhase(int phase);
    void scheduleAlternation();
    void eraseSurface();
    void startScroll();
    void stopScroll();
    void retime(int newSpeed, int newWait);
    void redraw();  // the line changed: what the window holds is stale, repaint it
    void onFrame(bool timed = false);
    void moveShownLine(int left);
    bool moveInWindow(int dx, int left, qreal dpr);
    bool copyColumns(QPaintDevice* device, const QRect& columns, QPoint at, int left, qreal dpr);
    bool overlapped() const;
    bool handOver();  // the presenter takes the frames, when it can
    void handBack();  // and gives them back to the frame timer
    void drawLine(QPainter& p, int left, qreal dpr);  // the frame and Picture1 at left
    const QImage& scaledSurface(qreal scale, qreal dpr);  // Picture1 drawn at `scale`
    void stamp(int x, int y, const chimei::DotGrid& dots, QRgb color);

    // Property fields.
    quint32 m_backColor = 0x404040;
    quint32 m_foreColor = 0x80C0FF;
    int m_speed = 5;
    int m_scrollStartWait = 1500;
    int m_mode = 0;
    int m_appearance = 1;
    int m_fontMode = 0;
    bool m_fontBold = false;
    int m_tsugiwaMode = 0;
    quint32 m_tsugiwaColor = 7977471;
    int m_tsugiwaFontMode = 0;
    bool m_tsugiwaBold = false;
    bool m_stopScroll = true;

    // Surfaces and what they show.
    QImage m_surface;                 // Picture1
    chimei::SampleSurface m_picture3;
    chimei::Layout m_layout;
    QList<DrawnCell> m_drawn;
    chimei::TsugiwaDots m_tsugiwa;
    bool m_hasTsugiwa = false;
    bool m_blank = true;
    int m_stillLeft = 0;

    // Scrolling.
    chimei::SteadyClock m_steadyClock;
    const chimei::Clock* m_clock = &m_steadyClock;
    chimei::ScrollMotion m_motion;
    qint64 m_scrollStart = 0;
    QTimer m_frameTimer;
    // Picture1's left edge as the window's buffer holds it, when known.
    std::optional<int> m_shownLeft;

    // Every dot grid drawn on Picture1 since it was last erased, to draw the surface again
    // at another scale; and that drawing, made for m_scaledFor device pixels per pixel.
    struct DotStamp {
        int x = 0;
        int y = 0;
        chimei::DotGrid dots;
        QRgb color = 0;
    };
    QList<DotStamp> m_stamps;
    QImage m_scaled;
    qreal m_scaledFor = 0;

    // Two texts in turn (SetChimeiAlternating).
    struct Alternation {
        bool active = false;
        QString texts[2];
        int stillMs = 0;
        int phase = 0;
        qint64 dueMs = 0;
    };
    Alternation m_alt;
    QTimer m_altTimer;

    // Declared after the clock it reads from its thread, so that it stops first.
    std::unique_ptr<chimei::LinePresenter> m_presenter;
    bool m_presenterTried = false;
    bool m_presenting = false;
};
