// The definition record the server tests and benchmarks register: one set of
// settings, copied into ZELSERV's record (terminated texts) or the bridge's
// (blank-padded fixed fields) by the copy the caller gives.
//
//   ZELFORMDEF d{};
//   zelserv_testing::FillDefinition(d, {.formId = "QVF01AAB", .title = "Expense claim"},
//                                   zelserv_testing::Terminated);
#ifndef ZELSERV_TESTING_SAMPLE_DEFINITION_H
#define ZELSERV_TESTING_SAMPLE_DEFINITION_H

#include <cstddef>
#include <cstdio>
#include <string>

namespace zelserv_testing {

struct SampleDefinition {
    std::string formId, title;
    std::string admin = "CN=Admin/O=Quorvane";
    std::string contact = "admin@example.com";
    std::string format = "A-%05ld";
    std::string from = "1", to = "99999", insertPos = "1";
};

// The copy into a record of terminated texts, cut to the member.
struct TerminatedCopy {
    template <size_t W>
    void operator()(char (&member)[W], const std::string &text) const {
        std::snprintf(member, W, "%s", text.c_str());
    }
};
inline constexpr TerminatedCopy Terminated;

// put(member, text) copies one text into one member of d.
template <class Record, class Put>
void FillDefinition(Record &d, const SampleDefinition &s, Put put) {
    put(d.FormID, s.formId);
    put(d.FormTitle, s.title);
    put(d.AdmiName, s.admin);
    put(d.AdmiContact, s.contact);
    put(d.NumberFormat, s.format);
    put(d.NumberFrom, s.from);
    put(d.NumberTo, s.to);
    put(d.InsertPos, s.insertPos);
}

}  // namespace zelserv_testing

#endif
