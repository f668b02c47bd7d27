// The switch procedures: what a simulated switch answers to each call.
//
// Every procedure of the program is answered: the result record is first
// made encodable with its defaults (texts empty, counts 0), then the
// procedure's handler, when it has one, fills it from the switch model, and
// finally a status override set through the control channel replaces the
// result's status. Handlers run under Sim::mu and may change the model.
// Texts a handler puts into the result must stay valid until the reply is
// sent: keep them in the call context (CallCtx::text).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Sim.h"
#include "remapi_walk_support.h"

namespace fabricsim {

struct CallCtx {
    Sim& sim;
    std::shared_ptr<SwitchState> st;
    int connId = 0;
    uint32_t proc = 0;
    // Credentials of the call.
    bool unixCred = false;
    uint32_t uid = 0;
    std::string machine;
    // Notes the handler adds to the journal line ("login=ok user=...").
    std::string notes;
    // How long the reply waits before it is sent (outside the simulator's
    // lock): a handler's way to answer late.
    int replyDelayMs = 0;
    // Storage for texts referenced by the result until it is sent.
    std::deque<std::string> texts;

    CallCtx(Sim& s, std::shared_ptr<SwitchState> state) : sim(s), st(std::move(state)) {}
    char* text(const std::string& s) {
        texts.push_back(s);
        return const_cast<char*>(texts.back().c_str());
    }
    // Zeroed storage that lives as long as the texts (arrays in results).
    void* alloc(size_t bytes) {
        size_t n = bytes / sizeof(std::max_align_t) + 1;
        blocks.emplace_back(new std::max_align_t[n]);
        std::memset(blocks.back().get(), 0, n * sizeof(std::max_align_t));
        return blocks.back().get();
    }
    std::deque<std::unique_ptr<std::max_align_t[]>> blocks;
    // Set by a handler that sends its result with an encoder of its own (a
    // reply a switch has damaged); null: the procedure's own.
    xdrproc_t replyEncoder = nullptr;
    // Run after the reply has been sent, outside the simulator's lock (what
    // a switch does on its own once it has answered, e.g. send an event).
    std::vector<std::function<void()>> afterReply;
    Switch& sw() { return *st->sw; }
    Fabric& fabric() { return *st->fabric; }
};

// The outcome of the credentials check.
enum class AuthCheck {
    NotNeeded,  // a login procedure
    Granted,    // carries a signature the switch granted, with its level
    Missing,    // not AUTH_UNIX credentials
    Rejected,   // AUTH_UNIX, but not what a login of this switch granted
};

// Checks the call's credentials against the logins the switch granted:
// every procedure but the two logins needs AUTH_UNIX credentials whose
// machine name is "<host>;<switch WWN>;<login number>" for a number this
// switch handed out, and whose user id is the access level granted with it.
AuthCheck checkCredentials(CallCtx& ctx);

// Fills 'res' (already zeroed and made encodable) for the call; 'arg' is
// the decoded argument (null for void). Under Sim::mu.
void answer(CallCtx& ctx, const orvx::ProcInfo& p, const void* arg, void* res);

// The zoning procedures (10 to 38) over the fabric's zone database.
void answerZoning(CallCtx& ctx, const orvx::ProcInfo& p, const void* arg, void* res);

// The active zone database text of the call's switch as procedure 27 sends
// it ("" when no configuration is effective).
std::string activeZoneDbText(CallCtx& ctx);

// The defined zone database the call sees: the pending copy of the fabric's
// zoning transaction when the call's login opened it, else the committed one.
ZoneDb& zoneDbOf(CallCtx& ctx);

// The name server (procedure 60) over the devices of the switch's fabric.
void answerNameServer(CallCtx& ctx, const void* arg, void* res);

// Applies a status override to a result: the result's status field, or for
// the login (procedure 1) the access level.
void applyOverride(const orvx::ProcInfo& p, void* res, int32_t value);

// True when the call's switch is its fabric's primary configuration server:
// the fabric's first switch, unless the switch says "set primary-fcs 0|1".
bool isPrimaryFcs(CallCtx& ctx);

// Base64 decoding (standard alphabet; characters outside it are skipped,
// the first '=' ends the text).
std::string base64Decode(const std::string& text);

}  // namespace fabricsim
