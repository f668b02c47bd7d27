// Base of the zoning access tests against the simulated fabric: the zoning
// scenario loaded, a session handle on its proxy switch (made as the session
// openers make it), short RPC time-outs without retries, and helpers that
// copy the access layer's result vectors into plain values and free them
// with the layer's own delete operations.
#ifndef TESTS_ZONING_ZONING_SIM_H
#define TESTS_ZONING_ZONING_SIM_H

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/scenario_test.h"
#include "support/sim_session.h"
#include "switchcalls/ConxUtil.h"
#include "zoning/ZIRE_ZoningAccess_2_3_Impl.h"
#include "zoning/ZIRE_ZoningAccess_4_1_Impl.h"
#include "zoning/ZIRE_main.h"
#include "zoning/ZoningSettings.h"
#include "zelt/session/InitializationMgr.h"

namespace zoningtest {

using T = EnumZoningObjectType;
using M = EnumMemberType;
using Strings = std::vector<std::string>;

// A member as (name, type bits).
using Member = std::pair<std::string, uint32_t>;
using MemberList = std::vector<Member>;

// A zoning object record as plain values.
struct Object {
    std::string name;
    T type;
    bool active;
    bool hasMembers;
    MemberList members;
};

// The code of the ZIRE_ZoningException f throws; 0 when it throws none.
inline int codeOf(std::function<void()> const& f) {
    try {
        f();
    } catch (ZIRE_ZoningException const& e) {
        return e.getErrorCode();
    }
    return 0;
}

// Copies and frees (null: an empty list and 'present' false).
inline Strings take(ZIRE_NameVector* v, bool* present = nullptr) {
    if (present != nullptr) *present = v != nullptr;
    Strings out;
    if (v == nullptr) return out;
    for (char const* n : *v) out.push_back(n);
    ZIRE_ZoningAccess_Ifc::ZoningObjectNameVectorDelete(&v);
    return out;
}

inline MemberList copyMembers(ZIRE_MemberVector const& v) {
    MemberList out;
    for (ZIRE_ZoningMemberObject const* m : v)
        out.emplace_back(m->getZoningMemberName(), static_cast<uint32_t>(m->getZoningMemberType()));
    return out;
}

inline MemberList take(ZIRE_MemberVector* v) {
    MemberList out;
    if (v == nullptr) return out;
    out = copyMembers(*v);
    ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(&v);
    return out;
}

inline std::vector<Object> take(ZIRE_ObjectVector* v) {
    std::vector<Object> out;
    if (v == nullptr) return out;
    for (ZIRE_ZoningObject const* o : *v) {
        Object x{o->getZoningObjectName(),
                 o->getZoningObjectType(),
                 o->getIfActive(),
                 o->getZoningObjectMembers() != nullptr,
                 {}};
        if (x.hasMembers) x.members = copyMembers(*o->getZoningObjectMembers());
        out.push_back(x);
    }
    ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(&v);
    return out;
}

inline Strings namesOf(std::vector<Object> const& objects) {
    Strings out;
    for (auto const& o : objects) out.push_back(o.name);
    return out;
}

// A member vector owned by the test.
class MemberArg {
public:
    MemberArg(std::initializer_list<std::string> names) {
        for (auto const& n : names) v_.push_back(new ZIRE_ZoningMemberObject(n.c_str(), M::Undefined));
    }
    ~MemberArg() {
        for (auto* m : v_) delete m;
    }
    ZIRE_MemberVector const* get() const { return &v_; }

private:
    ZIRE_MemberVector v_;
};

class ZoningSim : public orvtest::ScenarioTest {
protected:
    // The call time-out of the test's connections; the delayed answers of
    // the time-out tests come later than this.
    static constexpr unsigned int kCallTimeoutMs = 2000;

    // The fabric the test runs on.
    virtual char const* scenarioFile() const { return "zoning.scn"; }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadScenario(scenarioFile()));
        RPCConnectionSettings::setCallTimeoutMs(kCallTimeoutMs);
        RPCConnectionSettings::setRetryCount(0);
        // Already running (an earlier test of this program left it so): -99.
        int const answer = InitializationMgr::isInitialized() ? -99 : 0;
        ASSERT_EQ(answer, OrvAPI_InitializeOrvaneAPI(nullptr));
        handle = orvtest::openPlainHandle(proxy());
        ASSERT_NE(nullptr, handle);
        sim.clearJournal(proxy());
    }
    void TearDown() override {
        access.reset();
        ConxUtil::destroyConxDescriptor(handle);
        OrvAPI_ShutdownOrvaneAPI();
        RPCConnectionSettings::resetDefaults();
        ZoningSettings::resetDefaults();
    }

    std::string proxy() const { return addr(0); }

    // The access object of the level, kept in 'access'.
    void open(EnumProxyVersion level) {
        access.reset(ZIRE_ZoningSessionStart::getZoningAccess(level, handle));
        ASSERT_NE(nullptr, access);
    }
    template <class Level>
    Level* as() const {
        return dynamic_cast<Level*>(access.get());
    }
    ZIRE_ZoningAccess_2_3_Impl* v23() const { return dynamic_cast<ZIRE_ZoningAccess_2_3_Impl*>(access.get()); }
    Fabric_Connection_Impl_RPC* conn() const {
        return dynamic_cast<Fabric_Connection_Impl_RPC*>(access->getConnectionObj());
    }
    // The client's present call time-out, in milliseconds.
    long timeoutMs() const {
        timeval t{};
        conn()->getRpcTimeout(&t);
        return t.tv_sec * 1000L + t.tv_usec / 1000L;
    }

    MemberList members(char const* name, T type, bool active, bool typing = false) {
        return take(access->GetZoningObjectMembers(name, type, active, typing, false));
    }

    // The requests of one procedure the proxy received since SetUp.
    std::vector<fsim::JournalEntry> calls(uint32_t proc) { return sim.journalOf(proxy(), proc); }
    std::vector<uint32_t> procedures() {
        std::vector<uint32_t> out;
        for (auto const& e : sim.journal(proxy())) out.push_back(e.proc);
        return out;
    }

    _CONX_DESCRIPTOR* handle = nullptr;
    std::unique_ptr<ZIRE_ZoningAccess_Ifc> access;
};

}  // namespace zoningtest

#endif
