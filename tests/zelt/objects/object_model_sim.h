// Shared fixture of the object-model tests against the simulated fabric: a
// session opened through the exported call on one of the scenario's
// switches, kept while the test runs, with readers of its objects, their
// level objects and the management-server calls the switches received.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "support/fabricsim_client.h"
#include "tests/zelt/session/session_support.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace objtest {

class ObjectModelSimBase : public sesstest::SessionSim {
protected:
    void SetUp() override {
        objmodel::setBusyPauseMs(20);
        SessionSim::SetUp();
    }
    void TearDown() override {
        session.reset();
        SessionSim::TearDown();
        objmodel::setBusyPauseMs(1000);
    }

    // Opens a session through the switch: the code, with the session kept.
    int open(int proxy) {
        OID_t s{}, f{};
        int rc = OrvAPI_EstablishFabricSessionEx(addr(proxy).c_str(), "admin", "password", &s, &f);
        sessionOid = s;
        if (rc == 0) session = SessionMgr::GetSessionMgr()->AcquireSession(s.sessionId);
        return rc;
    }
    void openOk(int proxy) {
        int rc = open(proxy);
        ASSERT_EQ(0, rc);
        ASSERT_TRUE(session);
    }
    uint32_t sid() { return static_cast<uint32_t>(session->GetSessionID()); }
    sdd* object(std::string t) { return session->FindObject(t); }
    SanElement* level(std::string const& t) {
        sdd* o = object(t);
        return o == nullptr ? nullptr : o->getVerObj();
    }
    // The management-server requests of one command code the switch received.
    std::vector<fsim::JournalEntry> msCalls(int sw, long long code) {
        std::vector<fsim::JournalEntry> out;
        for (auto const& e : sim.journalOf(addr(sw), 40))
            if (e.num("arg.code") == code) out.push_back(e);
        return out;
    }

    SessionRef session;
    OID_t sessionOid{};  // as the opening handed it out
};

}  // namespace objtest
