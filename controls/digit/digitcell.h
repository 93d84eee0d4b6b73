// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seven-segment digit cell in its two kinds: `M_DegitEm` (the fare panel's cells, a
// scaled picture that always fills the control) and `M_Degit` (the options preview, a fixed
// font size; it sizes itself from `Keta` and `DegitSize`). Both share `DegitControl`.
//
// Each setter stores its value and tells the property store that the named property changed
// (`propertyChanged`); the setters that redraw prepare the lit text at once and drop the
// cached image, which the next paint builds. `FillZero`, `ZeroMode` (and `Shift` on
// `M_Degit`) do not redraw: assign `Value` again to show their effect.

#include <QImage>
#include <QSet>
#include <QWidget>
#include <functional>

#include "controls/digit/digitprops.h"
#include "controls/digit/digitrender.h"
#include "core/value.h"

// DegitControl ("Degit": the program's spelling of "digit"): what both kinds of cell share,
// their settings and property store, the prepared text and the cached picture.
class DegitControl : public QWidget {
    Q_OBJECT
public:
    // The digit settings dialog `ShowSetDlg` opens (the host library's `Call_dlg100`).
    using SetDlgFunction =
        std::function<qint32(QWidget* owner, qint16 keta, qint16& zeroMode, qint16& shift, qint16& fillZero)>;

    // Whether the user may set the cell: a fare cell opens the digit settings dialog on a
    // double-click only while it is true.
    bool UserSet() const { return m_userSet; }
    void setUserSet(bool v);
    // Colours, 0x00BBGGRR: the unlit segments (BaseForeColor), the lit digits
    // (DegitForeColor) and the background (BackColor).
    quint32 BaseForeColor() const { return m_baseForeColor; }
    void setBaseForeColor(quint32 v);
    quint32 DegitForeColor() const { return m_degitForeColor; }
    void setDegitForeColor(quint32 v);
    quint32 BackColor() const { return m_backColor; }
    void setBackColor(quint32 v);
    // The three digit settings (core/digittext.h): leading zeros up to FillZero digits, the
    // zero rule ZeroMode (how 0, -1 and the empty text show) and Shift, the number of
    // positions the text is moved to the left.
    qint16 FillZero() const { return m_fillZero; }
    void setFillZero(qint16 v); // at most Keta, no lower bound; no redraw
    qint16 ZeroMode() const { return m_zeroMode; }
    void setZeroMode(qint16 v); // 4 and above become 0, negatives stay; no redraw
    qint16 Shift() const { return m_shift; }
    virtual void setShift(qint16 v) = 0; // limited to 0 .. Keta - 1
    // Keta: the number of digit positions.
    qint16 Keta() const { return m_keta; }
    virtual void setKeta(qint16 v) = 0;
    // DegitSize: the preview's size class (font size and position width).
    qint16 DegitSize() const { return m_degitSize; }
    virtual void setDegitSize(qint16 v) = 0;
    // DegitStyle: the seven-segment face, 0 "M_DegitA", 1 "M_DegitB", 2 "M_DegitC".
    qint16 DegitStyle() const { return m_degitStyle; }
    void setDegitStyle(qint16 v);
    ::Value Value() const { return m_value; }
    void setValue(const ::Value& v);
    // Native handle of the window the control is drawn in (0 before it has one); the
    // control itself stays a plain child widget.
    quintptr hwnd() const { return quintptr(effectiveWinId()); }

    // Lamp test (true: every position shows a lit 8) or blank cell (false), drawn without
    // shift, zero rule or leading zeros; the three settings read as before afterwards.
    void ResetDegit(bool nMode);
    // Opens the digit settings dialog; stores the three values it returns as they are
    // (whatever the result, no limits), redraws and returns the dialog's result.
    qint32 ShowSetDlg(const SetDlgFunction& dialog);

    // Sets the fields from the store (defaults where it holds nothing) directly: no
    // limits, no resizing, no redraw, nothing marked changed.
    void ReadProperties(const DegitPropertyStore& store);
    // Writes every property; the store keeps only those that differ from the defaults.
    void WriteProperties(DegitPropertyStore& store) const;
    // Names marked changed since creation or the last clearChangedProperties().
    QSet<QString> changedProperties() const { return m_changed; }
    void clearChangedProperties() { m_changed.clear(); }

    // What the last drawing prepared: the working copy after zero rule, leading zeros and
    // shift, and the characters lit (see each kind). Empty before the first drawing.
    QString preparedText() const { return m_prepared; }
    QString litText() const { return m_lit; }
    // The cached image the control paints from, built first when missing.
    QImage renderedImage();

Q_SIGNALS:
    void DblClick();
    void propertyChanged(const QString& name);

protected:
    explicit DegitControl(QWidget* parent);

    // `DrawDegit`: prepares the lit text from the fields now and drops the cached image.
    void DrawDegit();
    void markChanged(const QString& name);
    // Whether what is drawn follows the fields: a setter given the value it already holds
    // then has nothing to do. Settings that do not redraw (FillZero, ZeroMode, the
    // preview's Shift, a store read) leave the drawing behind until the next redraw.
    bool upToDate() const { return !m_stale; }
    // The lit text of this kind from the prepared text.
    virtual QString litFrom(const QString& prepared) const = 0;
    // Builds the image from what the last drawing prepared, at the size it was drawn for.
    virtual void render(QImage& image, QSize size, qreal dpr) const = 0;
    virtual bool redrawsOnResize() const { return false; }
    DigitColors drawnColors() const { return m_drawnColors; }
    int drawnKeta() const { return m_drawnKeta; }
    int drawnStyle() const { return m_drawnStyle; }
    int drawnSize() const { return m_drawnSize; }

    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    bool m_userSet = false;
    quint32 m_baseForeColor = 0;
    quint32 m_degitForeColor = 0;
    qint16 m_fillZero = 0;
    qint16 m_zeroMode = 0;
    qint16 m_shift = 0;
    qint16 m_keta = 0;
    qint16 m_degitSize = 0;
    qint16 m_degitStyle = 0;
    ::Value m_value;
    quint32 m_backColor = 0;
    bool m_stale = true;  // see upToDate()

private:
    QString m_prepared;
    QString m_lit;
    DigitColors m_drawnColors;
    int m_drawnKeta = 0;
    int m_drawnStyle = 0;
    int m_drawnSize = 0;
    QSize m_drawnClient;
    QImage m_image;
    bool m_imageValid = false;
    QSet<QString> m_changed;
};

// M_DegitEm, the scaled kind: the fare panel's fare cells and its two clock cells. The
// `Keta` positions span the control's width less one pixel and the character cell is
// stretched to 115 % of its height (its lowest part is cut off). `litText()` holds exactly
// `Keta` characters, a space for each unlit position. Redraws whenever its size changes;
// `DegitSize` is stored and ignored.
class M_DegitEm : public DegitControl {
    Q_OBJECT
public:
    explicit M_DegitEm(QWidget* parent = nullptr);

    void setShift(qint16 v) override;      // redraws, then marks changed
    void setKeta(qint16 v) override;       // any value, stored unchanged; redraws
    void setDegitSize(qint16 v) override;  // redraws (the drawing ignores it)

protected:
    QString litFrom(const QString& prepared) const override;
    void render(QImage& image, QSize size, qreal dpr) const override;
    bool redrawsOnResize() const override;
    void resizeEvent(QResizeEvent* event) override;
};

// M_Degit, the fixed-size kind: the preview "M_Degit1" on the options page of the digit
// colours. It prints at the font size of its `DegitSize`, the lit text (the last `Keta`
// characters, `litText()`, not filled) right-aligned by its width over `Keta` dim 8s. Its
// `Keta` (1 to 15, else 4) and `DegitSize` (0 to 3, else 0) setters resize it.
class M_Degit : public DegitControl {
    Q_OBJECT
public:
    // Character spacing and weight chosen once from the operating system's version: platform
    // 1 or major version 4 prints with 1 pixel spacing, regular; any other (and any other
    // operating system) with no spacing, bold.
    struct TextStyle {
        int spacing;
        bool bold;
    };
    static TextStyle textStyleFor(int platformId, int majorVersion);

    explicit M_Degit(QWidget* parent = nullptr);

    void setShift(qint16 v) override;      // marks changed, no redraw
    void setKeta(qint16 v) override;       // 1..15 else 4; resizes, redraws
    void setDegitSize(qint16 v) override;  // 1, 2, 3 else 0; resizes, redraws

    TextStyle textStyle() const { return m_textStyle; }
    // Size for a digit count and size class (pixels at 96 dots per inch).
    static QSize sizeFor(int keta, int degitSize);

protected:
    QString litFrom(const QString& prepared) const override;
    void render(QImage& image, QSize size, qreal dpr) const override;

private:
    void resizeSelf();

    TextStyle m_textStyle;
};
