// Finishing a form: the allowed TQFinished values, the end dialog, the
// field rules of each action and the result that goes back to the caller.
#ifndef QUORVANE_FORMCTL_FINISH_H
#define QUORVANE_FORMCTL_FINISH_H

#include <cstdint>

#include "cchost.h"
#include "formlib.h"

extern "C" intptr_t SELECTCMDDLG(CCHWND dlg, uint16_t msg, uintptr_t wp, intptr_t lp);

namespace zelcform {

// Actions that finish without the field rules.
constexpr int16_t kActionNoCheck = 4, kActionResultOnly = 5;
constexpr int16_t kAskUser = 6;  // TQFinished value that shows the end dialog

// The highest button number a form of this status may finish with.
int16_t ButtonLimit(int16_t status);
// Whether a form of this status may finish with button `value`, and with
// which action (always 0 for a form without status).
bool ButtonAction(const FormLibraryState &lib, int16_t status, int16_t value, int16_t *action);
// Registers the end dialog's template with the host.
void RegisterEndDialog(CCHINST hinst);
// Shows the end dialog with the buttons the status allows: 0 with the chosen
// button's number and action, -1 when it was cancelled (or could not be
// shown).
int16_t RunEndDialog(FormLibraryState &lib, int16_t status, int16_t *value, int16_t *action);
// The required and protected fields of an action: 0, 16 or 17; on failure
// TQFieldName names the field.
int16_t CheckFinishRules(FormLibraryState &lib, TQFormData *d, int16_t action, uint16_t owner);
// TQFinished = value; the outcome is left in d->rc.
void AssignFinished(FormLibraryState &lib, TQFormData *d, uint16_t owner, int16_t value);

}  // namespace zelcform

#endif
