// A seeded server for the tests of ZELSERV's core and numbering: the trace
// log in the server's folder, error boxes recorded instead of shown, tracing
// off and no database overrides.
#ifndef ZELSERV_TESTS_SEEDED_SERVER_H
#define ZELSERV_TESTS_SEEDED_SERVER_H

#include "ledra_testing.h"
#include "zelserv_int.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zelserv_test {

struct Box {
    std::string text, caption;
};
inline std::vector<Box> g_boxes;
inline void RecordBox(const char *text, const char *caption, void *) { g_boxes.push_back({text, caption}); }

inline std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class SeededServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.error();
        log = server.dir() + "/trace.log";
        setenv("ZELILOGF", log.c_str(), 1);
        unsetenv("ZELDEFS");
        unsetenv("ZELFNUM");
        g_boxes.clear();
        ZELSETMESSAGESINK(RecordBox, nullptr);
        zelserv::SetTracing(false);
    }
    void TearDown() override {
        ZELSETMESSAGESINK(nullptr, nullptr);
        unsetenv("ZELILOGF");
        unsetenv("ZELDEFS");
        unsetenv("ZELFNUM");
    }
    std::string Log() { return ReadAll(log); }
    void ClearLog() {
        std::ofstream(log, std::ios::trunc);
        g_boxes.clear();
    }

    ledra::testing::TempServer server;
    std::string log;
};

}  // namespace zelserv_test

#endif
