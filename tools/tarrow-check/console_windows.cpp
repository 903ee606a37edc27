// The console seam on Windows: a program started from Explorer is the only process on its console;
// one started from a command window shares it with cmd.exe or PowerShell.
#include <windows.h>

#include "check.h"

bool tarrowcheck::aloneOnConsole() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}
