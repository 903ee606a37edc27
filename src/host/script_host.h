// Our declarations of the eleven functions that ScriptHookRDR2.dll exports.
// The DLL exports them under MSVC-decorated C++ names; script_host.def maps each of these
// C names onto its decorated name, so the import table names exactly what the host exports.
// x64 Windows has a single calling convention, so a C declaration with the same parameter
// types is call-compatible with the host's C++ function.
#pragma once
#include <stdint.h>

#if defined(_WIN32) && !defined(TARROW_HOST_EXPORTS)
#define TARROW_HOST_API __declspec(dllimport)
#else
#define TARROW_HOST_API
#endif

// HINSTANCE, the plugin's module handle: windows.h's own struct name, so that the two are one type.
typedef struct HINSTANCE__* ModuleHandle; // NOLINT(bugprone-reserved-identifier): windows.h's name
typedef void (*ScriptFunction)();

extern "C" {
TARROW_HOST_API void scriptRegister(ModuleHandle module, ScriptFunction function);
TARROW_HOST_API void scriptRegisterAdditionalThread(ModuleHandle module, ScriptFunction function);
TARROW_HOST_API void scriptUnregister(ModuleHandle module);
TARROW_HOST_API void scriptWait(uint32_t milliseconds); // DWORD on Windows
TARROW_HOST_API void nativeInit(uint64_t hash);
TARROW_HOST_API void nativePush64(uint64_t value);
TARROW_HOST_API uint64_t* nativeCall();
TARROW_HOST_API int worldGetAllObjects(int* handles, int capacity);
TARROW_HOST_API int worldGetAllPeds(int* handles, int capacity);
TARROW_HOST_API int worldGetAllPickups(int* handles, int capacity);
TARROW_HOST_API int worldGetAllVehicles(int* handles, int capacity);
}
