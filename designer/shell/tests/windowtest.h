// Pieces the main-window tests share: the application with the diagram
// controls loaded before any window, and a definition read back from a file.
#ifndef ZELDESK_TESTS_WINDOWTEST_H
#define ZELDESK_TESTS_WINDOWTEST_H

#include <gtest/gtest.h>

#include <string>

#include "deffile.h"
#include "doubles.h"
#include "labels.h"
#include "qtapp.h"

namespace windowtest {

// First member of a window harness: the application and the node-box and
// route-label controls exist before the window does.
struct ControlsFirst {
    ControlsFirst() {
        cchost::testing::app();
        std::string why = zeldesk::loadDiagramControls();
        if (!why.empty()) ADD_FAILURE() << why;
    }
};

// A definition file read back through the library, as the designer reads it.
struct Loaded {
    zeldesk::Definition def;
    zeldesk::BoundZeldLib zeld;
    zeldesk::testing::ScriptedMessageBoxes messages;
    zeldesk::testing::RecordingCanvas canvas;
    zeldesk::ErrorReport errors{zeld, messages};
    explicit Loaded(const std::string &path) {
        zeldesk::DefinitionFile f(def, zeld, canvas, errors, messages);
        EXPECT_EQ(f.ReadDefinitionFile(path), zeldesk::ReadOutcome::Read) << path;
    }
};

}  // namespace windowtest

#endif
