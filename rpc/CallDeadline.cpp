#include "rpc/CallDeadline.h"

#include <algorithm>
#include <cstring>

#include "rpc/RPCConnectionSettings.h"

namespace {

// A call that talks to more switches than this reuses the oldest place: that
// switch starts a new budget if the call comes back to it.
constexpr unsigned kPlaces = 16;

struct Budget {
    uint64_t key;
    long long leftNs;
};

// Plain data, zero-initialised: reached without a guard of its own.
struct ThreadBudgets {
    unsigned depth;
    unsigned used;
    unsigned next;  // the place a new switch takes once all are used
    long long totalNs;
    Budget places[kPlaces];
};

thread_local ThreadBudgets t_budgets;

Budget* find(uint64_t key) {
    ThreadBudgets& b = t_budgets;
    for (unsigned i = 0; i < b.used; ++i)
        if (b.places[i].key == key) return &b.places[i];
    return nullptr;
}

Budget& findOrAdd(uint64_t key) {
    if (Budget* found = find(key)) return *found;
    ThreadBudgets& b = t_budgets;
    unsigned at;
    if (b.used < kPlaces) {
        at = b.used++;
    } else {
        at = b.next;
        b.next = (b.next + 1) % kPlaces;
    }
    b.places[at] = Budget{key, b.totalNs};
    return b.places[at];
}

constexpr long long kNsPerMs = 1000000;

}  // namespace

long long CallDeadline::budgetMs() { return RPCConnectionSettings::callBudgetMs(); }

uint64_t CallDeadline::keyOf(char const* address) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (char const* p = address; p != nullptr && *p != '\0'; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 1099511628211ull;
    }
    return h;
}

CallDeadline::Scope::Scope() {
    ThreadBudgets& b = t_budgets;
    if (b.depth++ != 0) return;
    b.used = 0;
    b.next = 0;
    b.totalNs = budgetMs() * kNsPerMs;
}

CallDeadline::Scope::~Scope() { --t_budgets.depth; }

long long CallDeadline::remainingMs(uint64_t key) {
    ThreadBudgets const& b = t_budgets;
    if (b.depth == 0) return budgetMs();
    Budget const* found = find(key);
    long long const ns = found != nullptr ? found->leftNs : b.totalNs;
    // Whole milliseconds left, rounded up: a part of one is still time.
    return ns <= 0 ? ns / kNsPerMs : (ns + kNsPerMs - 1) / kNsPerMs;
}

long long CallDeadline::capMs(uint64_t key, long long ms) { return std::min(ms, remainingMs(key)); }

void CallDeadline::charge(uint64_t key, Clock::duration spent) {
    if (t_budgets.depth == 0) return;
    findOrAdd(key).leftNs -= std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count();
}

static_assert(sizeof(ThreadBudgets) <= sizeof(CallDeadline::Fresh), "a fresh scope keeps the thread's budgets");

CallDeadline::Fresh::Fresh() {
    std::memcpy(saved_, &t_budgets, sizeof(ThreadBudgets));
    ThreadBudgets& b = t_budgets;
    ++b.depth;
    b.used = 0;
    b.next = 0;
    b.totalNs = budgetMs() * kNsPerMs;
}

CallDeadline::Fresh::~Fresh() { std::memcpy(&t_budgets, saved_, sizeof(ThreadBudgets)); }

CallDeadline::AtLeast::AtLeast(uint64_t key, unsigned int ms) : key_(key), saved_(0), raised_(0) {
    if (t_budgets.depth == 0) return;
    Budget& b = findOrAdd(key);
    saved_ = b.leftNs;
    raised_ = std::max(saved_, static_cast<long long>(ms) * kNsPerMs);
    b.leftNs = raised_;
}

CallDeadline::AtLeast::~AtLeast() {
    if (t_budgets.depth == 0) return;
    Budget& b = findOrAdd(key_);
    b.leftNs = saved_ - (raised_ - b.leftNs);
}
