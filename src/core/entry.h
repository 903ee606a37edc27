// The module entry. The Linux build compiles the same function, so tests call what ships.
#pragma once
#include "host/script_host.h"

#ifdef _WIN32
#include <windows.h>
#else
typedef int BOOL;
typedef unsigned long DWORD;
typedef void* LPVOID;
#define TRUE 1
#define WINAPI
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#endif

// NOLINTNEXTLINE(readability-identifier-naming): Windows calls the module entry by this name
extern "C" BOOL WINAPI DllMain(ModuleHandle module, DWORD reason, LPVOID reserved);
