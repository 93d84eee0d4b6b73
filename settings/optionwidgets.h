// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options dialog's own kinds of control: colour buttons, toggle buttons with a
// wrapped caption, option buttons with a wrapped caption, and the places of the lists
// that stand in the gaps of a caption.

#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

class QFontMetrics;
class QLabel;

// A button whose face shows its colour (0x00BBGGRR) and no caption.
class ColorButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(qint32 color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit ColorButton(QWidget* parent = nullptr);
    qint32 color() const { return m_color; }
    void setColor(qint32 bgr);

Q_SIGNALS:
    void colorChanged(qint32 bgr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint32 m_color = 0;
};

// A toggle button whose caption wraps over several lines: at the runs of blanks first
// (a caption such as "運賃データと　放送用データ" breaks at its ideographic space), inside
// a word only where one word alone is too wide. Blanks at a line's ends are not drawn.
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    CaptionButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An option button whose caption wraps within the button's width; the whole button
// answers a click, not only its first line.
class WrapRadioButton : public QRadioButton {
    Q_OBJECT
public:
    WrapRadioButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// The lines of a caption wrapped to a width, as CaptionButton draws them.
QStringList wrapCaption(const QString& text, const QFontMetrics& metrics, int width);

// The place of gap `gap` (0 for the first) of a caption, in the coordinates of the
// control's parent: a gap is a run of ideographic and plain spaces. An empty rectangle
// when the caption has no such gap.
QRect captionGap(const QAbstractButton* button, int gap);
QRect captionGap(const QLabel* label, int gap);
