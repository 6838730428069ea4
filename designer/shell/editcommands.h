// The Edit and Form menus' commands that change the route: adding approver,
// program and post-form nodes and routes, opening the selected node or
// route, and Delete with its refusals.  The dialogs are reached through
// EditDialogs, each of which returns the dialog's DialogRC.
#ifndef ZELDESK_EDITCOMMANDS_H
#define ZELDESK_EDITCOMMANDS_H

#include <cstdint>
#include <functional>
#include <string>

#include "definition.h"
#include "errorreport.h"
#include "routecanvas.h"
#include "services.h"
#include "zeldapi.h"

namespace zeldesk {

struct EditDialogs {
    std::function<int16_t()> approver;  // PersonDef on NIndex, PIndex
    std::function<int16_t()> program;   // ProgramDef on NIndex, PIndex
    std::function<int16_t()> postForm;  // FMDTenki on NIndex, TIndex
    std::function<int16_t()> route;     // ControlDef on CIndex
    // The server session for a new post-form node; 1 when ready.
    std::function<int16_t()> ensureSession;
};

class EditCommands {
public:
    static constexpr const char *kDeleteQuestion = "ZEL6507 Are you sure you want to delete it?";
    static constexpr const char *kOnRoute = "ZEL6511 An approver or a program on a route cannot be deleted.";

    EditCommands(Definition &def, ZeldApi &zeld, ErrorReport &errors, RouteCanvas &canvas, MessageBoxService &messages,
                 EditDialogs dialogs)
        : def_(def), zeld_(zeld), errors_(errors), canvas_(canvas), messages_(messages), dialogs_(std::move(dialogs)) {}

    void AddApprover();
    void AddProgram();
    void AddPostForm();
    void AddRoute();
    void EditNode();
    void EditRoute();
    void Delete();

private:
    // Puts the node the dialog appended at the foot of the unconnected stack.
    void placeNewNode();
    void calcPath(const char *title);
    bool deleteOneRoute();
    // The message that forbids removing node i, or "" when none does.
    std::string nodeRefusal(const FmdNodeDef &node) const;

    Definition &def_;
    ZeldApi &zeld_;
    ErrorReport &errors_;
    RouteCanvas &canvas_;
    MessageBoxService &messages_;
    EditDialogs dialogs_;
};

}  // namespace zeldesk

#endif
