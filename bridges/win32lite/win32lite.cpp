/*
 * Maps a handful of Windows calls onto dlopen, dlsym and malloc, and keeps settings and counts
 * that the win32lite functions steer and read. One mutex guards this shared state; the heap and
 * loader calls update the counts as they go, and the version query answers from the stored values.
 * A module handle is the dlopen handle itself, so it goes unchanged from LoadLibraryA to
 * GetProcAddress and FreeLibrary.
 */
#include "bridges/win32lite/win32lite.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex lock;
DWORD platformId = VER_PLATFORM_WIN32_NT, majorVersion = 5, minorVersion = 1;
bool versionOk = true;
int heapFailAt = 0, heapCalls = 0, heapOpen = 0, modulesLoaded = 0;
std::vector<std::string> names;

// The system's security libraries; everything else is unknown here.
bool isSecurityLibrary(const char* name) {
    return strcasecmp(name, "security.dll") == 0 || strcasecmp(name, "secur32.dll") == 0;
}

}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    std::lock_guard<std::mutex> g(lock);
    // The caller fills in the size field before the call; a record left zeroed is refused and
    // stays untouched.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) || !versionOk) return FALSE;
    info->dwMajorVersion = majorVersion;
    info->dwMinorVersion = minorVersion;
    info->dwBuildNumber = 0;
    info->dwPlatformId = platformId;
    info->szCSDVersion[0] = '\0';
    return TRUE;
}

HMODULE LoadLibraryA(const char* name) {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> g(lock);
    // Recorded before any check, so names that are refused or fail to load are listed too.
    names.push_back(name);
    if (!isSecurityLibrary(name)) return nullptr;
    const char* path = std::getenv("ORV_SSPI_PROVIDER");
    if (!path || !*path) return nullptr;
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    // Each successful load counts, even of a library already open, and needs its own FreeLibrary.
    if (handle) ++modulesLoaded;
    return handle;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    void* symbol = dlsym(module, name);
    FARPROC entry = nullptr;
    static_assert(sizeof(entry) == sizeof(symbol), "entry points are plain pointers");
    // Copies the bits, since C++ does not promise a cast from an object pointer to a function
    // pointer; an unknown name gives null.
    std::memcpy(&entry, &symbol, sizeof(entry));
    return entry;
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) return FALSE;
    std::lock_guard<std::mutex> g(lock);
    if (dlclose(module) != 0) return FALSE;
    --modulesLoaded;
    return TRUE;
}

HANDLE GetProcessHeap() {
    // Only the address matters, as a non-null handle; the blocks come from malloc and calloc.
    static int heap;
    return &heap;
}

void* HeapAlloc(HANDLE heap, DWORD flags, size_t bytes) {
    if (!heap) return nullptr;
    {
        std::lock_guard<std::mutex> g(lock);
        ++heapCalls;
        // With heapFailAt 3, calls 1 and 2 go on to allocate, and call 3 and later ones return
        // null.
        if (heapFailAt > 0 && heapCalls >= heapFailAt) return nullptr;
    }
    // Zero bytes are raised to one, because malloc(0) may return null, which a caller would take
    // for a failure.
    void* block = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (block) {
        std::lock_guard<std::mutex> g(lock);
        ++heapOpen;
    }
    return block;
}

BOOL HeapFree(HANDLE heap, DWORD, void* block) {
    if (!heap || !block) return FALSE;
    std::free(block);
    std::lock_guard<std::mutex> g(lock);
    --heapOpen;
    return TRUE;
}

int lstrlenA(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

namespace win32lite {

void setVersion(DWORD platform, DWORD major, DWORD minor, bool ok) {
    std::lock_guard<std::mutex> g(lock);
    platformId = platform;
    majorVersion = major;
    minorVersion = minor;
    versionOk = ok;
}

void setHeapFailure(int nthCall) {
    std::lock_guard<std::mutex> g(lock);
    heapFailAt = nthCall;
    // Counting restarts here, so the n-th call is counted from this setting.
    heapCalls = 0;
}

std::vector<std::string> loadedNames() {
    std::lock_guard<std::mutex> g(lock);
    return names;
}

int modulesOpen() {
    std::lock_guard<std::mutex> g(lock);
    return modulesLoaded;
}

int heapBlocksOpen() {
    std::lock_guard<std::mutex> g(lock);
    return heapOpen;
}

void reset() {
    std::lock_guard<std::mutex> g(lock);
    platformId = VER_PLATFORM_WIN32_NT;
    majorVersion = 5;
    minorVersion = 1;
    versionOk = true;
    heapFailAt = 0;
    heapCalls = 0;
    // The counts of open modules and heap blocks are kept, since those resources stay open across
    // a reset.
    names.clear();
}

}  // namespace win32lite
