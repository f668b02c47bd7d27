#include "foundation/CallWindow.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct Held {
    CallWindowLock* lock;
    bool gaveUp;  // given up for a call during this hold
    bool out;     // given up now (a hold taken inside the window is not this one)
};

struct Given {
    CallWindowLock* lock;
    int levels;
};

struct ThreadState {
    std::vector<Held> held;    // in the order first taken
    std::vector<Given> given;  // what the outermost borrow gave up
    int allow = 0;
    int pin = 0;
    int depth = 0;
};

thread_local ThreadState t_state;

std::vector<Held>::iterator find(CallWindowLock* lock) {
    return std::find_if(t_state.held.begin(), t_state.held.end(), [lock](Held const& h) { return h.lock == lock; });
}

}  // namespace

namespace callwindow {

void held(CallWindowLock* lock) {
    if (lock == nullptr || find(lock) != t_state.held.end()) return;
    t_state.held.push_back(Held{lock, false, false});
}

bool released(CallWindowLock* lock) {
    auto it = find(lock);
    if (it == t_state.held.end() || it->out) return false;
    bool gaveUp = it->gaveUp;
    t_state.held.erase(it);
    return gaveUp;
}

Allow::Allow() { ++t_state.allow; }
Allow::~Allow() { --t_state.allow; }
Pin::Pin() { ++t_state.pin; }
Pin::~Pin() { --t_state.pin; }
Window::Window() { enterCall(); }
Window::~Window() { leaveCall(); }

void enterCall() {
    ThreadState& s = t_state;
    if (s.depth++ > 0) return;
    if (s.allow <= 0 || s.pin > 0 || s.held.empty()) return;
    // The last taken first: a lock taken later may only be released before
    // the one it followed.
    for (auto it = s.held.rbegin(); it != s.held.rend(); ++it) {
        bool first = !it->gaveUp;
        it->gaveUp = true;
        it->out = true;
        int levels = it->lock->giveUpForCall(first);
        s.given.push_back(Given{it->lock, levels});
    }
}

void leaveCall() {
    ThreadState& s = t_state;
    if (s.depth <= 0 || --s.depth > 0) return;
    std::vector<Given> given;
    given.swap(s.given);
    for (auto it = given.rbegin(); it != given.rend(); ++it) {
        auto h = find(it->lock);
        if (h != s.held.end()) h->out = false;
        if (it->levels > 0) it->lock->takeBackAfterCall(it->levels);
    }
}

int heldCount() { return static_cast<int>(t_state.held.size()); }

bool holdsAny() {
    return std::any_of(t_state.held.begin(), t_state.held.end(), [](Held const& h) { return !h.out; });
}

}  // namespace callwindow
