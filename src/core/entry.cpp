#include "entry.h"

#include "roster.h"

extern "C" BOOL WINAPI DllMain(ModuleHandle module, DWORD reason, LPVOID /*reserved: never read*/) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // The host decides when each one first runs; all six are registered whatever the flags.
        scriptRegister(module, objectTracker);
        scriptRegisterAdditionalThread(module, corpseTracker);
        scriptRegisterAdditionalThread(module, weaponTracker);
        scriptRegisterAdditionalThread(module, vehicleTracker);
        scriptRegisterAdditionalThread(module, horseTracker);
        scriptRegisterAdditionalThread(module, governorThread);
        break;
    case DLL_PROCESS_DETACH:
        scriptUnregister(module); // withdraws every script of the module at once
        break;
    default:
        break;
    }
    return TRUE; // never refuse to load on our own account
}
