// Test doubles of the designer services, the canvas elements and the
// Error Information view, for tests of the shell and the dialogs.
#ifndef ZELDESK_TESTING_DOUBLES_H
#define ZELDESK_TESTING_DOUBLES_H

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "canvas.h"
#include "errorreport.h"
#include "services.h"
#include "zeldapi.h"
#include "zeldlib.h"

namespace zeldesk::testing {

// Answers message boxes from a script, recording every one asked.  With the
// script empty it answers the first button (Ok or Yes).
class ScriptedMessageBoxes final : public MessageBoxService {
public:
    struct Asked {
        std::string caption, text;
        MsgButtons buttons;
        MsgIcon icon;
    };
    std::deque<MsgAnswer> answers;
    std::vector<Asked> asked;
    MsgAnswer messageBox(const std::string &caption, const std::string &text, MsgButtons buttons,
                         MsgIcon icon) override;
};

class ScriptedFileDialogs final : public FileDialogService {
public:
    std::deque<std::optional<std::string>> answers;  // empty script: cancelled
    std::vector<FileDialogRequest> asked;
    std::optional<std::string> chooseFile(const FileDialogRequest &request) override;
};

class ScriptedColourDialogs final : public ColourDialogService {
public:
    std::deque<std::optional<uint32_t>> answers;
    std::vector<uint32_t> asked;
    std::optional<uint32_t> chooseColour(uint32_t initial) override;
};

class ScriptedFontDialogs final : public FontDialogService {
public:
    std::deque<std::optional<FontChoice>> answers;
    std::vector<FontChoice> asked;
    std::optional<FontChoice> chooseFont(const FontChoice &initial) override;
};

class RecordingHelp final : public HelpService {
public:
    std::vector<HelpRequest> asked;
    void showHelp(const HelpRequest &request) override { asked.push_back(request); }
};

struct ScriptedServices {
    ScriptedMessageBoxes messages;
    ScriptedFileDialogs files;
    ScriptedColourDialogs colours;
    ScriptedFontDialogs fonts;
    RecordingHelp help;
    DesignerServices services() { return {&messages, &files, &colours, &fonts, &help}; }
};

// Records every call and keeps the set of live elements.
class RecordingCanvas final : public CanvasElements {
public:
    struct Call {
        bool create;
        CanvasFamily family;
        int16_t index;
        bool operator==(const Call &) const = default;
    };
    std::vector<Call> calls;
    std::set<std::pair<CanvasFamily, int16_t>> live;
    std::vector<std::string> captions;
    // When set, creating this element throws CanvasError.
    std::optional<std::pair<CanvasFamily, int16_t>> failOn;

    void createElement(CanvasFamily family, int16_t index) override;
    void removeElement(CanvasFamily family, int16_t index) override;
    void setCaption(const std::string &caption) override { captions.push_back(caption); }
    int liveCount(CanvasFamily family) const;
};

class RecordingErrorInfo final : public ErrorInfoView {
public:
    explicit RecordingErrorInfo(const ErrorReport *report = nullptr) : report_(report) {}
    void setReport(const ErrorReport *report) { report_ = report; }
    int shown = 0;
    std::vector<std::string> lastLines;  // the five lines at the last showing
    void showErrorInfo() override;

private:
    const ErrorReport *report_;
};

// Passes every call to another ZeldApi, except that the named function
// (declared name, "ZELDGetNodeDef") returns status on its nth call (from 1)
// instead.  Every call is counted by name.
class FailingZeld final : public ZeldApi {
public:
    explicit FailingZeld(ZeldApi &inner) : inner_(inner) {}
    void failAt(std::string name, int nth, int16_t status) {
        failName_ = std::move(name);
        failNth_ = nth;
        failStatus_ = status;
    }
    std::map<std::string, int> calls;

    // Every function of the binding list, passed on through pass().
#define ZELDESK_ZELD_FAILING(name, exp, params, args)                                        \
    ZeldResultT<decltype(&::exp)> name params override {                                     \
        return pass<ZeldResultT<decltype(&::exp)>>(#name, [&] { return inner_.name args; }); \
    }
    ZELDESK_ZELD_CALLS(ZELDESK_ZELD_FAILING)
#undef ZELDESK_ZELD_FAILING

private:
    // A function with a status returns failStatus_ when it fails; the text
    // helpers are counted and always passed on.
    template <class R, class Call>
    R pass(const char *name, Call call) {
        if constexpr (std::is_same_v<R, int16_t>) {
            return fails(name) ? failStatus_ : call();
        } else {
            fails(name);
            return call();
        }
    }
    bool fails(const char *name) {
        int n = ++calls[name];
        if (name != failName_ || n != failNth_) return false;
        // A failing library call releases its read or write state; do the same.
        std::string_view v(name);
        if (v.starts_with("ZELDPut") || v == "ZELDEndPut") inner_.ZELDEndPut(nullptr, ZELD_FULL_DEFINITION);
        if (v == "ZELDEndGet") inner_.ZELDEndGet();
        return true;
    }
    ZeldApi &inner_;
    std::string failName_;
    int failNth_ = 0;
    int16_t failStatus_ = 0;
};

}  // namespace zeldesk::testing

#endif
