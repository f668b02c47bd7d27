/*
 * Holds the registries through which other files add services, commands, hooks and handlers to the
 * simulator. Each registry is a function-local static that its accessor returns by reference, so
 * it is built at the first call; registration objects in other files can therefore fill it during
 * static initialisation, whatever order the files are initialised in. The constructors for
 * procedures, management-server codes and pass-through codes go through registerOnce(), which ends
 * the program on a duplicate key.
 */
#include "SimExtensions.h"

#include <cstdio>
#include <cstdlib>

namespace fabricsim {

std::vector<ServiceFactory>& serviceFactories() {
    static std::vector<ServiceFactory> factories;
    return factories;
}

std::vector<ShowLines>& showLines() {
    static std::vector<ShowLines> v;
    return v;
}

// CommandRegistration assigns by name, so a second command of the same name replaces the first
// instead of ending the program.
std::map<std::string, ControlCommand>& controlCommands() {
    static std::map<std::string, ControlCommand> commands;
    return commands;
}

std::vector<ConnectionClosedHook>& connectionClosedHooks() {
    static std::vector<ConnectionClosedHook> hooks;
    return hooks;
}

std::map<uint32_t, ProcedureHandler>& procedureHandlers() {
    static std::map<uint32_t, ProcedureHandler> handlers;
    return handlers;
}

namespace {

template <class Key, class Handler>
void registerOnce(std::map<Key, Handler>& handlers, Key key, Handler h, const char* what) {
    if (!handlers.emplace(key, std::move(h)).second) {
        // The key is printed as unsigned, so a code of -1 shows as 4294967295 (0xffffffff).
        std::fprintf(stderr, "fabricsim: %s %u (0x%x) is answered by two files\n", what, static_cast<unsigned>(key),
                     static_cast<unsigned>(key));
        std::abort();
    }
}

}  // namespace

ProcedureRegistration::ProcedureRegistration(uint32_t proc, ProcedureHandler h) {
    registerOnce(procedureHandlers(), proc, std::move(h), "procedure");
}


std::vector<ScenarioHook>& scenarioHooks() {
    static std::vector<ScenarioHook> hooks;
    return hooks;
}

std::map<std::string, ScenarioKeywordCheck>& scenarioKeywords() {
    static std::map<std::string, ScenarioKeywordCheck> keywords;
    return keywords;
}

std::map<uint32_t, std::vector<ProcedureFilter>>& procedureFilters() {
    static std::map<uint32_t, std::vector<ProcedureFilter>> filters;
    return filters;
}

std::map<uint32_t, std::vector<ArgJournalFilter>>& argJournalFilters() {
    static std::map<uint32_t, std::vector<ArgJournalFilter>> filters;
    return filters;
}

std::map<int32_t, MgmtCommandHandler>& mgmtCommandHandlers() {
    static std::map<int32_t, MgmtCommandHandler> handlers;
    return handlers;
}

std::map<int32_t, PassThroughHandler>& passThroughHandlers() {
    static std::map<int32_t, PassThroughHandler> handlers;
    return handlers;
}

// Each code gets its own copy of the handler, and a code listed twice aborts just like one claimed
// elsewhere.
MgmtCommandRegistration::MgmtCommandRegistration(std::initializer_list<int32_t> codes, MgmtCommandHandler h) {
    for (int32_t c : codes) registerOnce(mgmtCommandHandlers(), c, h, "management-server code");
}

PassThroughRegistration::PassThroughRegistration(std::initializer_list<int32_t> codes, PassThroughHandler h) {
    for (int32_t c : codes) registerOnce(passThroughHandlers(), c, h, "pass-through code");
}

}  // namespace fabricsim
