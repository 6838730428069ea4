// Moving a whole definition between an FMD file and the in-memory model,
// through the form-definition library.
#ifndef ZELDESK_DEFFILE_H
#define ZELDESK_DEFFILE_H

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "canvas.h"
#include "definition.h"
#include "errorreport.h"
#include "services.h"
#include "zeldapi.h"

namespace zeldesk {

enum class ReadOutcome {
    Read,      // the model holds the file's definition
    NoPath,    // empty path: the model is empty
    NotFound,  // the file is missing or not readable (ZEL6503 was shown)
    Failed     // a library failure was reported
};

enum class WriteOutcome {
    Written,
    NothingToSave,  // NeedToSave was False; the file was not touched
    Failed          // reported; NeedToSave stays True
};

class DefinitionFile {
public:
    DefinitionFile(Definition &def, ZeldApi &zeld, CanvasElements &canvas, ErrorReport &errors,
                   MessageBoxService &messages);

    // Replaces the model with the definition of path; a name without any
    // directory is taken relative to StartDir.  Does not set CurrentFN, but
    // empties it after a failure other than a missing file, so that a Save
    // cannot overwrite a file that could not be read.
    ReadOutcome ReadDefinitionFile(std::string_view path);
    // Writes the model to CurrentFN when NeedToSave is True.
    WriteOutcome WriteDefinitionFile();

    // The file name handed to the library for path (StartDir put in front
    // of a bare name).
    std::string resolvePath(std::string_view path) const;

    // Called after a failure that ends the program (a library that cannot be
    // bound, a canvas element that cannot be made); by default std::exit.
    std::function<void(int)> terminate = [](int code) { std::exit(code); };

    static constexpr const char *kReadTitle = "Read Form Definition";
    static constexpr const char *kWriteTitle = "Save File";
    static constexpr const char *kNoTitleCaption = "Form Definition";

private:
    ReadOutcome readBody();
    WriteOutcome writeBody();
    void report(const char *title, const char *api, int16_t rc);
    void fatal(const char *title, const std::string &what);
    // One message when a save of name was cut short and left a newer copy.
    void tellOfUnsavedCopy(const std::string &name);

    Definition &def_;
    ZeldApi &zeld_;
    CanvasElements &canvas_;
    ErrorReport &errors_;
    MessageBoxService &messages_;
    int16_t madeNodes_ = 0;
    int16_t madeRoutes_ = 0;
};

}  // namespace zeldesk

#endif
