#include "form1.h"

Form1::Form1(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint) {
    setFixedSize(644, 351);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
}
