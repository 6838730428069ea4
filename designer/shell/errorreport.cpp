/*
 * Turns a failed library call into what the user sees: a message chosen by status and, on Yes, the
 * detail lines of the error dialog. ReportApiError drives this. It drops failures already shown,
 * gives an unreachable server a box of its own, and otherwise asks before filling the fixed-width
 * fields that detailLine later reads. The fields hold one failure at a time, so a later report
 * overwrites them. Command objects bracket a user action and share their depth, server name and
 * "already said" flag with the report.
 */
#include "errorreport.h"

#include <cstring>

#include "fixedtext.h"

namespace zeldesk {

// The fields are plain char arrays, so they are blanked here; until a failure is reported
// detailLine gives its labels with nothing after them.
ErrorReport::ErrorReport(ZeldApi &zeld, MessageBoxService &messages, ErrorInfoView *view)
    : zeld_(zeld), messages_(messages), view_(view) {
    setField(szAPIName, "");
    setField(szRC, "");
    setField(szErrno, "");
    setField(szErrorFileName, "");
    setField(szLineNumber, "");
}

// Statuses without a text of their own, such as 3 or 5, get the default message. kServerDownStatus
// has no case because ReportApiError handles it before asking for a text.
std::string ErrorReport::messageFor(int16_t rc) {
    switch (rc) {
    case 1: return "ZEL6541 An error has occurred in the LEDRA API. To see details, select Yes.";
    case 2: return "ZEL6542 A form server name is not specified in ledra.ini.  To see details, select Yes.";
    case 4: return "ZEL6543 The form definition is not found.  To see details, select Yes.";
    case 6: return "ZEL6544 Another user is contending for the resource.  To see details, select Yes.";
    case 8:
        return "ZEL6545 The upper limit on the number of form definitions that can be registered is exceeded.  "
               "No more form definitions can be registered.  To see details, select Yes.";
    case 9: return "ZEL6546 The setting in the server is insufficient.  To see details, select Yes.";
    case 11: return "ZEL6547 The layout is not found.  To see details, select Yes.";
    case 12: return "ZEL6548 If only one layout exists, it cannot be deleted.  To see details, select Yes.";
    case 13: return "ZEL6549 Memory is insufficient.  To see details, select Yes.";
    case 14:
        return "ZEL6550 There are too many items in view.  Reduce the number of items in view.  "
               "To see details, select Yes.";
    default: return "ZEL6508 This is an API error.  To see you want details, select Yes.";
    }
}

// Cuts at the last "/" and then at the last "\" of what is left, so "a/b\c.cpp" becomes "b\c.cpp"
// and then "c.cpp". A path that ends in a separator gives an empty name.
std::string stripDirectories(std::string_view path) {
    std::string_view s = path;
    for (char sep : {'/', '\\'}) {
        auto p = s.rfind(sep);
        if (p != std::string_view::npos) s = s.substr(p + 1);
    }
    return std::string(s);
}

// The previous server name is copied before the body replaces it, so commands can nest, provided
// they end in reverse order. An empty server keeps the name of the enclosing command.
ErrorReport::Command::Command(ErrorReport &report, std::string server)
    : report_(report), savedServer_(report.commandServer_) {
    ++report_.depth_;
    report_.downShown_ = false;
    if (!server.empty()) report_.commandServer_ = std::move(server);
}

// downShown_ may stay set, but serverDownShown ignores it once depth_ is back at 0.
ErrorReport::Command::~Command() {
    --report_.depth_;
    report_.commandServer_ = savedServer_;
}

std::string ErrorReport::serverName() const {
    if (!commandServer_.empty()) return commandServer_;
    // Calling an empty std::function throws, so a report without a name source yields an empty
    // name instead.
    return serverName_ ? serverName_() : std::string();
}

void ErrorReport::ReportApiError(std::string_view title, std::string_view apiName, int16_t rc, int16_t errnoValue,
                                 std::string_view fileName, int16_t lineNumber) {
    if (rc == kShownStatus) return;
    if (rc == kServerDownStatus) {
        // Nobody else tells the user: the server library shows no box for it.
        if (serverDownShown()) return;
        // Set before the box opens, so a second failure reported within the command while the box
        // is up stays quiet.
        downShown_ = true;
        const std::string name = serverName();
        // The blank belongs to the name, so without one the text still reads "The form server
        // cannot be reached."
        messages_.messageBox(std::string(title),
                             "ZEL6591 The form server " + (name.empty() ? std::string() : name + " ") +
                                 "cannot be reached.",
                             MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    if (messages_.messageBox(std::string(title), messageFor(rc), MsgButtons::YesNo, MsgIcon::Stop) != MsgAnswer::Yes)
        return;
    // For names beginning with "ZELD" the caller's errnoValue, fileName and lineNumber are ignored
    // in favour of the library's own values.
    if (apiName.substr(0, 4) == "ZELD") {
        FetchLibraryErrorInfo();
    } else {
        setField(szErrno, numberText(errnoValue));
        // Stripped before storing: the field keeps only 40 bytes, and long directories would
        // otherwise push the file name out of it.
        setField(szErrorFileName, stripDirectories(fileName));
        setField(szLineNumber, numberText(lineNumber));
    }
    // The stored name may itself carry directories (the library's "..\zeldget.cpp").
    setField(szErrorFileName, stripDirectories(fieldText(szErrorFileName)));
    setField(szAPIName, apiName);
    setField(szRC, numberText(rc));
    // The fields must be complete by now, since the dialog takes its lines from them. Without a
    // view they are filled but not shown.
    if (view_) view_->showErrorInfo();
}

void ErrorReport::FetchLibraryErrorInfo() {
    // The width travels with the pointer because a char * no longer knows its array size, which
    // the two-argument setField needs.
    struct Item {
        const char *name;
        char *field;
        std::size_t width;
    } items[] = {{"lZELDErrno", szErrno, sizeof szErrno},
                 {"lZELDLine", szLineNumber, sizeof szLineNumber},
                 {"szZELDFile", szErrorFileName, sizeof szErrorFileName}};
    for (const Item &it : items) {
        char buf[257];
        std::memset(buf, 0, sizeof buf);
        // The failure is caught for each item, so a variable that cannot be fetched leaves only
        // its own field blank and the loop goes on to the next.
        try {
            zeld_.ZELDGetGlobalVariable(it.name, buf);
        } catch (const BindError &) {
            buf[0] = '\0';
        }
        // Keeps strlen inside the buffer even when the library has filled all of the first 256
        // bytes.
        buf[256] = '\0';
        setField(it.field, it.width, std::string_view(buf, std::strlen(buf)));
    }
}

// fieldText trims the padding and numberText's leading blank: status 4 is stored as " 4" and shown
// as "RC    : 4". An index outside 0..4 gives an empty line.
std::string ErrorReport::detailLine(int k) const {
    switch (k) {
    case 0: return "API   : " + fieldText(szAPIName);
    case 1: return "RC    : " + fieldText(szRC);
    case 2: return "errno : " + fieldText(szErrno);
    case 3: return "file  : " + fieldText(szErrorFileName);
    case 4: return "line  : " + fieldText(szLineNumber);
    default: return std::string();
    }
}

}  // namespace zeldesk
