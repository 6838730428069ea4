// ledradm: creates servers and their databases from a server description.
//   ledradm seed --config FILE --root DIR DESCRIPTION
// Databases that exist are left as they are and named on standard output.
#include "ledra.h"

#include <cstdio>
#include <cstring>
#include <string>
#include "zelcommon/regularfile.h"

// Reads a server description into memory and hands it, with the configuration path and the root
// directory, to LedraAdminSeed. The exit status is 2 for a wrong command line, 1 if the file
// cannot be opened or seeding fails, and 0 on success.
static int Usage() {
    fprintf(stderr, "usage: ledradm seed --config FILE --root DIR DESCRIPTION\n");
    return 2;
}

int main(int argc, char **argv) {
    if (argc < 2 || strcmp(argv[1], "seed") != 0) return Usage();
    std::string config, root, file;
    for (int i = 2; i < argc; ++i) {
        if (!strcmp(argv[i], "--config") && i + 1 < argc) config = argv[++i];
        else if (!strcmp(argv[i], "--root") && i + 1 < argc) root = argv[++i];
        else if (argv[i][0] != '-' && file.empty()) file = argv[i];
        else return Usage();
    }
    if (config.empty() || root.empty() || file.empty()) return Usage();
    FILE *f = zelcommon::openRegularStream(file.c_str());
    if (!f) {
        fprintf(stderr, "ledradm: %s: cannot open\n", file.c_str());
        return 1;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    char message[4096];
    if (LDSTATUS st = LedraAdminSeed(text.c_str(), config.c_str(), root.c_str(), message, sizeof message)) {
        fprintf(stderr, "ledradm: %s: %s (status 0x%04x)\n", file.c_str(), message, st);
        return 1;
    }
    // The databases that were there already, one a line.
    for (const char *line = message; *line;) {
        const char *end = strchr(line, '\n');
        int n = end ? int(end - line) : int(strlen(line));
        printf("ledradm: %.*s\n", n, line);
        line += n + (end ? 1 : 0);
    }
    return 0;
}
