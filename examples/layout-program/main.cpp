// layout-program: shows, fills and finishes the form of the exchange file
// that lies beside it (layout-program.QVB).
#include <QApplication>
#include <QMessageBox>

#include "layoutwindow.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    LayoutWindow window;
    QString why;
    if (!window.open(&why)) {
        QMessageBox::critical(nullptr, "layout-program", why);
        return 1;
    }
    window.show();
    return app.exec();
}
