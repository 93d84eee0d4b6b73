#include <QApplication>

#include "windows/form1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Form1 panel;
    panel.show();
    return app.exec();
}
