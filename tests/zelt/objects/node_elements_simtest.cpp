// Node, N-port and device records end to end: sessions opened through the
// exported call against the simulated fabric, records built through the
// session's object query and the exported one, freed with orvFreeObject.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "support/fabricsim_client.h"
#include "support/oid_text.h"
#include "switchcalls/SwitchCallUtil.h"
#include "tests/zelt/objects/attached_fabric.h"
#include "tests/zelt/session/session_support.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/NodeElements.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/PortStatsElements.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

// Switches in load order (OLDER is no proxy: its fabric's proxy is NEWEST).
enum { NEWEST, OLDER, MIDDLE };

// "0004" and the like + the WWN's 16 digits of a WWN written with colons.
std::string oidText(char const* type, std::string const& wwn) {
    // Dropping the colons turns "20:00:00:e0:8b:30:00:01" into "200000e08b300001", so type "0004"
    // gives "0004200000e08b300001". The type goes in front unchanged, so its leading zeros must be
    // written by the caller.
    std::string digits;
    for (char c : wwn)
        if (c != ':') digits += c;
    return type + digits;
}

using orvtest::oidOf;
using orvtest::text;

// Opens one session per test through openOk and builds records with record<T>, which the fixture
// keeps and frees. Tests that call GetSingleObject or the session's query themselves bypass that
// list and must free what they get.
class NodeElementsSim : public sesstest::SessionSim {
protected:
    // The function-local static keeps the text alive after the return; c_str() of a temporary
    // would dangle.
    char const* scenario() const override {
        static std::string const text = objtest::attachedFabricScenario();
        return text.c_str();
    }
    void SetUp() override {
        // The pause is set through a free function, so it outlives this fixture. It is shortened
        // before the base opens anything, and TearDown puts 1000 back for the tests that follow.
        objmodel::setBusyPauseMs(20);
        SessionSim::SetUp();
    }
    void TearDown() override {
        // Teardown runs from the inside out: the records first, then the session reference, and
        // the base fixture's own teardown last.
        for (ObjTypeGeneric* r : records) orvFreeObject(r);
        session.reset();
        SessionSim::TearDown();
        objmodel::setBusyPauseMs(1000);
    }
    // Returns void because the ASSERT macros leave the enclosing function with a plain return. The
    // fabric id in f is asked for only because the call hands out both ids.
    void openOk(int proxy) {
        OID_t s{}, f{};
        int rc = OrvAPI_EstablishFabricSessionEx(addr(proxy).c_str(), "admin", "password", &s, &f);
        ASSERT_EQ(0, rc);
        session = SessionMgr::GetSessionMgr()->AcquireSession(s.sessionId);
        ASSERT_TRUE(session);
    }
    uint32_t sid() { return static_cast<uint32_t>(session->GetSessionID()); }
    // The lookup gets a local, non-const copy, so the caller's text stays untouched. An object the
    // session does not know comes back as null.
    sdd* object(std::string const& t) {
        std::string key = t;
        return session->FindObject(key);
    }
    // The record through the session's object query (freed at the end).
    template <class T>
    T* record(std::string const& t, int expected = 0) {
        // A record is kept for freeing whenever one arrives, even when the code is not the
        // expected one, so callers must not free it. The cast is unchecked: T has to match the
        // type digits at the front of the oid text.
        ObjTypeGeneric* r = nullptr;
        int rc = session->GetSingleObjectInSession(oidOf(t, sid()), &r);
        EXPECT_EQ(expected, rc) << t;
        if (r != nullptr) records.push_back(r);
        return reinterpret_cast<T*>(r);
    }
    // Keeps the journal's order, so back() is the last matching entry. The journal also holds what
    // opening the session caused; a test that counts calls clears it first.
    std::vector<fsim::JournalEntry> msCalls(int sw, long long code) {
        std::vector<fsim::JournalEntry> out;
        for (auto const& e : sim.journalOf(addr(sw), 40))
            if (e.num("arg.code") == code) out.push_back(e);
        return out;
    }
    // A list ends at the first entry whose text is empty. A null list also gives an empty vector,
    // so a test that has to tell the two apart checks the pointer itself.
    static std::vector<std::string> texts(OID_t const* list) {
        std::vector<std::string> out;
        for (; list != nullptr && list->oid[0] != '\0'; ++list) out.push_back(text(*list));
        return out;
    }

    SessionRef session;
    std::vector<ObjTypeGeneric*> records;
};

}  // namespace

// Follows one host from its node to both N-ports and its device. Each record must name the others
// by oid, and the session's objects must hold the matching parent links.
TEST_F(NodeElementsSim, NodeWithTwoPortsAtTheHighestLevel) {
    openOk(NEWEST);
    std::string node = oidText("0004", "20:00:00:e0:8b:30:00:01");
    std::string nport1 = oidText("001a", "21:00:00:e0:8b:30:00:01");
    std::string nport2 = oidText("001a", "21:00:00:e0:8b:30:00:02");
    std::string device = oidText("0005", "20:00:00:e0:8b:30:00:01");
    // Pins the level before reading the record, because the fields depend on it: this node marks
    // version 7, while the Node_2_2 bound in a later test marks 0.
    ASSERT_NE(nullptr, dynamic_cast<Node_3_0*>(object(node)->getVerObj()));

    auto* n = record<ObjTypeNode>(node);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(4, n->objType);
    EXPECT_EQ(node, text(n->oid));
    EXPECT_EQ(sid(), n->oid.sessionId);
    EXPECT_EQ(0x20, n->WWN[0]);
    EXPECT_EQ(0x01, n->WWN[7]);
    EXPECT_EQ(1u, n->Attached);
    EXPECT_EQ(7u, n->VersionMark);
    EXPECT_EQ("hostone", text(n->NodeSymbolicName));
    // The length leaves out the closing NUL: "hostone" counts 7.
    EXPECT_EQ(7u, n->NodeSymbolicName.length);
    EXPECT_EQ((std::vector<std::string>{nport1, nport2}), texts(n->Ports));
    // Looks at the second entry to show that the session id is put on later list entries too, not
    // just on the first.
    EXPECT_EQ(sid(), n->Ports[1].sessionId);
    EXPECT_EQ(device, text(n->Device));
    EXPECT_EQ(sid(), n->Device.sessionId);
    ASSERT_NE(nullptr, n->HBA);
    std::vector<std::string> adapters = texts(n->HBA);
    ASSERT_EQ(1u, adapters.size());
    EXPECT_EQ("0007", adapters[0].substr(0, 4));
    // These links are on the session's objects, not in the record: the port points up to its node,
    // and the device points back to it.
    EXPECT_TRUE(object(nport2)->setExists("setParent", node));
    EXPECT_TRUE(object(device)->setExists("setNode", node));

    auto* p = record<ObjTypeNPort>(nport1);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(26, p->objType);
    EXPECT_EQ(nport1, text(p->oid));
    EXPECT_EQ(node, text(p->Owner));
    EXPECT_EQ(0x010001u, p->PortId);
    // 324 is what nportTypeOf gives for name-server code 1; code 2 would give 325.
    EXPECT_EQ(324, p->PortType);
    EXPECT_EQ("portone", text(p->PortSymbolicName));
    EXPECT_EQ(8, p->ClassOfService);
    EXPECT_EQ(7u, p->VersionMark);
    EXPECT_EQ(343, p->PortDeviceType);
    EXPECT_EQ((std::vector<std::string>{oidText("0001", "20:00:00:05:1e:30:01:00")}), texts(p->AttchPort));
    EXPECT_EQ(sid(), p->AttchPort[0].sessionId);
    // The error object has the N-port's own WWN under type "0013", so its oid can be worked out
    // without a lookup.
    std::string errors = oidText("0013", "21:00:00:e0:8b:30:00:01");
    EXPECT_EQ(errors, text(p->PortErrors));
    ASSERT_NE(nullptr, object(errors));
    EXPECT_TRUE(object(errors)->setExists("setParent", nport1));
    EXPECT_NE(nullptr, dynamic_cast<PortErrors_2_3*>(object(errors)->getVerObj()));
    // The first N-port names the same adapter as the node's one-entry HBA list. The second N-port,
    // further down, leaves this field empty.
    EXPECT_EQ(adapters[0], text(p->HBA));
    EXPECT_EQ(sid(), p->HBA.sessionId);
    // One RNID record and no RLIR entries: that list is its one empty entry.
    ASSERT_NE(nullptr, p->ELSNodeRNID);
    ASSERT_NE(nullptr, p->ELSRLIR);
    EXPECT_EQ(1u, texts(p->ELSNodeRNID).size());
    EXPECT_EQ('\0', p->ELSRLIR[0].oid[0]);

    // The second port is on the other switch port.
    auto* p2 = record<ObjTypeNPort>(nport2);
    ASSERT_NE(nullptr, p2);
    EXPECT_EQ('\0', p2->HBA.oid[0]);
    EXPECT_EQ('\0', p2->ELSNodeRNID[0].oid[0]);
    EXPECT_EQ((std::vector<std::string>{oidText("0001", "20:01:00:05:1e:30:01:00")}), texts(p2->AttchPort));
    EXPECT_EQ(node, text(p2->Owner));

    // The device of the node: the 256-byte inquiry form of its first N-port.
    auto* d = record<ObjTypeDevice>(device);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(5, d->objType);
    EXPECT_EQ(1585, d->DeviceType);
    // The length shows which inquiry was used: 255 here with command 0x60a, against 36 or 0 with
    // 0x609 in the level 12300 test.
    EXPECT_EQ(255u, d->SCSIInquiryString.length);
    // The device type follows from this first byte: 0x08 gives 1585, while a byte of 0x00 would
    // give 1584.
    EXPECT_EQ(0x08, static_cast<unsigned char>(d->SCSIInquiryString.text[0]));
    EXPECT_EQ(node, text(d->Node));
    // The journal was not cleared, so only the last matching request is looked at. It carries the
    // port id of the node's first N-port, 0x010001, the same value as p->PortId above.
    auto asked = msCalls(NEWEST, 0x60a);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(0x010001, asked.back().num("arg.device_index"));

    auto* disk = record<ObjTypeDevice>(oidText("0005", "20:00:00:e0:8b:30:00:03"));
    ASSERT_NE(nullptr, disk);
    EXPECT_EQ(1584, disk->DeviceType);
}

// The exported query gives the same records; a device whose node has no
// N-port left has none to ask.
TEST_F(NodeElementsSim, ExportedQueryAndADeviceWithoutPorts) {
    openOk(NEWEST);
    std::string device = oidText("0005", "20:00:00:e0:8b:30:00:03");
    OID_t id = oidOf(device, sid());
    ObjTypeGeneric* r = nullptr;
    // This record bypasses record<T>, so the test frees it itself a few lines down.
    ASSERT_EQ(0, GetSingleObject(&id, &r));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1584, reinterpret_cast<ObjTypeDevice*>(r)->DeviceType);
    EXPECT_EQ(0, orvFreeObject(r));

    // The device is reached through its node's ports. With the set emptied the device object still
    // exists but has no port id to ask with, which gives -23.
    object(oidText("0004", "20:00:00:e0:8b:30:00:03"))->clearSet("setPorts");
    // The pointer still holds the record just freed. It must be null again for the check after the
    // failing call to mean anything.
    r = nullptr;
    EXPECT_EQ(-23, GetSingleObject(&id, &r));
    EXPECT_EQ(nullptr, r);
    // An oid the session has no object for gives -21, unlike the -23 of a known device that cannot
    // be asked.
    OID_t missing = oidOf(oidText("0004", "20:00:00:e0:8b:30:00:ff"), sid());
    EXPECT_EQ(-21, GetSingleObject(&missing, &r));
}

// At this level the device type of an N-port depends on its port type: 324 gives 343 without a
// request, while 325 has the switch asked whether the loop marks the port.
TEST_F(NodeElementsSim, PortDeviceTypeAtLevel22600) {
    openOk(MIDDLE);
    std::string nport = oidText("001a", "21:00:00:e0:8b:31:00:01");
    ASSERT_NE(nullptr, object(nport));
    // A cast to NPort_2_0 also succeeds for classes derived from it, so the failing cast to
    // NPort_3_0 is needed to pin the level from above.
    ASSERT_NE(nullptr, dynamic_cast<NPort_2_0*>(object(nport)->getVerObj()));
    ASSERT_EQ(nullptr, dynamic_cast<NPort_3_0*>(object(nport)->getVerObj()));
    unsigned short portType = 0;
    // Reads the type that discovery stored on the object. The record built below relies on it
    // being 324.
    ASSERT_TRUE(object(nport)->get("PortType", &portType));
    ASSERT_EQ(324, portType);

    // "PortType" 324: the switch is not asked about a loop.
    sim.clearJournal(addr(MIDDLE));
    auto* p = record<ObjTypeNPort>(nport);
    ASSERT_NE(nullptr, p);
    // Version mark 3 lies between the 7 of the NPort_3_0 record and the 0 of the level 12300 one.
    // This level also leaves the PortErrors oid empty.
    EXPECT_EQ(3u, p->VersionMark);
    EXPECT_EQ(343, p->PortDeviceType);
    EXPECT_EQ('\0', p->PortErrors.oid[0]);
    EXPECT_TRUE(msCalls(MIDDLE, 0x60e).empty());

    // NL_Ports: the loop's bitmap marks 0xe8, not 0xe4.
    struct {
        char const* wwn;
        // 344 when the loop bitmap marks the port, 343 when it does not.
        uint16_t deviceType;
        // The request carries the whole port id. Its low byte is the AL_PA looked up in the
        // bitmap: 0x0100e8 gives 0xe8.
        uint32_t portId;
    } loops[] = {{"21:00:00:e0:8b:31:00:02", 344, 0x0100e8}, {"21:00:00:e0:8b:31:00:03", 343, 0x0100e4}};
    for (auto const& c : loops) {
        // Cleared on each pass, so the count of one request below belongs to this port alone.
        sim.clearJournal(addr(MIDDLE));
        auto* l = record<ObjTypeNPort>(oidText("001a", c.wwn));
        ASSERT_NE(nullptr, l) << c.wwn;
        EXPECT_EQ(325, l->PortType);
        EXPECT_EQ(c.deviceType, l->PortDeviceType) << c.wwn;
        auto asked = msCalls(MIDDLE, 0x60e);
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ(c.portId, static_cast<uint32_t>(asked[0].num("arg.gflport.value")));
    }

    // The loop query failing leaves 343 and the build succeeds.
    ASSERT_EQ("ok", sim.command("ms-status " + addr(MIDDLE) + " 0x60e -1").substr(0, 2));
    // The same port gave 344 in the loop above, so 343 here comes from the failed request and not
    // from the bitmap or an earlier result.
    auto* f = record<ObjTypeNPort>(oidText("001a", "21:00:00:e0:8b:31:00:02"));
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(343, f->PortDeviceType);

    auto* node = record<ObjTypeNode>(oidText("0004", "20:00:00:e0:8b:31:00:01"));
    ASSERT_NE(nullptr, node);
    // The node marks 0 although the N-port of the same level marks 3, so the marks differ by
    // record type as well as by level.
    EXPECT_EQ(0u, node->VersionMark);
    auto* d = record<ObjTypeDevice>(oidText("0005", "20:00:00:e0:8b:31:00:01"));
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(1585, d->DeviceType);
    EXPECT_EQ(255u, d->SCSIInquiryString.length);
}

// Devices bound to Device_2_3 are asked with 0x609. The three cases cover a known type byte, an
// unlisted one and an empty answer.
TEST_F(NodeElementsSim, DevicesAtLevel12300) {
    openOk(NEWEST);
    // Drops the requests made while opening, so exactly three are expected for the three records.
    sim.clearJournal(addr(NEWEST));
    struct {
        char const* node;
        uint16_t deviceType;
        uint32_t length;
        // With no inquiry data this byte is 0x00 and the type is 1, although deviceTypeOf(0x00)
        // gives 1584. The empty answer must therefore be told apart from a real zero byte.
        unsigned char first;
    } cases[] = {{"20:00:00:e0:8b:32:00:01", 1585, 36, 0x08},
                 {"20:00:00:e0:8b:32:00:02", 1, 36, 0x03},
                 {"20:00:00:e0:8b:32:00:03", 1, 0, 0x00}};  // no inquiry data
    for (auto const& c : cases) {
        std::string device = oidText("0005", c.node);
        ASSERT_NE(nullptr, object(device)) << c.node;
        ASSERT_NE(nullptr, dynamic_cast<Device_2_3*>(object(device)->getVerObj())) << c.node;
        // Device_2_0 is the higher class here, so the failing cast shows that the device was left
        // at Device_2_3.
        ASSERT_EQ(nullptr, dynamic_cast<Device_2_0*>(object(device)->getVerObj())) << c.node;
        auto* d = record<ObjTypeDevice>(device);
        ASSERT_NE(nullptr, d) << c.node;
        EXPECT_EQ(c.deviceType, d->DeviceType) << c.node;
        EXPECT_EQ(c.length, d->SCSIInquiryString.length) << c.node;
        EXPECT_EQ(c.first, static_cast<unsigned char>(d->SCSIInquiryString.text[0])) << c.node;
    }
    // The requests arrive at the switch the session was opened through, one per record; the last
    // has the port id of the third case, 0x020003.
    auto asked = msCalls(NEWEST, 0x609);
    ASSERT_EQ(3u, asked.size());
    EXPECT_EQ(0x020003, asked.back().num("arg.device_index"));

    // Name-server type 7 counts as unknown; 12300 records mark no groups.
    auto* p = record<ObjTypeNPort>(oidText("001a", "21:00:00:e0:8b:32:00:02"));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(320, p->PortType);
    EXPECT_EQ(0u, p->VersionMark);
    EXPECT_EQ(0, p->PortDeviceType);
    auto* n = record<ObjTypeNode>(oidText("0004", "20:00:00:e0:8b:32:00:01"));
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(0u, n->VersionMark);
    EXPECT_EQ(oidText("0005", "20:00:00:e0:8b:32:00:01"), text(n->Device));
    EXPECT_EQ(0u, n->NodeSymbolicName.length);
}

// A node the name server knows under a new port: the record links it, and
// the new N-port gets the level object of the node's level.
TEST_F(NodeElementsSim, NodeBuildLinksNewPortsOfTheNameServer) {
    openOk(NEWEST);
    // The name server changes only after the session is open, so discovery cannot have seen the
    // new port. The null lookup below confirms that before the node's record is built.
    ASSERT_EQ("ok", sim.command("modify " + addr(NEWEST) +
                                " device 1 21:00:00:e0:8b:30:00:09 20:00:00:e0:8b:30:00:03 type=1 fcid=0x010109")
                        .substr(0, 2));
    std::string node = oidText("0004", "20:00:00:e0:8b:30:00:03");
    std::string added = oidText("001a", "21:00:00:e0:8b:30:00:09");
    EXPECT_EQ(nullptr, object(added));
    auto* n = record<ObjTypeNode>(node);
    ASSERT_NE(nullptr, n);
    // The port already linked comes first and the new one after it.
    EXPECT_EQ((std::vector<std::string>{oidText("001a", "21:00:00:e0:8b:30:00:03"), added}), texts(n->Ports));
    ASSERT_NE(nullptr, object(added));
    EXPECT_TRUE(object(added)->setExists("setParent", node));
    EXPECT_NE(nullptr, dynamic_cast<NPort_3_0*>(object(added)->getVerObj()));
}

// The whole-fabric query through the exported call: N-ports, nodes and
// devices each once, all freed.
TEST_F(NodeElementsSim, WholeFabricQueryHoldsTheAttachedObjects) {
    openOk(NEWEST);
    OID_t fabric = oidOf(session->GetFabricOIDText(), sid());
    ObjTypeGeneric* fabricRecord = nullptr;
    ASSERT_EQ(0, GetSingleObject(&fabric, &fabricRecord));
    orvFreeObject(fabricRecord);
    // Starts with an empty text, which GetSessionOID replaces with the session's own oid.
    OID_t id = oidOf("", sid());
    session->GetSessionOID(&id);
    ObjTypeGeneric** all = nullptr;
    int rc = OrvAPI_GetAllObjectsBySession(&id, &all);
    EXPECT_EQ(0, rc) << "no error record";
    ASSERT_NE(nullptr, all);
    std::map<int, int> byType;
    // A null pointer ends the array. Records and array are separate allocations: each record is
    // freed inside the loop, and the array only afterwards because the loop still reads it.
    for (ObjTypeGeneric** r = all; *r != nullptr; ++r) {
        ++byType[(*r)->objType];
        // Type 0xFF00 is an error record that names the object that failed. ADD_FAILURE lets the
        // loop go on, so every failing object is reported and everything is still freed.
        if ((*r)->objType == 0xFF00) {
            auto const* e = reinterpret_cast<ObjTypeError const*>(*r);
            ADD_FAILURE() << text(e->failedObject) << " " << e->errorCode;
        }
        orvFreeObject(*r);
    }
    orvFreeObject(all);
    // One more N-port than nodes, because the node ending in 30:00:01 has two. A type that did not
    // turn up would read as 0 through operator[].
    EXPECT_EQ(6, byType[26]);
    EXPECT_EQ(5, byType[4]);
    EXPECT_EQ(5, byType[5]);
}

// The lowest node level names no device; a failing name server fails the
// N-port's build and leaves no record.
TEST_F(NodeElementsSim, LowestNodeLevelAndAFailingNameServer) {
    openOk(NEWEST);
    std::string node = oidText("0004", "20:00:00:e0:8b:30:00:03");
    // Discovery gives this node a higher level, so the lowest one is bound by hand before the
    // record is built.
    bindLevelObject(object(node), new Node_2_2(session.get()));
    auto* n = record<ObjTypeNode>(node);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ('\0', n->Device.oid[0]);
    // The session id is set even though the device text is empty, so an empty oid has to be
    // recognised by its text and not by its session id.
    EXPECT_EQ(sid(), n->Device.sessionId);
    EXPECT_EQ(0u, n->VersionMark);
    EXPECT_EQ(1u, texts(n->Ports).size());

    ASSERT_EQ("ok", sim.command("status " + addr(NEWEST) + " 60 -1").substr(0, 2));
    ObjTypeGeneric* r = nullptr;
    // Queried directly because any nonzero code will do, while record<T> compares with one exact
    // code. Since r starts as null, the check below shows that no partial record was handed out.
    int rc = session->GetSingleObjectInSession(oidOf(oidText("001a", "21:00:00:e0:8b:30:00:03"), sid()), &r);
    EXPECT_NE(0, rc);
    EXPECT_EQ(nullptr, r);
    // The node's symbolic name cannot be read either: no record.
    rc = session->GetSingleObjectInSession(oidOf(node, sid()), &r);
    EXPECT_NE(0, rc);
    EXPECT_EQ(nullptr, r);
    ASSERT_EQ("ok", sim.command("clear " + addr(NEWEST)).substr(0, 2));
}

// An entry whose switch port the name server no longer knows (all zeros)
// names the port discovery linked.
TEST_F(NodeElementsSim, AttachedPortFallsBackToTheDiscoveredOne) {
    openOk(NEWEST);
    // The entry is taken out and put back under switch port 9 with the same WWNs, after discovery
    // has already linked the N-port to its real switch port.
    ASSERT_EQ("ok", sim.command("modify " + addr(NEWEST) + " no-device 21:00:00:e0:8b:30:00:03").substr(0, 2));
    ASSERT_EQ("ok", sim.command("modify " + addr(NEWEST) +
                                " device 9 21:00:00:e0:8b:30:00:03 20:00:00:e0:8b:30:00:03 type=1 fcid=0x010102")
                        .substr(0, 2));
    auto* p = record<ObjTypeNPort>(oidText("001a", "21:00:00:e0:8b:30:00:03"));
    ASSERT_NE(nullptr, p);
    // The port found by discovery, 20:01:00:05:1e:30:01:00, is still named although the name
    // server's entry no longer leads to it.
    EXPECT_EQ((std::vector<std::string>{oidText("0001", "20:01:00:05:1e:30:01:00")}), texts(p->AttchPort));
}
