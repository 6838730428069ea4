// Building FmdFieldDef records the way the designer holds them: texts
// blank-padded to their width, no terminator.
#ifndef ZELGEN_TESTS_FIELDDEF_H
#define ZELGEN_TESTS_FIELDDEF_H

#include "fmdrec.h"

#include <cstring>
#include <string>

// Pad fills a char array with blanks and copies in as much text as fits, and Field uses it to make
// whole records for the tests.
template <size_t W>
inline void Pad(char (&field)[W], const std::string &text) {
    memset(field, ' ', W);
    memcpy(field, text.data(), std::min(text.size(), W));
}

inline FmdFieldDef Field(const std::string &id, const std::string &type, const std::string &label, int16_t width = 0,
                         int16_t arraySize = 1, const std::string &from = "", const std::string &to = "") {
    // Zeroed first so that a member not set below has a known value.
    FmdFieldDef f{};
    f.sArraySize = arraySize;
    f.sWidth = width;
    Pad(f.szFieldName, id);
    Pad(f.szType, type);
    Pad(f.szComment, label);
    Pad(f.szFromValue, from);
    Pad(f.szToValue, to);
    Pad(f.szFieldItem7, "");
    Pad(f.szFieldItem8, "");
    return f;
}

#endif
