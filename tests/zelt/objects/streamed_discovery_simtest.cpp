// The opening of a session builds its switches while the fabric's discovery
// answer (0x501) is still arriving: through the exported call against the
// simulated fabric, the object model it leaves equals the one a
// resynchronisation (which builds after the whole answer) makes, the calls
// on the switch are those of a build after the answer, and an answer cut off
// midway fails the opening cleanly or, sent again, is built as a whole.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/SanElement.h"
#include "foundation/sdd.h"
#include "rpc/RPCConnectionSettings.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

const int kPorts = 64;
// Answers of this many bytes take several record fragments: every switch
// element carries 64 port names of 32 bytes.
std::string scenario() {
    std::ostringstream s;
    s << "fabric 10:00:00:05:1e:71:00:00\nuser admin password 4\n";
    auto ports = [&](int sw, int n) {
        for (int p = 0; p < n; ++p) {
            char line[64];
            std::snprintf(line, sizeof line, "port %d 20:%02x:00:05:1e:71:%02x:00\n", p, p, sw);
            s << line;
        }
    };
    // The proxy, then a switch whose level only it tells (version word of
    // generation 0), one of generation 1 without ports (listed by a call of
    // its own), one of generation 2, and switches of generation 3.
    s << "switch .1 10:00:00:05:1e:71:00:01 api-version=0x03000041 modules=2\nfirmware v4.1.2\n";
    ports(1, kPorts);
    s << "device 0 21:00:00:e0:8b:71:00:01 20:00:00:e0:8b:71:00:01\n";
    s << "switch .2 10:00:00:05:1e:71:00:02 api-version=0x00000041\nfirmware v4.1.2\n";
    ports(2, kPorts);
    s << "switch .3 10:00:00:05:1e:71:00:03 api-version=0x01000041\nfirmware v3.0.2\n";
    s << "switch .4 10:00:00:05:1e:71:00:04 api-version=0x02000041\nfirmware v4.0.0\n";
    ports(4, 8);
    for (int sw = 5; sw <= 8; ++sw) {
        s << "switch ." << sw << " 10:00:00:05:1e:71:00:0" << sw << " api-version=0x03000041 modules=3\n"
          << "firmware v4.1.2\n";
        ports(sw, kPorts);
    }
    return s.str();
}

class StreamedDiscovery : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override {
        static std::string const text = ::scenario();
        return text.c_str();
    }

    // The session's model: every object its record listing reaches, in the
    // listing's order, with its sets and its level object.
    std::vector<std::string> model() {
        std::vector<ObjTypeGeneric*> records;
        EXPECT_EQ(0, session->GetAllObjects(records));
        std::vector<std::string> out;
        for (ObjTypeGeneric* r : records) {
            std::string key(r->oid.oid, strnlen(r->oid.oid, sizeof r->oid.oid));
            std::string line = std::to_string(r->objType) + " " + key;
            if (sdd* o = session->FindObject(key)) {
                for (char const* set : {"setSwitch", "setParent", "setPortModules", "setPort", "setAttchPort",
                                        "setProxy", "setPorts", "setDevice", "setNode"}) {
                    std::vector<std::string> members;
                    if (!o->setGetAll(set, members)) continue;
                    line += std::string(" ") + set + "=";
                    for (auto const& m : members) line += m + ",";
                }
                if (SanElement* e = o->getVerObj())
                    line += std::string(" level=") + typeid(*e).name() + "/" + std::to_string(e->GetLevel()) + "/" +
                            std::to_string(e->GetSubLevel());
            }
            out.push_back(line);
            orvFreeObject(r);
        }
        return out;
    }
    size_t objectCount() { return session->ObjectCount(); }
    int sync() {
        OrvAPI_FabricSignature* sig = nullptr;
        int rc = OrvAPI_SyncSession(&sessionOid, &sig);
        if (sig != nullptr) orvFreeObject(sig);
        return rc;
    }
    // The proxy's calls from 0x501 on: "proc" or "proc:code" of management-
    // server requests, each with its reply note.
    std::vector<std::string> callsFromDiscovery() {
        std::vector<std::string> out;
        bool from = false;
        for (auto const& e : sim.journal(addr(0))) {
            std::string call = std::to_string(e.proc);
            if (e.proc == 40) {
                char code[16];
                std::snprintf(code, sizeof code, ":0x%llx", e.num("arg.code"));
                call += code;
            }
            from = from || call == "40:0x501";
            if (from) out.push_back(call + " " + e.get("reply"));
        }
        return out;
    }
    size_t sessions() { return SessionMgr::GetSessionMgr()->SessionCount(); }
    // The open session holds the fabric's switches, and a resynchronisation
    // (built after the whole answer) leaves its model as it is.
    void expectTheModelOfAResync() {
        sdd* fabric = session->FindFabricObject();
        ASSERT_NE(nullptr, fabric);
        EXPECT_EQ(8, fabric->setSize("setSwitch"));
        std::vector<std::string> opened = model();
        size_t count = objectCount();
        ASSERT_EQ(0, sync());
        EXPECT_EQ(opened, model());
        EXPECT_EQ(count, objectCount());
    }
};

}  // namespace

TEST_F(StreamedDiscovery, OpeningBuildsTheModelAResyncBuildsWithTheSameCalls) {
    sim.clearJournal(addr(0));
    ASSERT_NO_FATAL_FAILURE(openOk(0));
    // The discovery, then the firmware of the switch of generation 0 (its
    // level) and the port list of the one of generation 1 without ports, in
    // the answer's order, then the name server and the rest of the opening:
    // the calls of a build after the whole answer.
    EXPECT_EQ((std::vector<std::string>{"40:0x501 ok", "4 ok", "40:0x118 ok", "60 ok", "128 ok", "21 ok",
                                        "40:0x101 ok", "165 ok", "160 ok", "161 ok", "151 ok", "40:0x101 ok",
                                        "120 ok"}),
              callsFromDiscovery());

    expectTheModelOfAResync();
}

TEST_F(StreamedDiscovery, CutOffAnswerFailsTheOpeningCleanly) {
    size_t before = sessions();
    // Every discovery answer ends after two switches' worth of bytes.
    ASSERT_EQ("ok", sim.command("fault " + addr(0) + " cut 6000 proc 40 cmd 0x501 times -1").substr(0, 2));
    EXPECT_NE(0, open(0));
    EXPECT_FALSE(session);
    EXPECT_EQ(before, sessions());
    bool cut = false;
    for (auto const& e : msCalls(0, 0x501)) cut = cut || e.get("reply") == "cut";
    EXPECT_TRUE(cut);

    // The switch answering whole again, the opening builds the same model.
    ASSERT_EQ("ok", sim.command("clear " + addr(0)).substr(0, 2));
    ASSERT_NO_FATAL_FAILURE(openOk(0));
    expectTheModelOfAResync();
}

TEST_F(StreamedDiscovery, AnswerSentAgainAfterACutIsBuiltAsAWhole) {
    // The first answer is cut after its first switches were built; the call
    // is sent again on a new connection and its whole answer builds the
    // session as a resynchronisation would, over what the first one built.
    RPCConnectionSettings::setRetryCount(1);
    ASSERT_EQ("ok", sim.command("fault " + addr(0) + " cut 6000 proc 40 cmd 0x501 times 1").substr(0, 2));
    sim.clearJournal(addr(0));
    ASSERT_NO_FATAL_FAILURE(openOk(0));
    std::vector<fsim::JournalEntry> discoveries = msCalls(0, 0x501);
    ASSERT_EQ(2u, discoveries.size());
    EXPECT_EQ("cut", discoveries[0].get("reply"));
    EXPECT_EQ("ok", discoveries[1].get("reply"));
    expectTheModelOfAResync();
}
