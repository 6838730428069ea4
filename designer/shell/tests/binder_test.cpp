/*
 * Binds functions by name from a small test library and calls them. The library is not loaded when
 * the binder is made, only once a function is resolved. A missing library and a missing function
 * give different error numbers.
 */
#include <gtest/gtest.h>

#include "binder.h"

using namespace zeldesk;

TEST(LibraryBinder, BindsTheUpperCaseExportBesideTheProgram) {
    LibraryBinder b("libzeldesk_bindtest.so");
    EXPECT_FALSE(b.loaded());
    auto add = reinterpret_cast<int16_t (*)(int16_t, int16_t)>(b.resolve("ZELTestAdd"));
    EXPECT_TRUE(b.loaded());
    EXPECT_EQ(add(2, 3), 5);
    // The mixed-case name and the export's own spelling must give one address.
    EXPECT_EQ(b.resolve("ZELTESTADD"), reinterpret_cast<void *>(add));
}

TEST(LibraryBinder, MissingLibraryOrFunctionIsABindError) {
    struct Case {
        const char *file, *function;
        int number;
    } cases[] = {{"libzeldesk_nosuchlib.so", "ZELTestAdd", BindError::LibraryNotFound},
                 {"libzeldesk_bindtest.so", "ZELTestSubtract", BindError::FunctionNotFound}};
    for (const Case &c : cases) {
        LibraryBinder b(c.file);
        try {
            b.resolve(c.function);
            ADD_FAILURE() << c.function << " bound";
        } catch (const BindError &e) {
            EXPECT_EQ(e.number(), c.number);
            // The text must name the library file even when only the function is missing.
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
        }
    }
}
