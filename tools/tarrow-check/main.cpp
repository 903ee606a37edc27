// KelmTarrow-check.exe and tarrow-check: see printHelp in program.cpp.
#include <stdio.h>

#include "check.h"

int main(int argc, char** argv) {
    int status = tarrowcheck::runCheck(argc, argv, stdout, stderr);
    // Started from Explorer, the window would close before anyone could read it.
    if (tarrowcheck::aloneOnConsole()) {
        fputs("\nPress Enter to close this window.\n", stdout);
        fflush(stdout);
        int c;
        while ((c = getchar()) != EOF && c != '\n') {
        }
    }
    return status;
}
