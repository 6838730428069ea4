/* formhost SAMPLE.QVB: a layout program in plain C, without Qt of its own.
 * It includes only cchost.h and links only libcchost.so.  First it loads the
 * form control without an exchange file beside it (the load is refused with
 * a message box), then it puts the sample there as a workflow client would,
 * creates the form control, shows the end dialog (closed by the user: TQRC
 * -1), and finishes through the end dialog's first button, pressed by a
 * dialog hook.  One line of output per step. */
#include <stdio.h>
#include <string.h>

#include "cchost.h"

static void answerFirstButton(CCHWND dlg, const char *name, void *user) {
    (void)name;
    (void)user;
    CcDlgClickButton(dlg, 1002);
}

static int copyFile(const char *from, const char *to) {
    char buf[4096];
    size_t n;
    int ok = 1;
    FILE *in = fopen(from, "rb"), *out = in ? fopen(to, "wb") : NULL;
    if (!out) {
        if (in) fclose(in);
        return 0;
    }
    while ((n = fread(buf, 1, sizeof buf, in)) > 0) ok = ok && fwrite(buf, 1, n, out) == n;
    fclose(in);
    return fclose(out) == 0 && ok;
}

/* TQRC after assigning value to the property named name. */
static int assign(HCTL form, const char *name, intptr_t value) {
    intptr_t rc = 0;
    CcSetProperty(form, CcFindProperty(form, name), 0, value);
    CcGetProperty(form, CcFindProperty(form, "TQRC"), 0, &rc);
    return (int)(int16_t)rc;
}

int main(int argc, char **argv) {
    char exchange[4096];
    char text[256];
    CCHINST lib;
    CCHWND window;
    HCTL form;
    int32_t n;

    if (argc != 2) {
        fprintf(stderr, "usage: formhost SAMPLE.QVB\n");
        return 2;
    }
    /* The exchange file lies beside the program, named after it. */
    n = CcGetModuleFileName(GetHostInstance(), exchange, (int32_t)sizeof exchange - 4);
    if (n <= 0) return 1;
    strcat(exchange, ".QVB");
    remove(exchange);

    CcSetHostMode(2);
    lib = CcLoadControlLibrary("libzelcform.so", 1);
    printf("without exchange file: %s\n", lib ? "loaded" : "refused");
    fflush(stdout);
    if (lib) return 1;

    if (!copyFile(argv[1], exchange)) {
        fprintf(stderr, "formhost: cannot write %s\n", exchange);
        return 1;
    }
    lib = CcLoadControlLibrary("libzelcform.so", 1);
    if (!lib) {
        printf("load failed: %s\n", CcLoadError());
        return 1;
    }
    window = CcCreateForm(0);
    form = CcCreateControl("TQFORM", window, 0, 0, 32, 32);
    if (!form) {
        CcCreateError(text, (int32_t)sizeof text);
        printf("create failed: %s\n", text);
        return 1;
    }
    CcGetPropertyText(form, CcFindProperty(form, "ITEM"), 0, text, (int32_t)sizeof text);
    printf("ITEM: %s\n", text);
    printf("end dialog closed: TQRC %d\n", assign(form, "TQFinished", 6));
    fflush(stdout);
    CcSetDialogHook(answerFirstButton, NULL);
    printf("end dialog, first button: TQRC %d\n", assign(form, "TQFinished", 6));
    CcSetDialogHook(NULL, NULL);
    CcDestroyWindow(window);
    CcFreeControlLibrary(lib);
    printf("done\n");
    return 0;
}
