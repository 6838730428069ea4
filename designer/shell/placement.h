// Where the designer's dialogs and windows appear.
#ifndef ZELDESK_PLACEMENT_H
#define ZELDESK_PLACEMENT_H

class QWidget;

namespace zeldesk {

// Moves dialog so that its frame is centred on mainWindow's frame, then into
// the screen's available area where it would stand out of it.  The node and
// list dialogs call it each time they are shown.
void centreOver(QWidget *dialog, QWidget *mainWindow);

}  // namespace zeldesk

#endif
