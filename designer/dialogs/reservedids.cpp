#include "reservedids.h"

#include <string>

#include "fixedtext.h"

namespace zeldesk {

namespace {

struct Group {
    int16_t code;
    std::initializer_list<std::string_view> words;
};

const Group kGroups[] = {
    {2, {"MAILOPTIONS", "SAVEOPTIONS", "SIGN", "ENCRYPT"}},
    {3, {"SENDTO", "COPYTO", "BLINDCOPYTO", "DELIVERYPRIORITY", "DELIVERYREPORT", "RETURNRECEIPT"}},
    {4, {"MAILFORMAT"}},
    {5, {"CATEGORIES", "$VERSIONOPT", "FOLDEROPTIONS", "SECRETENCRYPTIONKEYS"}},
    {6, {"BODY", "COMPOSEDDATE", "FROM", "SUBJECT"}},
    {7, {"REMOTE_USER", "FORM"}},
    {-1, {"BACKCOLOR", "DRAGICON", "DRAGMODE", "HEIGHT", "INDEX", "LEFT", "NAME", "TAG", "TOP", "VISIBLE", "WIDTH"}},
    // The rest of the form control's own properties: a layout program finds
    // a field by its name, and a property of the same name would win.
    {-1, {"HWND", "MOUSEPOINTER", "TQRC", "TQFINISHED", "TQFORMSTATUS", "TQFORMNUMBER", "TQFIELDNAME", "TQATTACTION",
          "TQATTATTRIBUTE", "TQADOCNUMBER", "TQADOCACTION", "TQADDADOCATTRIBUTE", "TQADDADOCNAME", "TQADDADOCFILE",
          "TQADOCNAME", "TQADOCFILE", "TQNUMOFLOG", "TQROUTE"}},
};

}  // namespace

int16_t IsReservedFieldID(std::string_view text) {
    std::string id = trimBlanks(text);
    // ASCII only: a Shift-JIS trail byte must not be changed.
    for (std::size_t i = 0; i < id.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(id[i]);
        // Skips both bytes of a pair: in 83 61 the second byte looks like "a" but stays 61.
        if (isSjisLead(c) && i + 1 < id.size()) {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z') id[i] = static_cast<char>(c - 'a' + 'A');
    }
    if (id.starts_with("_QV")) return 1;
    // The table goes before the general "$" test: "$versionopt" gives 5, another "$" name gives 1.
    for (const Group &g : kGroups)
        for (std::string_view w : g.words)
            if (id == w) return g.code;
    // The server's own items.
    if (id.starts_with("$")) return 1;
    return 0;
}

}  // namespace zeldesk
