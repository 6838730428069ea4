// Reporting of failed library calls: the message by status, the question
// whether to see details, and the five detail texts of the Error Information
// dialog.
#ifndef ZELDESK_ERRORREPORT_H
#define ZELDESK_ERRORREPORT_H

#include <cstdint>
#include <string>
#include <string_view>

#include "services.h"
#include "zeldapi.h"

namespace zeldesk {

// Shows the Error Information dialog modally; the dialog takes its lines from
// ErrorReport::detailLine when it activates.
class ErrorInfoView {
public:
    virtual ~ErrorInfoView() = default;
    virtual void showErrorInfo() = 0;
};

class ErrorReport {
public:
    ErrorReport(ZeldApi &zeld, MessageBoxService &messages, ErrorInfoView *view = nullptr);
    void setView(ErrorInfoView *view) { view_ = view; }

    // title: caption of the message box; apiName: the failed call ("ZELD..."
    // names take their details from the definition library); rc: its status.
    void ReportApiError(std::string_view title, std::string_view apiName, int16_t rc, int16_t errnoValue,
                        std::string_view fileName, int16_t lineNumber);
    // Fills szErrno, szLineNumber and szErrorFileName from the library's variables.
    void FetchLibraryErrorInfo();

    // The message shown for a status.
    static std::string messageFor(int16_t rc);
    // Line k (0..4) of the dialog: "API   : ..." to "line  : ...".
    std::string detailLine(int k) const;

    // Detail texts, blank-padded.
    char szAPIName[40];
    char szRC[10];
    char szErrno[10];
    char szErrorFileName[40];
    char szLineNumber[10];

private:
    ZeldApi &zeld_;
    MessageBoxService &messages_;
    ErrorInfoView *view_;
};

// The name of a file without its directories ("/" or "\" separated).
std::string stripDirectories(std::string_view path);

}  // namespace zeldesk

#endif
