// Test side of the exchange file, written apart from the control's reader and
// writer: a builder for inputs the way a workflow client writes them, and a
// parser for the results the control writes back.
#ifndef QUORVANE_EXCHANGE_TEST_EXCHANGE_FIXTURE_H
#define QUORVANE_EXCHANGE_TEST_EXCHANGE_FIXTURE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace xtest {

// Source of one "32" record. values holds one string per element; the default is a single empty
// one, so a plain field has size 1.
struct Field {
    std::string name;
    std::string type = "STRING";
    std::string length, min, max, access = "OO";
    std::vector<std::string> values{""};
};
// build() puts the running index before these items and an empty fifth item after them.
struct Doc {
    std::string name, file, attribute;
};
struct Button {
    int action;
    std::string caption;
};

struct Input {
    std::string status = "ACTIVE";
    std::string number = "F-0001";
    std::vector<Field> fields;
    // When false, records 30 to 39 are left out and the AA offset stays zero, even if fields is
    // filled.
    bool withFields = true;
    // 0 still writes an empty log section; a negative count leaves the section out and its header
    // offset at zero.
    int logCount = 0;
    bool addOk = true;
    std::vector<Doc> docs;
    std::vector<Button> buttons{{1, "Issue"}, {2, "Approve"}};
    std::string window = "0";
    std::string message = "Finish?";
    // When false, both the AF header record and the route section are dropped.
    bool withRoute = true;
    std::vector<std::string> routes{"R1"};
};

// Token stream with byte offsets noted while it grows.
class Bytes {
public:
    // Appends the text and its NUL, so "AC" takes 3 bytes and an empty item 1.
    void tok(const std::string &t) {
        data.insert(data.end(), t.begin(), t.end());
        data.push_back('\0');
    }
    // Writes the tag, a four-digit item count taken from the vector, then the items. rec("E1",
    // {"R1"}) gives "E1", "0001", "R1": 3 + 5 + 3 = 11 bytes.
    void rec(const std::string &tag, const std::vector<std::string> &items) {
        char n[8];
        std::snprintf(n, sizeof n, "%04d", (int)items.size());
        tok(tag);
        tok(n);
        for (auto &i : items) tok(i);
    }
    size_t size() const { return data.size(); }
    // Overwrites ten digits of a record that is already there. The NUL that snprintf adds to t
    // isn't copied, as the one in data still stands.
    void setOffset(size_t at, size_t value) {
        char t[16];
        std::snprintf(t, sizeof t, "%010zu", value);
        std::copy(t, t + 10, data.begin() + (long)at);
    }
    std::vector<char> data;
};

inline std::vector<char> build(const Input &in) {
    Bytes b;
    const char *tags[] = {"AA", "AB", "AC", "AD", "AE", "AF"};
    int nh = in.withRoute ? 6 : 5;
    // Records are 19 bytes each, so the digits of record i start at 19 * i + 8, which gives the 8,
    // 27, 65, 84 and 103 below. AC, at 46, stays zero because no result section is written.
    for (int i = 0; i < nh; ++i) b.rec(tags[i], {"0000000000"});
    if (in.withFields) {
        // The size before the section's first token is added is that token's offset, so
        // setOffset() must come before rec().
        b.setOffset(8, b.size());
        b.rec("30", {std::to_string(in.fields.size()), in.status, in.number});
        for (auto &f : in.fields) {
            std::vector<std::string> items{f.name,  std::to_string(f.values.size()), f.type, f.length, f.min, f.max,
                                           f.access};
            items.insert(items.end(), f.values.begin(), f.values.end());
            b.rec("32", items);
        }
        b.rec("39", {});
    }
    if (in.logCount >= 0) {
        b.setOffset(27, b.size());
        b.rec("90", {std::to_string(in.logCount)});
        for (int i = 0; i < in.logCount; ++i)
            b.rec("91", {"1", "", "20240102030405", "0002", "Sato", "", "", "", "", "", ""});
        b.rec("99", {});
    }
    b.setOffset(65, b.size());
    // Written even without documents, as "A0" with a count of 0 and "A9", so AD points at a
    // section in every input.
    b.rec("A0", {std::to_string(in.docs.size()), in.addOk ? "ADDOK" : "NO"});
    for (size_t i = 0; i < in.docs.size(); ++i)
        b.rec("A1", {std::to_string(i), in.docs[i].name, in.docs[i].file, in.docs[i].attribute, ""});
    b.rec("A9", {});
    b.setOffset(84, b.size());
    b.rec("B0", {std::to_string(in.buttons.size())});
    for (auto &bt : in.buttons) b.rec("B1", {std::to_string(bt.action), bt.caption});
    b.rec("B2", {in.window});
    b.rec("B3", {in.message});
    b.rec("B9", {});
    if (in.withRoute) {
        b.setOffset(103, b.size());
        b.rec("E0", {std::to_string(in.routes.size())});
        for (auto &r : in.routes) b.rec("E1", {r});
        b.rec("E9", {});
    }
    return b.data;
}

// Replaces the nth (from 0) token `from` with `to`; false when there is none.
inline bool replaceToken(std::vector<char> &b, const std::string &from, const std::string &to, int nth = 0) {
    // The NULs on both sides keep the match to whole tokens; they also mean that the very first
    // token of the file can't be found.
    std::string s(b.begin(), b.end()), whole = std::string(1, '\0') + from + std::string(1, '\0');
    size_t at = s.find(whole);
    // Stepping by one byte lets the NUL that ends one match begin the next, so two equal tokens in
    // a row count as two.
    for (int i = 0; i < nth && at != std::string::npos; ++i) at = s.find(whole, at + 1);
    if (at == std::string::npos) return false;
    // The + 1 skips the leading NUL. A replacement of another length moves all that follows, while
    // the header offsets stay as they were.
    s.replace(at + 1, from.size(), to);
    b.assign(s.begin(), s.end());
    return true;
}

inline void writeFile(const std::string &path, const std::vector<char> &bytes) {
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o.write(bytes.data(), (std::streamsize)bytes.size());
}

inline std::vector<char> readFile(const std::string &path) {
    std::ifstream i(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
}

// ---- Result parser ----
struct ResultField {
    std::string name;
    int size = 0;
    std::vector<std::string> gap;     // the five items between size and values
    std::vector<std::string> values;  // "\x11" for unchanged
};
struct ResultDoc {
    std::string index, name, file, attribute, action;
};
// c1Count and docCount are the counts as written, while fields and docs are filled from the
// records found, so the two can be compared. -1 means the item was not read.
struct Result {
    std::string error;  // empty when the file parsed
    std::vector<std::string> headerTags;
    std::map<std::string, long> offsets;
    long c1Count = -1;  // the first item of "C0"
    int finish = -1;
    std::vector<ResultField> fields;
    long docCount = -1;
    std::vector<ResultDoc> docs;
    bool route = false;
    std::string routeText;
};

// Splits the bytes at each NUL into toks, keeps the start of each token in at, then walks the
// header and follows its offsets to the sections. The first mismatch returns with error set and
// whatever was read up to then.
inline Result parse(const std::vector<char> &bytes) {
    Result r;
    std::vector<std::string> toks;
    std::vector<size_t> at;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') {
            toks.emplace_back(bytes.data() + start, i - start);
            at.push_back(start);
            start = i + 1;
        }
    if (start != bytes.size()) {
        r.error = "trailing bytes without NUL";
        return r;
    }
    // Turns a byte offset into a token index. An offset that falls inside a token gives -1, so a
    // header value off by one byte is caught.
    auto indexAt = [&](long off) -> long {
        for (size_t i = 0; i < at.size(); ++i)
            if ((long)at[i] == off) return (long)i;
        return -1;
    };
    size_t p = 0;
    // The second character must be a letter from A to F, so the loop ends at "C0" and would not
    // take "A0" for a header record.
    while (p + 2 < toks.size() && toks[p].size() == 2 && toks[p][0] == 'A' && toks[p][1] >= 'A' && toks[p][1] <= 'F') {
        if (toks[p + 1] != "0001" || toks[p + 2].size() != 10) {
            r.error = "bad header record " + toks[p];
            return r;
        }
        r.headerTags.push_back(toks[p]);
        r.offsets[toks[p]] = std::strtol(toks[p + 2].c_str(), nullptr, 10);
        p += 3;
    }
    auto need = [&](size_t q, const std::string &tag) { return q < toks.size() && toks[q] == tag; };
    // operator[] gives 0 for a missing AC, and the token at 0 is not "C0", so an absent and a zero
    // offset end in the same error.
    long q = indexAt(r.offsets["AC"]);
    if (q < 0 || !need((size_t)q, "C0") || !need((size_t)q + 1, "0002")) {
        r.error = "AC does not point at C0";
        return r;
    }
    r.c1Count = std::strtol(toks[q + 2].c_str(), nullptr, 10);
    r.finish = std::atoi(toks[q + 3].c_str());
    size_t k = (size_t)q + 4;
    while (need(k, "C1")) {
        int count = std::atoi(toks[k + 1].c_str());
        ResultField f;
        f.name = toks[k + 2];
        f.size = std::atoi(toks[k + 3].c_str());
        // The count covers name, size, five gap items and the values. With 2 values it is 9 and
        // the record spans k to k + 10, the values being at k + 9 and k + 10.
        if (count != 7 + f.size || k + 2 + (size_t)count > toks.size()) {
            r.error = "bad C1 count";
            return r;
        }
        f.gap.assign(toks.begin() + (long)k + 4, toks.begin() + (long)k + 9);
        f.values.assign(toks.begin() + (long)k + 9, toks.begin() + (long)k + 2 + count);
        r.fields.push_back(f);
        k += 2 + (size_t)count;
    }
    if (!need(k, "C9") || !need(k + 1, "0000")) {
        r.error = "C9 missing";
        return r;
    }
    if (r.offsets["AD"]) {
        long d = indexAt(r.offsets["AD"]);
        if (d < 0 || !need((size_t)d, "A0")) {
            r.error = "AD does not point at A0";
            return r;
        }
        r.docCount = std::strtol(toks[d + 2].c_str(), nullptr, 10);
        size_t m = (size_t)d + 4;
        while (need(m, "A1") && need(m + 1, "0005")) {
            r.docs.push_back({toks[m + 2], toks[m + 3], toks[m + 4], toks[m + 5], toks[m + 6]});
            // Tag, count and five items make 7 tokens.
            m += 7;
        }
        if (!need(m, "A9")) {
            r.error = "A9 missing";
            return r;
        }
    }
    // count() is asked first so that a file without AF leaves no such entry in offsets.
    if (r.offsets.count("AF") && r.offsets["AF"]) {
        long e = indexAt(r.offsets["AF"]);
        // The expected tokens are E0, its count and item, E1, its count and item, then E9, hence
        // E1 at e + 3, the text at e + 5 and E9 at e + 6.
        if (e < 0 || !need((size_t)e, "E0") || !need((size_t)e + 3, "E1") || !need((size_t)e + 6, "E9")) {
            r.error = "AF does not point at E0";
            return r;
        }
        r.route = true;
        r.routeText = toks[e + 5];
    }
    return r;
}

}  // namespace xtest

#endif
