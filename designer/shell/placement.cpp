#include "placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace zeldesk {

void centreOver(QWidget *dialog, QWidget *mainWindow) {
    if (!mainWindow) return;
    const QRect m = mainWindow->frameGeometry();
    const QSize d = dialog->frameGeometry().size();
    int x = m.left() + (m.width() - d.width()) / 2;
    int y = m.top() + (m.height() - d.height()) / 2;
    QScreen *screen = QGuiApplication::screenAt(m.center());
    if (!screen) screen = mainWindow->screen();
    if (screen) {
        // Before its first showing a window knows nothing of its frame; the
        // bottom edge allows for a title bar then.
        int height = d.height();
        if (dialog->frameGeometry() == dialog->geometry())
            height += dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        const QRect a = screen->availableGeometry();
        x = std::max(a.left(), std::min(x, a.right() + 1 - d.width()));
        y = std::max(a.top(), std::min(y, a.bottom() + 1 - height));
    }
    dialog->move(x, y);
}

}  // namespace zeldesk
