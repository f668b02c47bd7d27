// Exported lifecycle, tracing and proxy-entry calls. Each exported function
// traces its entry and exit around the internal function of the same name
// with the prefix Int_, and turns any exception into -2 so that none crosses
// the exported interface.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/LogManager.h"
#include "foundation/Mem_Allocators.h"
#include "foundation/MemoryMgr_Impl_Std.h"
#include "foundation/ShutdownLock.h"
#include "zelt/session/APIStructConvertUtil.h"
#include "foundation/ApiTrace.h"
#include "zelt/session/ExportedCall.h"
#include "zelt/session/FabricProxyEntryList.h"
#include "zelt/session/InitializationMgr.h"

namespace {

char const* const kSource = "orvaneacc/zelt/zelt_impl";

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_TRACE_NOT_ENABLED = -97;
const int ERR_API_NOT_INITIALIZED = -98;
const int ERR_API_INITIALIZED = -99;
const int ERR_ENTRY_PRESENT = -200;
const int ERR_ENTRY_NOT_PRESENT = -201;
const int ERR_LOGGER_ALREADY_STARTED = -210;
const int ERR_TRACE_FAILURE = -212;
const int ERR_API_SHUTTING_DOWN = -216;
const int ERR_API_INITIALIZING = -230;

// The expansion of Vstl_All. Starting and stopping share it, so that what "all" turns on is also
// what it turns off; a category left out here is reached only by its own name.
std::set<VestrelString> allCategories() {
    return {VestrelString(Vstl_Discovery), VestrelString(Vstl_Zoning),   VestrelString(Vstl_ConnectionMgr),
            VestrelString(Vstl_Session),   VestrelString(Vstl_API_State), VestrelString(Vstl_API_XML),
            VestrelString(Vstl_Eventing),  VestrelString(Vstl_Ext_API)};
}

}  // namespace

// ---- internal functions ------------------------------------------------------

int Int_OrvAPI_InitializeOrvaneAPI(OrvAPI_ConfigEntry*) {
    // Answered before the call guard is taken. The guard is then held to the end, and a shutdown
    // in progress (-216) is reported ahead of an initialization in progress (-230).
    if (InitializationMgr::isInitialized()) return ERR_API_INITIALIZED;
    std::unique_ptr<ShutdownLock> guard = InitializationMgr::enterCall(false);
    if (InitializationMgr::isShuttingDown()) return ERR_API_SHUTTING_DOWN;
    if (InitializationMgr::isInitializing()) return ERR_API_INITIALIZING;
    InitializationMgr::initializeAPI(true);
    // Looked at again because initializeAPI reports nothing itself: if the library is still
    // initializing afterwards, the caller gets -230 instead of 0.
    if (InitializationMgr::isInitializing()) return ERR_API_INITIALIZING;
    return 0;
}

int Int_OrvAPI_ShutdownOrvaneAPI() {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    InitializationMgr::shutdownAPI(true);
    return 0;
}

// Replaces the proxy list, from the array if one is given, else from the file named by
// FABRIC_CONFIG_FILE. The entries get an empty user and password, as both sources supply only
// addresses.
int Int_InitializeOrvane(char** hosts) {
    std::unique_ptr<ShutdownLock> guard = InitializationMgr::enterCall(false);
    int rc = InitializationMgr::initializeOnDemand();
    if (rc != 0) return rc;
    FabricProxyEntryList& list = FabricProxyEntryList::getProxyEntryList();
    if (hosts != nullptr) {
        list.clearList();
        // The array ends at a null pointer or at an empty string: {"a", "", "b"} adds only "a". An
        // array with no host still empties the list and returns 0.
        for (char** h = hosts; *h != nullptr && **h != '\0'; ++h)
            list.addProxyEntry(FabricProxyEntry("", "", IPAddress(*h)));
        return 0;
    }
    char const* path = std::getenv("FABRIC_CONFIG_FILE");
    if (path == nullptr) return ERR_INVALID_PARAMETER;
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) return ERR_INVALID_PARAMETER;
    // Cleared only once the file is open, so a missing variable or an unreadable file answers -3
    // and leaves the present entries in place.
    list.clearList();
    char line[200];
    try {
        while (std::fgets(line, sizeof line, file) != nullptr) {
            size_t n = std::strlen(line);
            // fgets keeps the newline, which would otherwise become part of the address. A last
            // line without one is used as it is.
            if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
            list.addProxyEntry(FabricProxyEntry("", "", IPAddress(line)));
        }
    } catch (...) {
        // A FILE pointer has no destructor, so the file is closed by hand before the exception
        // goes on to the exported wrapper. Entries added before the failure stay in the list.
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    return 0;
}

// Nothing is started unless both the category and a non-empty file name are given. A category
// equal to Vstl_All is replaced by the whole set; any other text is passed on as a single
// category.
int Int_OrvAPI_StartTracing(OrvAPI_TraceID* id, char* file) {
    if (id == nullptr || id->pcTraceID == nullptr || file == nullptr || *file == '\0') return ERR_INVALID_PARAMETER;
    bool started = std::strcmp(id->pcTraceID, Vstl_All) == 0
                       ? LogManager::turnOnTracing(allCategories(), VestrelString(file))
                       : LogManager::turnOnTracing(VestrelString(id->pcTraceID), VestrelString(file));
    return started ? 0 : ERR_LOGGER_ALREADY_STARTED;
}

int Int_OrvAPI_StopTracing(OrvAPI_TraceID* id) {
    if (id == nullptr || id->pcTraceID == nullptr) return ERR_INVALID_PARAMETER;
    bool stopped = std::strcmp(id->pcTraceID, Vstl_All) == 0 ? LogManager::turnOffTracing(allCategories())
                                                              : LogManager::turnOffTracing(VestrelString(id->pcTraceID));
    // A false result covers both forms, the single category and the whole set, and is answered
    // with -97.
    return stopped ? 0 : ERR_TRACE_NOT_ENABLED;
}

int Int_OrvAPI_Trace(OrvAPI_TraceID* id, char* message) {
    if (id == nullptr || id->pcTraceID == nullptr || message == nullptr) return ERR_INVALID_PARAMETER;
    // Asked before the two strings are built, so a message for a category that is off costs
    // little. INT_NO_LOGGER is still handled below, since tracing can be turned off between the
    // two calls.
    if (!LogManager::mayTrace(id->pcTraceID)) return ERR_TRACE_NOT_ENABLED;
    switch (LogManager::trace(VestrelString(id->pcTraceID), VestrelString(message))) {
    case LogManager::INT_NO_LOGGER: return ERR_TRACE_NOT_ENABLED;
    case LogManager::INT_LOG_ERROR: return ERR_TRACE_FAILURE;
    default: return 0;
    }
}

// Admission comes before the argument checks, so a refused call gets the guard's code even when
// its arguments are bad. The guard lives until the return and so spans the work on the list.
int Int_OrvAPI_AppendProxyEntry(OrvAPI_ProxyEntry* entry) {
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    // User and password may be empty strings but not null.
    if (entry == nullptr || entry->pcHostName == nullptr || entry->pcPassword == nullptr || entry->pcUser == nullptr)
        return ERR_INVALID_PARAMETER;
    FabricProxyEntry e = FabricProxyEntry::createEntry(entry);
    // The presence test and the insertion are one step of the list.
    return FabricProxyEntryList::getProxyEntryList().addProxyEntry(e) ? 0 : ERR_ENTRY_PRESENT;
}

int Int_OrvAPI_RemoveProxyEntry(OrvAPI_ProxyEntry* entry) {
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    // Unlike the append call, only the host name is required here; a null user or password is let
    // through to createEntry.
    if (entry == nullptr || entry->pcHostName == nullptr) return ERR_INVALID_PARAMETER;
    FabricProxyEntry e = FabricProxyEntry::createEntry(entry);
    return FabricProxyEntryList::getProxyEntryList().removeProxyEntry(e) ? 0 : ERR_ENTRY_NOT_PRESENT;
}

int Int_OrvAPI_ListProxyEntries(OrvAPI_ProxyEntryList** out) {
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    // The conversion below works on this local copy, so it does not touch the shared list while it
    // fills the record.
    std::vector<FabricProxyEntry> entries = FabricProxyEntryList::getProxyEntryList().getProxyEntryVector();
    MemoryMgr_Impl_Std* mem = MemoryMgr_Impl_Std::getMgr();
    auto* record = static_cast<OrvAPI_ProxyEntryList*>(
        mem->allocMem(1, Mem_Alloc_Impl_OrvAPI_ProxyEntryList::instance()));
    if (record == nullptr) return ERR_NO_MEMORY;
    try {
        APIStructConvertUtil::convertStruct(entries, record);  // the password never leaves the library
    } catch (...) {
        // Nothing has reached the caller yet, so the half-filled record must be freed here or it
        // would leak. Any exception of the conversion, whatever its cause, is answered with -2.
        mem->freeMem(record);  // releases whatever the conversion had filled in
        return ERR_NO_MEMORY;
    }
    *out = record;
    return 0;
}

// ---- exported functions ---------------------------------------------------------

extern "C" {

int OrvAPI_InitializeOrvaneAPI(OrvAPI_ConfigEntry* entries) {
    return zelt::exportedCall("OrvAPI_InitializeOrvaneAPI", kSource, [&] {
        return Int_OrvAPI_InitializeOrvaneAPI(entries);
    });
}

int OrvAPI_ShutdownOrvaneAPI(void) {
    return zelt::exportedCall("OrvAPI_ShutdownOrvaneAPI", kSource, [&] { return Int_OrvAPI_ShutdownOrvaneAPI(); });
}

int InitializeOrvane(char** hosts) {
    // An exception rethrown while the configuration file is read ends here as -2, unlike the -3
    // for a file that cannot be opened.
    return zelt::exportedCall("InitializeOrvane", kSource, [&] { return Int_InitializeOrvane(hosts); });
}

int OrvAPI_StartTracing(OrvAPI_TraceID* id, char* file) {
    return zelt::exportedCall("OrvAPI_StartTracing", kSource, [&] { return Int_OrvAPI_StartTracing(id, file); });
}

int OrvAPI_StopTracing(OrvAPI_TraceID* id) {
    return zelt::exportedCall("OrvAPI_StopTracing", kSource, [&] { return Int_OrvAPI_StopTracing(id); });
}

int OrvAPI_Trace(OrvAPI_TraceID* id, char* message) {
    return zelt::exportedCall("OrvAPI_Trace", kSource, [&] { return Int_OrvAPI_Trace(id, message); });
}

int OrvAPI_AppendProxyEntry(OrvAPI_ProxyEntry* entry) {
    return zelt::exportedCall("OrvAPI_AppendProxyEntry", kSource, [&] { return Int_OrvAPI_AppendProxyEntry(entry); });
}

int OrvAPI_RemoveProxyEntry(OrvAPI_ProxyEntry* entry) {
    return zelt::exportedCall("OrvAPI_RemoveProxyEntry", kSource, [&] { return Int_OrvAPI_RemoveProxyEntry(entry); });
}

// The caller's pointer is written only on success; with any other result it keeps its former value
// and must not be used as a list.
int OrvAPI_ListProxyEntries(OrvAPI_ProxyEntryList** list) {
    return zelt::exportedCall("OrvAPI_ListProxyEntries", kSource, [&] { return Int_OrvAPI_ListProxyEntries(list); });
}

}  // extern "C"
