// The pair sources of a performance-monitor matrix that read the session's
// N-ports, through the exported calls against the simulated fabric: every
// N-port paired once with each later one (source 4), and only the pairs
// that share a zone of the active configuration (source 3), whose members
// name N-ports by port WWN, by node WWN and by domain and port.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/oid_text.h"
#include "tests/zelt/objects/object_model_sim.h"

namespace {

using orvtest::oidOf;
using orvtest::text;

// One switch (domain 1) with four devices, one per port, and a zone
// configuration that is not in effect until a test enables it.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:a7:00
user admin password 4
zone zwwn 21:00:00:e0:8b:a7:00:00 20:00:00:e0:8b:a7:00:01
zone zref 1,3 21:00:00:e0:8b:a7:00:02
zone zgone 7,3 21:00:00:e0:8b:a7:00:00
cfg pairs zwwn zref zgone
switch .1 10:00:00:05:1e:00:a7:01 api-version=0x0300006d
firmware v4.1.2
domain 1
port 0 20:00:00:05:1e:00:a7:01 type=F
port 1 20:01:00:05:1e:00:a7:01 type=F
port 2 20:02:00:05:1e:00:a7:01 type=F
port 3 20:03:00:05:1e:00:a7:01 type=F
device 0 21:00:00:e0:8b:a7:00:00 20:00:00:e0:8b:a7:00:00 type=1 fcid=0x010000
device 1 21:00:00:e0:8b:a7:00:01 20:00:00:e0:8b:a7:00:01 type=1 fcid=0x010100
device 2 21:00:00:e0:8b:a7:00:02 20:00:00:e0:8b:a7:00:02 type=1 fcid=0x010200
device 3 21:00:00:e0:8b:a7:00:03 20:00:00:e0:8b:a7:00:03 type=1 fcid=0x010300
)";

const std::string kFabric = "0009100000051e00a700";

std::string nport(int n) { return "001a210000e08ba700" + std::string("0") + char('0' + n); }

class KvrPairSources : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }
    void SetUp() override {
        ObjectModelSimBase::SetUp();
        ASSERT_NO_FATAL_FAILURE(openOk(0));
        ASSERT_NO_FATAL_FAILURE(findMatrix());
    }
    void TearDown() override {
        for (ObjTypeGeneric* r : records) orvFreeObject(r);
        ObjectModelSimBase::TearDown();
    }
    template <class T>
    T* fetch(OID_t oid) {
        ObjTypeGeneric* r = nullptr;
        EXPECT_EQ(0, GetSingleObject(&oid, &r)) << text(oid);
        if (r != nullptr) records.push_back(r);
        return reinterpret_cast<T*>(r);
    }
    // The fabric's first matrix, as a caller finds it: through the fabric's
    // performance-monitor capabilities.
    void findMatrix() {
        auto* f = fetch<ObjTypeFabric>(oidOf(kFabric, sid()));
        ASSERT_NE(nullptr, f);
        auto* caps = fetch<ObjTypeKVRCapabilities>(f->KVRCapabilities);
        ASSERT_NE(nullptr, caps);
        ASSERT_NE('\0', caps->matrices[0].oid[0]);
        matrix = caps->matrices[0];
    }
    ObjTypeKVRMatrix* matrixWithSource(uintptr_t source) {
        EXPECT_EQ(0, AddObjectAttributes(&matrix, VSTLATTR_KVR_MATRIX_MATRIXOPCODE, reinterpret_cast<void*>(source)));
        return fetch<ObjTypeKVRMatrix>(matrix);
    }
    static std::vector<std::string> texts(OID_t const* list, uint32_t n) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < n; ++i) out.push_back(text(list[i]));
        return out;
    }

    OID_t matrix{};
    std::vector<ObjTypeGeneric*> records;
};

TEST_F(KvrPairSources, TheFabricsNPortsAreListed) {
    OID_t fabric = oidOf(kFabric, sid());
    ObjTypeGeneric** list = nullptr;
    ASSERT_EQ(0, GetObjectsByType(&fabric, 26, &list));
    std::vector<std::string> found;
    for (ObjTypeGeneric** r = list; r != nullptr && *r != nullptr; ++r) {
        found.push_back(text((*r)->oid));
        orvFreeObject(*r);
    }
    orvFreeObject(list);
    EXPECT_EQ((std::vector<std::string>{nport(0), nport(1), nport(2), nport(3)}), found);
}

TEST_F(KvrPairSources, EveryPortIsPairedOnceWithEachLaterOne) {
    std::vector<std::string> const all{nport(0), nport(1), nport(2), nport(3)};
    // Source 4 pairs regardless of zoning; source 3 does the same while no
    // zone configuration is in effect.
    for (uintptr_t source : {4u, 3u}) {
        auto* m = matrixWithSource(source);
        ASSERT_NE(nullptr, m) << source;
        EXPECT_EQ(source, m->matrixOpCode);
        ASSERT_EQ(4u, m->numInitiators) << source;
        ASSERT_EQ(4u, m->numTargets) << source;
        EXPECT_EQ(all, texts(m->initiators, 4)) << source;
        EXPECT_EQ(all, texts(m->targets, 4)) << source;
        EXPECT_EQ(sid(), m->initiators[3].sessionId);
        EXPECT_STREQ("0111001100010000", m->matrixMap) << source;
    }
}

TEST_F(KvrPairSources, OnlyPortsThatShareAnActiveZoneArePaired) {
    ASSERT_TRUE(sim.modify(addr(0), "effective pairs"));
    // zwwn: N-port 0 by its port WWN, N-port 1 by its node's WWN; zref:
    // N-port 3 by domain 1 port 3, N-port 2 by its port WWN; zgone names
    // port 3 of a domain no switch has, so it pairs N-port 0 with nothing.
    auto* m = matrixWithSource(3);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(4u, m->numInitiators);
    EXPECT_STREQ("0100000000010000", m->matrixMap);

    // Source 4 still pairs everything; a configuration no longer in effect
    // pairs everything under source 3 again.
    m = matrixWithSource(4);
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ("0111001100010000", m->matrixMap);
    ASSERT_TRUE(sim.modify(addr(0), "effective -"));
    m = matrixWithSource(3);
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ("0111001100010000", m->matrixMap);
}

TEST_F(KvrPairSources, DeletingAndResettingTheFabricsObjectsChangesNothing) {
    auto* m = matrixWithSource(4);
    ASSERT_NE(nullptr, m);
    sim.clearJournal(addr(0));
    OID_t fabric = oidOf(kFabric, sid());
    EXPECT_EQ(0, DeleteFabricKVRObjects(&fabric));
    EXPECT_EQ(0, ResetFabricKVRObjects(&fabric));
    EXPECT_EQ(0, DeleteFabricKVRObjects(nullptr));
    EXPECT_EQ(0, ResetFabricKVRObjects(nullptr));
    EXPECT_TRUE(sim.journal(addr(0)).empty()) << "the switch is not asked";
    auto* after = fetch<ObjTypeKVRMatrix>(matrix);
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(4u, after->matrixOpCode);
    EXPECT_STREQ(m->matrixMap, after->matrixMap);
}

}  // namespace
