// Reporting of failed library calls: the message by status, the question
// whether to see details, and the five detail texts of the Error Information
// dialog.
#ifndef ZELDESK_ERRORREPORT_H
#define ZELDESK_ERRORREPORT_H

#include <cstdint>
#include <functional>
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

// A server that cannot be reached: said once per command, naming the server.
inline constexpr int16_t kServerDownStatus = 15;
// What a caller passes for a failure that has been shown already.
inline constexpr int16_t kShownStatus = -15;

class ErrorReport {
public:
    ErrorReport(ZeldApi &zeld, MessageBoxService &messages, ErrorInfoView *view = nullptr);
    void setView(ErrorInfoView *view) { view_ = view; }
    // The form server's name, for the message of an unreachable server.
    void setServerName(std::function<std::string()> name) { serverName_ = std::move(name); }

    // One user action: while it lives an unreachable server is said once
    // (without one, every time).  server, when given, names the server the
    // action reaches instead of the form server.
    class Command {
    public:
        explicit Command(ErrorReport &report, std::string server = {});
        ~Command();
        Command(const Command &) = delete;
        Command &operator=(const Command &) = delete;

    private:
        ErrorReport &report_;
        std::string savedServer_;
    };
    // Whether the current command has said that the server cannot be reached.
    bool serverDownShown() const { return depth_ > 0 && downShown_; }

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
    std::string serverName() const;
    ZeldApi &zeld_;
    MessageBoxService &messages_;
    ErrorInfoView *view_;
    std::function<std::string()> serverName_;
    std::string commandServer_;
    int depth_ = 0;
    bool downShown_ = false;
};

// The name of a file without its directories ("/" or "\" separated).
std::string stripDirectories(std::string_view path);

}  // namespace zeldesk

#endif
