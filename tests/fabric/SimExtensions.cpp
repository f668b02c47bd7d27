#include "SimExtensions.h"

namespace fabricsim {

std::vector<ServiceFactory>& serviceFactories() {
    static std::vector<ServiceFactory> factories;
    return factories;
}

std::map<std::string, ControlCommand>& controlCommands() {
    static std::map<std::string, ControlCommand> commands;
    return commands;
}

std::vector<ScenarioHook>& scenarioHooks() {
    static std::vector<ScenarioHook> hooks;
    return hooks;
}

std::map<uint32_t, ProcedureHandler>& procedureHandlers() {
    static std::map<uint32_t, ProcedureHandler> handlers;
    return handlers;
}

std::map<std::string, ScenarioKeywordCheck>& scenarioKeywords() {
    static std::map<std::string, ScenarioKeywordCheck> keywords;
    return keywords;
}

std::map<uint32_t, std::vector<ProcedureFilter>>& procedureFilters() {
    static std::map<uint32_t, std::vector<ProcedureFilter>> filters;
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

}  // namespace fabricsim
