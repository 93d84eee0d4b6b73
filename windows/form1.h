#pragma once
#include <QWidget>

// The fare panel window: borderless, 644 × 351 pixels.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
};
