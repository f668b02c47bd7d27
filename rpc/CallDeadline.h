// The budget an exported call has for a switch that does not answer.
//
// The outermost scope on a thread (the exported call's boundary; a request
// or a wait outside any call opens its own) gives the call one budget for
// each switch it talks to: as long as one request whose every try timed out
// takes, the waits between its retries included ((retries + 1) x call
// time-out + retries x retry wait, 130 s with the defaults). Time the call
// spends on that switch without an answer spends it: tries that got no
// answer (their logins and the reconnections' included), connects and
// port-mapper queries that failed, the waits between retries, and waits for
// a connection that another caller holds while its own tries go unanswered.
// Requests the switch answers spend nothing, so a long healthy call (a large
// fabric's listing, a transfer) is not cut short. A try waits at most what is
// left; once nothing is left the call's further requests to that switch are
// not sent (they fail as timed out), so a silent or late switch costs a call
// at most one budget, whatever requests, reconnections, logins and waits it
// makes. Inner scopes share the outer one's budgets.
//
// Each thread has its own budgets: nothing is shared, nothing is locked.
#ifndef RPC_CALLDEADLINE_H
#define RPC_CALLDEADLINE_H

#include <chrono>
#include <cstdint>

class CallDeadline {
public:
    using Clock = std::chrono::steady_clock;

    // The budget a call starts with for each switch, from the connection
    // settings (RPCConnectionSettings).
    static long long budgetMs();

    // The key of a switch's budget: its address as the proxy entry names it.
    static uint64_t keyOf(char const* address);

    // Opens the thread's budgets unless a scope is open already.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(Scope const&) = delete;
        Scope& operator=(Scope const&) = delete;
    };

    // A new budget for each switch until it ends, whatever the outer scopes
    // spent; theirs are as they were afterwards. For learning whether a
    // transaction's ending call whose reply was lost took on the switch:
    // the answer the call gives depends on it.
    class Fresh {
    public:
        Fresh();
        ~Fresh();
        Fresh(Fresh const&) = delete;
        Fresh& operator=(Fresh const&) = delete;

    private:
        alignas(8) unsigned char saved_[320];  // the thread's budgets as they were
    };

    // For one call made with a time-out of its own (a long zoning call, a
    // security-server request): the switch's budget is at least that long
    // while it runs; what it spends counts against the budget afterwards.
    class AtLeast {
    public:
        AtLeast(uint64_t key, unsigned int ms);
        ~AtLeast();
        AtLeast(AtLeast const&) = delete;
        AtLeast& operator=(AtLeast const&) = delete;

    private:
        uint64_t key_;
        long long saved_;
        long long raised_;
    };

    // Milliseconds left of the switch's budget (0 or less once spent).
    // Without an open scope: a whole budget.
    static long long remainingMs(uint64_t key);
    static bool spent(uint64_t key) { return remainingMs(key) <= 0; }
    // The time-out of one try or wait: ms, or what is left when less.
    static long long capMs(uint64_t key, long long ms);
    // Time spent on the switch without an answer; ignored without a scope.
    static void charge(uint64_t key, Clock::duration spent);
};

#endif
