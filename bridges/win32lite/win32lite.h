// A small stand-in for the few Windows loader, version and process-heap calls
// the logon bridge makes, so that the bridge builds and runs on this platform.
// "security.dll" and "secur32.dll" are mapped to a shared object named by the
// setting ORV_SSPI_PROVIDER (a path); without it no security library loads.
// Tests steer the version answer and heap failures through win32lite::.
#ifndef ORV_WIN32LITE_H
#define ORV_WIN32LITE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef int BOOL;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef void* HANDLE;
typedef void* HMODULE;
typedef void (*FARPROC)();
typedef char CHAR;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define HEAP_ZERO_MEMORY 0x00000008
#define VER_PLATFORM_WIN32_NT 2

// The version record of the ANSI kind: five 32-bit words and a 128-character
// service-pack text (148 bytes).
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};

BOOL GetVersionExA(OSVERSIONINFOA* info);
HMODULE LoadLibraryA(const char* name);
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
HANDLE GetProcessHeap();
void* HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, void* block);
int lstrlenA(const char* text);

namespace win32lite {

// The answer of GetVersionExA (default: platform 2, version 5.1); 'ok' false
// makes the query fail.
void setVersion(DWORD platform, DWORD major, DWORD minor, bool ok = true);
// HeapAlloc fails from the n-th call on (counting from 1); 0 never fails.
void setHeapFailure(int nthCall);
// Library names asked of LoadLibraryA, in order, and libraries still loaded.
std::vector<std::string> loadedNames();
int modulesOpen();
// Heap blocks not yet freed.
int heapBlocksOpen();
// Forgets the names asked and restores the defaults above.
void reset();

}  // namespace win32lite

#endif
