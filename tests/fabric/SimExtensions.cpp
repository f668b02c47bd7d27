#include "SimExtensions.h"

#include <cstdio>
#include <cstdlib>

namespace fabricsim {

std::vector<ServiceFactory>& serviceFactories() {
    static std::vector<ServiceFactory> factories;
    return factories;
}

std::map<std::string, ControlCommand>& controlCommands() {
    static std::map<std::string, ControlCommand> commands;
    return commands;
}

std::map<uint32_t, ProcedureHandler>& procedureHandlers() {
    static std::map<uint32_t, ProcedureHandler> handlers;
    return handlers;
}

std::map<int32_t, ProcedureHandler>& mgmtCodeHandlers() {
    static std::map<int32_t, ProcedureHandler> handlers;
    return handlers;
}

namespace {

template <class Key>
void registerOnce(std::map<Key, ProcedureHandler>& handlers, Key key, ProcedureHandler h, const char* what) {
    if (!handlers.emplace(key, std::move(h)).second) {
        std::fprintf(stderr, "fabricsim: %s %u (0x%x) is answered by two files\n", what, static_cast<unsigned>(key),
                     static_cast<unsigned>(key));
        std::abort();
    }
}

}  // namespace

ProcedureRegistration::ProcedureRegistration(uint32_t proc, ProcedureHandler h) {
    registerOnce(procedureHandlers(), proc, std::move(h), "procedure");
}

MgmtCodeRegistration::MgmtCodeRegistration(std::initializer_list<int32_t> codes, const ProcedureHandler& h) {
    for (int32_t c : codes) registerOnce(mgmtCodeHandlers(), c, h, "management-server code");
}

std::vector<ScenarioHook>& scenarioHooks() {
    static std::vector<ScenarioHook> hooks;
    return hooks;
}

std::map<std::string, ScenarioKeywordCheck>& scenarioKeywords() {
    static std::map<std::string, ScenarioKeywordCheck> keywords;
    return keywords;
}

}  // namespace fabricsim
