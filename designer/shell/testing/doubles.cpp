/*
 * Implements the test doubles by recording calls in public containers that a test can inspect. The
 * dialog doubles store the request first and then take the next answer from the front of a queue,
 * so a test must queue its answers in the order the dialogs will be asked.
 */
#include "doubles.h"

namespace zeldesk::testing {

MsgAnswer ScriptedMessageBoxes::messageBox(const std::string &caption, const std::string &text, MsgButtons buttons,
                                           MsgIcon icon) {
    asked.push_back({caption, text, buttons, icon});
    if (!answers.empty()) {
        MsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? MsgAnswer::Ok : MsgAnswer::Yes;
}

std::optional<std::string> ScriptedFileDialogs::chooseFile(const FileDialogRequest &request) {
    asked.push_back(request);
    if (answers.empty()) return std::nullopt;
    // A queued nullopt is a scripted cancel: it is used up like any other answer.
    auto a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<uint32_t> ScriptedColourDialogs::chooseColour(uint32_t initial) {
    asked.push_back(initial);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<FontChoice> ScriptedFontDialogs::chooseFont(const FontChoice &initial) {
    asked.push_back(initial);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
}

void RecordingCanvas::createElement(CanvasFamily family, int16_t index) {
    // Throwing before the recording leaves a failed creation out of both calls and live.
    if (failOn && *failOn == std::make_pair(family, index)) throw CanvasError("cannot create canvas element");
    calls.push_back({true, family, index});
    live.insert({family, index});
}

void RecordingCanvas::removeElement(CanvasFamily family, int16_t index) {
    calls.push_back({false, family, index});
    // Removing an element that is not live still adds a call, but the set stays unchanged.
    live.erase({family, index});
}

int RecordingCanvas::liveCount(CanvasFamily family) const {
    int n = 0;
    for (const auto &e : live) n += e.first == family;
    return n;
}

void RecordingErrorInfo::showErrorInfo() {
    ++shown;
    lastLines.clear();
    // Copies the lines as they are at this showing; with no report set, the showing is counted and
    // lastLines stays empty.
    if (report_)
        for (int i = 0; i < 5; ++i) lastLines.push_back(report_->detailLine(i));
}

}  // namespace zeldesk::testing
