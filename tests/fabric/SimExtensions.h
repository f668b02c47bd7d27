// Extension points of the simulator, so that further behaviour can live in
// files of its own without changes to the core:
//   - services that run beside the RPC program for the simulator's lifetime
//     (the HTTP server on port 80 of every switch address, the event and
//     heartbeat pusher, the asynchronous-response sender ...);
//   - control commands (e.g. "event <switch> ...").
// Register them from a static object in the file that implements them:
//
//   static fabricsim::ServiceRegistration httpReg([] { return std::make_unique<SimHttpServer>(); });
//   static fabricsim::CommandRegistration eventCmd("event", &eventCommand);
//
// A service finds the switch a connection was made to the way RpcServer does:
// getsockname() of the accepted socket, then Sim::findLocked(address) under
// Sim::mu. What the library registered with a switch (event receivers,
// asynchronous-response receiver) is kept in its SwitchState.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fabricsim {

class Sim;
struct CallCtx;
struct SwitchState;

class SimService {
public:
    virtual ~SimService() = default;
    virtual const char* name() const = 0;
    virtual bool start(Sim& sim, std::string& error) = 0;  // false stops the simulator's start
    virtual void stop() = 0;
};

// The answer to a control command: the first line "ok ..." or "err ...",
// then the payload lines (sent after an "ok* <n>" header).
using ControlReply = std::vector<std::string>;
// words: the command line split at blanks (words[0] is the command);
// owner: the control connection (0: a scenario given at start);
// readLine: reads a further line from the same connection.
using ControlCommand = std::function<ControlReply(Sim& sim, const std::vector<std::string>& words, int owner,
                                                  const std::function<bool(std::string&)>& readLine)>;
using ServiceFactory = std::function<std::unique_ptr<SimService>()>;

std::vector<ServiceFactory>& serviceFactories();
std::map<std::string, ControlCommand>& controlCommands();

struct ServiceRegistration {
    explicit ServiceRegistration(ServiceFactory f) { serviceFactories().push_back(std::move(f)); }
};

// Called after the set of loaded switches changed (a scenario loaded or
// unloaded), before the control command answers: services that follow the
// switches (listeners on their addresses) are ready once the load is answered.
using ScenarioHook = std::function<void(Sim& sim)>;
std::vector<ScenarioHook>& scenarioHooks();

struct ScenarioHookRegistration {
    explicit ScenarioHookRegistration(ScenarioHook h) { scenarioHooks().push_back(std::move(h)); }
};

// Called under Sim::mu when an RPC connection to a switch has closed (its
// number is CallCtx::connId of the calls it carried), so that what a switch
// ties to a connection ends with it.
using ConnectionClosedHook = std::function<void(Sim& sim, SwitchState& st, int connId)>;
std::vector<ConnectionClosedHook>& connectionClosedHooks();

struct ConnectionClosedRegistration {
    explicit ConnectionClosedRegistration(ConnectionClosedHook h) { connectionClosedHooks().push_back(std::move(h)); }
};

// Answers of whole procedures (by number) that live in files of their own.
// A handler runs under Sim::mu like the built-in ones (Procedures.h): 'arg'
// is the decoded argument, 'res' the result made encodable with its defaults.
// One answer per procedure (and per management-server or pass-through
// command code below): a second registration of the same one stops the
// program at its start with a message naming it.
using ProcedureHandler = std::function<void(CallCtx& ctx, const void* arg, void* res)>;
std::map<uint32_t, ProcedureHandler>& procedureHandlers();

struct ProcedureRegistration {
    ProcedureRegistration(uint32_t proc, ProcedureHandler h);
};

struct CommandRegistration {
    CommandRegistration(const std::string& name, ControlCommand c) { controlCommands()[name] = std::move(c); }
};

// A scenario keyword of a switch section that a file of its own reads: the
// parser checks each such line with the check (false and a message refuse
// the scenario) and keeps its words, in order, in Switch::extraLines, where
// the file's procedures find them (and may change them, under Sim::mu).
using ScenarioKeywordCheck = std::function<bool(const std::vector<std::string>& words, std::string& error)>;
std::map<std::string, ScenarioKeywordCheck>& scenarioKeywords();

struct ScenarioKeywordRegistration {
    ScenarioKeywordRegistration(const std::string& keyword, ScenarioKeywordCheck c) {
        scenarioKeywords()[keyword] = std::move(c);
    }
};

// Further answers of procedures that have a built-in one, of
// management-server commands (procedure 40) and of pass-through commands
// (procedure 41), so that a file of its own can teach the switches more.
// They run under Sim::mu like procedure handlers.
//   - A procedure filter runs before the built-in answer of its procedure;
//     true: it has answered (the built-in answer is skipped).
//   - A management-server handler runs for its command code after the
//     statuses set with ms-status: ms_req_arg* request, ms_result* result
//     (status 0, empty message, the answer made encodable on the arm of the
//     request's code).
//   - A pass-through handler gets the procedure's ms2_req_arg*, the decoded
//     fc_ng2_req_arg* and the fc_ng2_res_arg* to fill (its code already set),
//     and may set the status the switch answers (0: the answer is sent).
using ProcedureFilter = std::function<bool(CallCtx& ctx, const void* arg, void* res)>;
using MgmtCommandHandler = std::function<void(CallCtx& ctx, const void* request, void* result)>;
using PassThroughHandler =
    std::function<void(CallCtx& ctx, const void* call, const void* request, void* answer, int32_t& status)>;

std::map<uint32_t, std::vector<ProcedureFilter>>& procedureFilters();
std::map<int32_t, MgmtCommandHandler>& mgmtCommandHandlers();
std::map<int32_t, PassThroughHandler>& passThroughHandlers();

struct ProcedureFilterRegistration {
    ProcedureFilterRegistration(uint32_t proc, ProcedureFilter f) { procedureFilters()[proc].push_back(std::move(f)); }
};
struct MgmtCommandRegistration {
    MgmtCommandRegistration(std::initializer_list<int32_t> codes, MgmtCommandHandler h);
};
struct PassThroughRegistration {
    PassThroughRegistration(std::initializer_list<int32_t> codes, PassThroughHandler h);
};

// Rewrites of the journal's text of a decoded argument, so that secrets a
// request carries are not kept: run right after the argument has been
// printed, with the journal line so far.
using ArgJournalFilter = std::function<void(const void* arg, std::string& text)>;
std::map<uint32_t, std::vector<ArgJournalFilter>>& argJournalFilters();

struct ArgJournalFilterRegistration {
    ArgJournalFilterRegistration(uint32_t proc, ArgJournalFilter f) { argJournalFilters()[proc].push_back(std::move(f)); }
};

// Lines an extension adds to the answer of "show <address>" for the switch
// (after the core's lines), under Sim::mu.
using ShowLines = std::function<void(const std::shared_ptr<SwitchState>& st, std::vector<std::string>& body)>;
std::vector<ShowLines>& showLines();

struct ShowRegistration {
    explicit ShowRegistration(ShowLines f) { showLines().push_back(std::move(f)); }
};

// State an extension keeps per switch, tied to the switch's state object so
// that a scenario loaded later at the same address starts afresh. Under
// Sim::mu.
template <class T>
T& perSwitch(const std::shared_ptr<SwitchState>& st) {
    struct Entry {
        std::weak_ptr<SwitchState> owner;
        T value;
    };
    static std::map<const SwitchState*, Entry> states;
    for (auto it = states.begin(); it != states.end();) it = it->second.owner.expired() ? states.erase(it) : std::next(it);
    Entry& e = states[st.get()];
    if (e.owner.lock() != st) {
        e.value = T();
        e.owner = st;
    }
    return e.value;
}

}  // namespace fabricsim
