// KelmTarrow-check.exe and tarrow-check: see helpText in program.cpp.
#include <stdio.h>

#include "check.h"

int main(int argc, char** argv) {
    int status = tarrowcheck::runCheck(tarrowcheck::programArguments(argc, argv), stdout, stderr);
    // Started from Explorer, the window would close before anyone could read it.
    if (tarrowcheck::aloneOnConsole()) {
        tarrowcheck::writeText(stdout, "\nPress Enter to close this window.\n");
        int c;
        while ((c = getchar()) != EOF && c != '\n') {
        }
    }
    return status;
}
