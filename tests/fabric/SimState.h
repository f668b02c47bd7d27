// Helpers of the answers that live in files of their own: state kept per
// switch (dropped with the switch when its scenario is unloaded), the lookup
// of switches and ports by WWN, and scenario attributes read as numbers.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "remapi.h"
#include "Procedures.h"
#include "SimExtensions.h"

namespace fabricsim {

// State of type T per switch (perSwitch of SimExtensions.h), made by 'init'
// on a switch's first use; also of the other switches of a call's fabric.
// Under Sim::mu like everything the procedures touch.
template <class T>
class PerSwitch {
public:
    using Init = std::function<void(CallCtx&, Switch&, T&)>;
    explicit PerSwitch(Init init = nullptr) : init_(std::move(init)) {}
    // The state of the switch serving the call, or of another of its fabric.
    T& of(CallCtx& ctx) { return of(ctx, ctx.sw()); }
    T& of(CallCtx& ctx, Switch& sw) {
        std::shared_ptr<SwitchState> st = &sw == ctx.st->sw.get() ? ctx.st : ctx.sim.findLocked(sw.address);
        Slot& slot = perSwitch<Slot>(st ? st : ctx.st);
        if (!slot.made) {
            slot.made = true;
            if (init_) init_(ctx, sw, slot.value);
        }
        return slot.value;
    }
    // The state of the switch's fabric, kept under its first switch.
    T& ofFabric(CallCtx& ctx) {
        const auto& list = ctx.fabric().switches;
        return of(ctx, list.empty() ? ctx.sw() : *list.front());
    }

private:
    struct Slot {
        bool made = false;
        T value;
    };
    Init init_;
};

inline long long propNumber(const std::string& text, long long dflt) {
    if (text.empty()) return dflt;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    return end != nullptr && *end == '\0' ? v : dflt;
}

inline long long switchNumber(CallCtx& ctx, const std::string& key, long long dflt) {
    return propNumber(ctx.sw().prop(key), dflt);
}

inline std::string propText(const Props& p, const std::string& key, const std::string& dflt = "") {
    auto it = p.find(key);
    return it == p.end() ? dflt : it->second;
}

inline Wwn wwnOf(const void* bytes) {
    Wwn w;
    std::memcpy(w.b, bytes, 8);
    return w;
}

// The switch of the fabric with that WWN; null when none.
inline std::shared_ptr<Switch> fabricSwitch(CallCtx& ctx, const void* wwn) {
    Wwn w = wwnOf(wwn);
    for (const auto& s : ctx.fabric().switches)
        if (s->wwn == w) return s;
    return nullptr;
}

// The switch and port of the fabric whose port WWN that is.
inline bool fabricPort(CallCtx& ctx, const void* wwn, std::shared_ptr<Switch>& sw, Port*& port) {
    Wwn w = wwnOf(wwn);
    for (const auto& s : ctx.fabric().switches)
        for (auto& p : s->ports)
            if (p.wwn == w) {
                sw = s;
                port = &p;
                return true;
            }
    return false;
}

// A refusal: status and message, no answer arm.
inline void refuse(CallCtx& ctx, void* res, int32_t status, const std::string& message) {
    auto* r = static_cast<ms_result*>(res);
    r->status = status;
    r->msg = ctx.text(message);
}

// Zeroed storage for n elements that lives until the reply is sent.
template <class T>
T* keepArray(CallCtx& ctx, size_t n) {
    return static_cast<T*>(ctx.alloc(sizeof(T) * (n > 0 ? n : 1)));
}

inline void putText(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace fabricsim
