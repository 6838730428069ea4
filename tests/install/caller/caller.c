/* caller DEFINITION.fmd: registers the definition on the configured form
 * server with a numbering scheme and issues the form's first number. */
#include <stdio.h>
#include <string.h>

#include "ledra.h"
#include "zelserv.h"

/* Reads a form definition file, registers it with numbers running from 1 to 99999 and prints the
   form id with the first number issued. The platform is started only once the file has been read,
   and is ended on each path after that. The new id must come first, since registering and
   numbering both use it; the chain stops at the first nonzero status, which is the one printed. */
int main(int argc, char **argv) {
    static char image[65535];
    ZELFORMDEF def;
    char number[20];
    size_t n;
    int16_t rc;
    FILE *f;

    if (argc != 2) {
        fprintf(stderr, "usage: caller DEFINITION.fmd\n");
        return 2;
    }
    f = fopen(argv[1], "rb");
    if (!f) {
        fprintf(stderr, "caller: %s: cannot open\n", argv[1]);
        return 1;
    }
    n = fread(image, 1, sizeof image, f);
    fclose(f);

    if (LedraProcessInit() != 0) {
        fprintf(stderr, "caller: no usable server configuration\n");
        return 1;
    }
    memset(&def, 0, sizeof def);
    def.contents = image;
    def.length = (uint16_t)n;
    strcpy(def.FormTitle, "Purchase Order");
    strcpy(def.AdmiName, "caller");
    strcpy(def.NumberFormat, "A-%05ld");
    strcpy(def.NumberFrom, "1");
    strcpy(def.NumberTo, "99999");
    strcpy(def.InsertPos, "1");
    if ((rc = ZELGETNEWFORMID(def.FormID)) != 0 || (rc = ZELREGISTFORMDEF(&def)) != 0 ||
        (rc = ZELGETINVOICENUMBER(def.FormID, number)) != 0) {
        fprintf(stderr, "caller: status %d\n", rc);
        LedraProcessTerm();
        return 1;
    }
    printf("form %s number %s\n", def.FormID, number);
    LedraProcessTerm();
    return 0;
}
