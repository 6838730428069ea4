// Pieces the main-window tests share: the application with the diagram
// controls loaded before any window, and a definition read back from a file.
#ifndef ZELDESK_TESTS_WINDOWTEST_H
#define ZELDESK_TESTS_WINDOWTEST_H

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "deffile.h"
#include "doubles.h"
#include "fmdfixture.h"
#include "labels.h"
#include "mainwindow.h"
#include "menubar.h"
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

// The main window on a settings file of its own (written first when text is
// given), with the program's end and the server calls answered here: an
// update is recorded and answered with updateRc.
struct WindowHarness {
    ControlsFirst first;
    fixture::TempDir dir;
    std::string ini = dir.file("ZELDESK.INI");
    zeldesk::Definition def;
    zeldesk::BoundZeldLib zeld;
    zeldesk::testing::ScriptedServices svc;
    std::unique_ptr<zeldesk::MainWindow> w;
    std::vector<std::string> updates;
    int16_t updateRc = 0;

    explicit WindowHarness(const std::string &iniText = "") {
        if (!iniText.empty()) std::ofstream(ini, std::ios::binary) << iniText;
        w = std::make_unique<zeldesk::MainWindow>(def, zeld, svc.services(), ini, dir.path.string() + "/");
        w->endProgram = [] {};
        w->ZELIVBLedraTerm = [] { return int16_t(0); };
        w->UpdateServerDefinition = [this](const std::string &c) {
            updates.push_back(c);
            return updateRc;
        };
    }
    zeldesk::RouteCanvas &c() { return *w->canvas(); }
    zeldesk::MenuBar &m() { return *w->menus(); }
    QWidget *node(int i) { return c().NodeLabel(i)->widget; }
    QWidget *route(int i) { return c().ControlLabel(i)->widget; }
    // The texts of the message boxes asked so far.
    std::vector<std::string> texts() const {
        std::vector<std::string> v;
        for (auto &a : svc.messages.asked) v.push_back(a.text);
        return v;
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
