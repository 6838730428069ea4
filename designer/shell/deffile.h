// Moving a whole definition between an FMD file and the in-memory model,
// through the form-definition library.
#ifndef ZELDESK_DEFFILE_H
#define ZELDESK_DEFFILE_H

#include <cstdlib>
#include <functional>
#include <optional>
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
    // The steps of readBody: nullopt once the header is read (the get is
    // then open), else the outcome, reported; the records, false after a
    // reported failure (model emptied, get ended); the end of the get and
    // the paths.
    std::optional<ReadOutcome> beginRead();
    bool readRecords();
    ReadOutcome endRead();
    // A failed call: its status and the name it is reported under.
    struct Failure {
        int16_t rc = 0;
        const char *api = nullptr;
        explicit operator bool() const { return rc != 0; }
    };
    template <class Array, class Get, class After>
    static Failure readKind(Array &arr, int16_t count, Get get, const char *api, After after);
    // The initial values of field f; the empty ones are not kept, and
    // sNumValue becomes the number kept.
    Failure readFieldValues(FmdFieldDef &f);
    // The canvas elements of route i and its mandatory and optional field
    // lists; each count becomes the number read.
    Failure readRouteParts(int16_t i, FmdControlDef &r);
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
