/*
 * Lays a form's result out as NUL-ended tokens: header records, then C0 to C9, then the optional
 * document and route sections. Section starts aren't known while the header is written, so each
 * record first gets ten zeros; the starts are noted from writeOffset() and patched in after the
 * last token. Only a scratch file that took every write and patch is committed over the target.
 */
#include "resultwriter.h"

#include <cstdio>

#include "zelcommon/atomicfile.h"

namespace zelexchange {

bool WriteExchangeResult(const std::string &path, const ExchangeResult &result, ResultOffsets *out) {
    if (path.empty()) return false;
    // Written and patched in a scratch file that replaces the target whole.
    zelcommon::AtomicFile file;
    int fd = file.begin(path);
    if (fd < 0) return false;

    TokenFile w;
    w.attachWrite(fd);
    char num[32];
    auto put = [&](const char *t) { w.put(t); };
    // Each record is 19 bytes (3 + 5 + 11 with the NULs), the stride HeaderOffsetAt() relies on:
    // the digits of AC stand at 19 * 2 + 8 = 46.
    for (const char *tag : {"AA", "AB", "AC", "AD", "AE"}) {
        put(tag);
        put("0001");
        put("0000000000");
    }
    if (result.hasRoute) {
        put("AF");
        put("0001");
        put("0000000000");
    }
    int32_t c0 = w.writeOffset();
    put("C0");
    put("0002");
    int32_t c0Count = w.writeOffset();
    put("0000");
    snprintf(num, sizeof num, "%d", result.finishValue);
    put(num);
    int written = 0;
    if (!result.resultOnly) {
        for (const ResultField &f : result.fields) {
            int size = (int)f.values.size();
            put("C1");
            // Seven fixed items (name, size, five empty ones) precede the values, so a field with
            // 2 values gets "0009".
            snprintf(num, sizeof num, "%04d", 7 + size);
            put(num);
            put(f.name);
            snprintf(num, sizeof num, "%d", size);
            put(num);
            for (int k = 0; k < 5; ++k) put("");
            for (const char *v : f.values) put(v ? v : "\x11");
            ++written;
        }
    }
    put("C9");
    put("0000");
    int32_t a0 = 0, e0 = 0;
    if (!result.resultOnly && !result.documents.empty()) {
        a0 = w.writeOffset();
        put("A0");
        put("0002");
        snprintf(num, sizeof num, "%04d", (int)result.documents.size());
        put(num);
        put("");
        for (const ResultDocument &a : result.documents) {
            put("A1");
            put("0005");
            if (a.inputIndex >= 0) {
                snprintf(num, sizeof num, "%d", a.inputIndex);
                put(num);
            } else {
                put("");
            }
            put(a.name.c_str());
            put(a.file.c_str());
            put(AttributeWord(a.attribute));
            put(ActionWord(a.action));
        }
        put("A9");
        put("0000");
    }
    if (!result.resultOnly && result.hasRoute) {
        e0 = w.writeOffset();
        for (const char *t : {"E0", "0001", "0001", "E1", "0001"}) put(t);
        put(result.route);
        put("E9");
        put("0000");
    }
    // The put() results go unchecked because a failed write sticks in w and makes this flush()
    // false.
    bool ok = w.flush();
    snprintf(num, sizeof num, "%010ld", (long)c0);
    ok = ok && w.patch(HeaderOffsetAt(kOffResult), num);
    if (ok && written > 0) {
        snprintf(num, sizeof num, "%04ld", (long)written);
        ok = w.patch(c0Count, num);
    }
    // The header fills the start of the file, so no section can start at 0 and zero can mean
    // absent.
    if (ok && a0) {
        snprintf(num, sizeof num, "%010ld", (long)a0);
        ok = w.patch(HeaderOffsetAt(kOffDocs), num);
    }
    if (ok && e0) {
        snprintf(num, sizeof num, "%010ld", (long)e0);
        ok = w.patch(HeaderOffsetAt(kOffRoute), num);
    }
    w.detachWrite();
    if (!ok || !file.commit()) return false;
    if (out) *out = {c0, a0, e0};
    return true;
}

}  // namespace zelexchange
