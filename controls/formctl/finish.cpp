/*
 * Decides whether and how a form may finish. AssignFinished is the entry: it takes a button number
 * or gets one through RunEndDialog, turns it into an action with ButtonAction, applies
 * CheckFinishRules, then writes the result and tells the caller. The dialog procedure runs while
 * RunEndDialog waits and reads its button count, captions and message from the shared library
 * state, so the count must be set before the dialog opens. Failures go to d->rc; on success
 * nothing here writes it.
 */
#include "finish.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace zelcform {

namespace {

enum : int16_t { ID_MESSAGE = 1001, ID_BUTTON0 = 1002, ID_CANCEL = 2 };
// One past the highest button index: the six buttons stand for 0 to 5, so a cancelled dialog
// cannot be mistaken for a chosen button.
constexpr intptr_t kCancelled = 6;

// The six buttons start without CC_WS_VISIBLE and the dialog procedure shows those on offer. Their
// ids must stay consecutive, because index and id are converted by adding or subtracting
// ID_BUTTON0.
const CCDLGITEM kEndItems[] = {
    {CC_DLG_BUTTON, 1002, 5, 75, 40, 15, 0, "Button0"},
    {CC_DLG_BUTTON, 1003, 50, 75, 40, 15, 0, "Button1"},
    {CC_DLG_BUTTON, 1004, 95, 75, 40, 15, 0, "Button2"},
    {CC_DLG_BUTTON, 1005, 140, 75, 40, 15, 0, "Button3"},
    {CC_DLG_BUTTON, 1006, 185, 75, 40, 15, 0, "Button4"},
    {CC_DLG_BUTTON, 1007, 230, 75, 40, 15, 0, "Button5"},
    {CC_DLG_EDIT, ID_MESSAGE, 50, 5, 220, 65, CC_WS_VISIBLE | CC_ES_MULTILINE, ""},
    {CC_DLG_DEFBUTTON, ID_CANCEL, 5, 55, 40, 14, CC_WS_VISIBLE, "Cancel"},
};
const CCDLGTEMPLATE kEndDialog = {"", 10, 10, 277, 94, (int16_t)(sizeof kEndItems / sizeof kEndItems[0]), kEndItems};

// Required and protected access codes by action (bit c set for code c).
struct Rule {
    uint16_t required, protectedCodes;
};
constexpr uint16_t bits(std::initializer_list<int> codes) {
    uint16_t m = 0;
    for (int c : codes) m = (uint16_t)(m | (1u << c));
    return m;
}
// For an active form the access code is 1 to 3 for a first letter R, O or P, plus 0, 3 or 6 for
// the second, so "PO" is 3 + 3 = 6. Action 2 thus looks at the first letter alone (1, 4, 7 against
// 3, 6, 9) and action 3 at the second (1, 2, 3 against 7, 8, 9).
Rule ruleFor(int16_t action) {
    switch (action) {
    case 1: return {bits({1}), bits({3, 9})};
    case 2: return {bits({1, 4, 7}), bits({3, 6, 9})};
    case 3: return {bits({1, 2, 3}), bits({7, 8, 9})};
    default: return {bits({1}), bits({9})};
    }
}

// The range test comes first because shifting by a negative or too large count is undefined. With
// codes 3 and 9 the mask is 520, and 520 >> 9 leaves bit 1 set.
bool hasCode(uint16_t mask, int16_t code) { return code >= 0 && code < 16 && (mask >> code) & 1; }

}  // namespace

int16_t ButtonLimit(int16_t status) {
    switch (status) {
    case kStatusBlank: return 3;
    case kStatusSaved: return 2;
    default: return 4;  // ACTIVE, and a form without status
    }
}

// Values count from 1, the button table from 0. ButtonLimit returns 4 at most, so the index stays
// within the six entries. On refusal *action is left untouched.
bool ButtonAction(const FormLibraryState &lib, int16_t status, int16_t value, int16_t *action) {
    if (value < 1 || value > ButtonLimit(status)) return false;
    *action = status == kStatusNone ? 0 : lib.buttons[value - 1].action;
    return true;
}

void RegisterEndDialog(CCHINST hinst) { CcRegisterDialog(hinst, "ZELV_END_DIALOG", &kEndDialog); }

int16_t RunEndDialog(FormLibraryState &lib, int16_t status, int16_t *value, int16_t *action) {
    lib.dialogButtons = std::min(lib.numButtons, ButtonLimit(status));
    intptr_t r = HostDialogBox(LibInstance(), "ZELV_End_Dialog", SELECTCMDDLG, 0);
    // Covers a negative result as well as kCancelled, which exceeds any possible dialogButtons.
    // Index 0 becomes button number 1 below.
    if (r < 0 || r >= lib.dialogButtons) return -1;
    *value = (int16_t)(r + 1);
    return ButtonAction(lib, status, *value, action) ? 0 : -1;
}

int16_t CheckFinishRules(FormLibraryState &lib, TQFormData *d, int16_t action, uint16_t owner) {
    const Rule rule = ruleFor(action);
    for (int i = 0; i < lib.numFields; ++i) {
        FieldEntry &f = lib.fields[i];
        int16_t r = 0;
        if (hasCode(rule.required, f.access)) {
            // One filled element satisfies the rule for a whole array; the loop stops at the first
            // one it finds.
            bool empty = true;
            for (int e = 0; e < f.arraySize && empty; ++e) empty = *DerefStringHandle(d->values[i][e]) == 0;
            if (empty) r = RC_REQUIRED;
        } else if (hasCode(rule.protectedCodes, f.access)) {
            // The loop ends at the first changed element, so one call takes back one change and a
            // further changed element is met at the next attempt.
            for (int e = 0; e < f.arraySize; ++e)
                if (f.changed[e]) {
                    // The change is taken back; the field keeps its mark.
                    f.changed[e] = 0;
                    dropString(&d->values[i][e]);
                    r = RC_PROTECTED;
                    break;
                }
        }
        if (r) {
            setString(&d->fieldName, owner, lib.names[i]);
            return r;
        }
    }
    return RC_OK;
}

void AssignFinished(FormLibraryState &lib, TQFormData *d, uint16_t owner, int16_t value) {
    int16_t action = 0;
    if (value == kAskUser) {
        if (RunEndDialog(lib, d->status, &value, &action) != 0) {
            d->rc = RC_CANCELLED;
            return;
        }
    } else if (!ButtonAction(lib, d->status, value, &action)) {
        d->rc = RC_FINISH_VALUE;
        return;
    }
    if (lib.designEnv && !lib.pickedExchange) return;  // a run inside the design environment only tries things out
    if (action != kActionNoCheck && action != kActionResultOnly) {
        if (int16_t r = CheckFinishRules(lib, d, action, owner)) {
            d->rc = r;
            return;
        }
    }
    // A picked exchange file goes through the same field rules, but the run ends here: no result
    // is written and no message is posted.
    if (lib.pickedExchange) {
        lib.finishDone = true;
        return;
    }
    // A result-only finish skips this test because it writes just the header and the "C0" record,
    // without the route.
    if (action != kActionResultOnly && lib.hasRoute && strlen(DerefStringHandle(d->route)) > (size_t)kMaxToken) {
        d->rc = RC_UNFIT_TEXT;
        return;
    }
    // The result must be in place before the caller is told, since the message carries no data of
    // its own. A failed write leaves finishDone unset.
    if (!WriteResult(lib, d, value, action == kActionResultOnly)) {
        d->rc = RC_WRITE;
        return;
    }
    lib.finishDone = true;
    PostFormResult(lib.callerWindow);
}

}  // namespace zelcform

using namespace zelcform;

extern "C" intptr_t SELECTCMDDLG(CCHWND dlg, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return cccontrol::Guarded(0, [&]() -> intptr_t {
        FormLibraryState &lib = Lib();
        switch (msg) {
        case WM_INITDIALOG:
            CcSetFocus(CcGetDlgItem(dlg, ID_CANCEL));
            CcSetDlgItemText(dlg, ID_CANCEL, ErrorText(STR_CANCEL));
            // RunEndDialog has already limited dialogButtons by the form's status; the bound
            // kMaxButtons keeps the index inside the button table.
            for (int k = 0; k < lib.dialogButtons && k < kMaxButtons; ++k) {
                CcSetDlgItemText(dlg, (int16_t)(ID_BUTTON0 + k), lib.buttons[k].caption.c_str());
                CcShowWindow(CcGetDlgItem(dlg, (int16_t)(ID_BUTTON0 + k)), 1);
            }
            CcSetDlgItemText(dlg, ID_MESSAGE, lib.endMessage.c_str());
            return 0;
        case WM_COMMAND: {
            int id = (int)(wp & 0xFFFF);
            if (id >= ID_BUTTON0 && id < ID_BUTTON0 + kMaxButtons) {
                // A hidden button offers nothing.
                if (id < ID_BUTTON0 + lib.dialogButtons) CcEndDialog(dlg, id - ID_BUTTON0);
                return 1;
            }
            if (id == ID_CANCEL) {
                CcEndDialog(dlg, kCancelled);
                return 1;
            }
            if (id == ID_MESSAGE) {
                // The message is not for editing.
                CcSetFocus(CcGetDlgItem(dlg, ID_CANCEL));
                return 1;
            }
            return 0;
        }
        default: return 0;
        }
    });
}
