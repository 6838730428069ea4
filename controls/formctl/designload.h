// The form control in the design environment: the developer picks the form
// definition (an FMD file, or an exchange file), whose field list gives the
// control its properties; a run inside the design environment reads the
// definition's lengths, ranges and initial values again.
#ifndef QUORVANE_FORMCTL_DESIGNLOAD_H
#define QUORVANE_FORMCTL_DESIGNLOAD_H

#include <cstdint>
#include <string>

#include "cchost.h"
#include "formlib.h"

namespace zelcform {

// Every field of a definition run may be changed for every action ("OO").
constexpr int16_t kDesignRunAccess = 5;

// Asks for the definition and loads its field list: 1, or 0 when the load
// must be refused (the reason has been shown in a message box).
int16_t LoadDefsFromFmd(FormLibraryState &lib, CCHWND owner);
// The open-file dialog's settings; file holds the initial name on entry.
void InitFmdOpenDialog(CCOPENFILE *ofn, CCHWND owner, char *file, int32_t fileSize, const char *title);
// Non-zero when a file was chosen; its path is then in file.
int16_t ChooseDefinitionFile(CCHWND owner, char *file, int32_t fileSize, const char *title);
// A picked file is an exchange file when its name's extension is "QVB".
bool IsExchangeFileName(const std::string &path);

// The field list of the FMD file at lib.path: 0 or an error number.
int16_t ReadFmdFieldDefs(FormLibraryState &lib);
// Creation during a run in the design environment: lengths, ranges and
// initial values from the FMD file again. 0 or an error number.
int16_t LoadDesignRunFields(FormLibraryState &lib, TQFormData *d, uint16_t owner);

}  // namespace zelcform

#endif
