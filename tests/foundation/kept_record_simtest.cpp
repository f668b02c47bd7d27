// What a record a caller keeps of a long listing holds: a zone listing of a
// large zone database through the exported calls, all of its records
// released but one, and the heap that one still holds beside its own size.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/RPCConnectionSettings.h"
#include "support/scenario_test.h"
#include "zelt/session/InitializationMgr.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count (its header is not installed with the compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The bytes the process's allocator has handed out and not taken back.
size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

constexpr int kZones = 2000;

// One switch at the 4.1 zoning level whose zone database holds kZones zones
// of a WWN and a domain-and-port member each, all in the zone set in effect.
std::string scenario() {
    std::string text =
        "fabric 10:00:00:05:1e:7a:00:00\nuser admin password 4\n"
        "switch .1 10:00:00:05:1e:7a:00:01\ndomain 1\nfirmware v6.1.0\n";
    char line[96];
    for (int i = 0; i < kZones; ++i) {
        std::snprintf(line, sizeof line, "zone zone%05d 10:00:00:00:c9:00:%02x:%02x 1,%d\n", i, (i >> 8) & 0xff,
                      i & 0xff, i % 64);
        text += line;
    }
    text += "cfg cfg_all";
    for (int i = 0; i < kZones; ++i) {
        std::snprintf(line, sizeof line, " zone%05d", i);
        text += line;
    }
    return text + "\neffective cfg_all\n";
}

class KeptRecords : public orvtest::ScenarioTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadText(scenario());
        ASSERT_TRUE(fab.ok()) << sim.error();
        RPCConnectionSettings::setCallTimeoutMs(10000);
        RPCConnectionSettings::setRetryCount(0);
        ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
        ASSERT_EQ(0, OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &session_, &fabric_));
    }
    void TearDown() override {
        if (InitializationMgr::isInitialized()) {
            CloseFabricSession(&session_);
            OrvAPI_ShutdownOrvaneAPI();
        }
        RPCConnectionSettings::resetDefaults();
    }
    // The zones, listed through the exported call.
    std::vector<ObjTypeZone*> zones() {
        ObjTypeGeneric** list = nullptr;
        EXPECT_EQ(0, GetObjectsByType(&fabric_, 10, &list));
        std::vector<ObjTypeZone*> out;
        for (size_t i = 0; list != nullptr && list[i] != nullptr; ++i)
            out.push_back(reinterpret_cast<ObjTypeZone*>(list[i]));
        if (list != nullptr) orvFreeObject(list);
        return out;
    }
    static void release(std::vector<ObjTypeZone*> const& records, ObjTypeZone* kept = nullptr) {
        for (ObjTypeZone* r : records) {
            if (r == kept) continue;
            EXPECT_EQ(0, orvFreeObject(r));
        }
    }

    OID_t session_{};
    OID_t fabric_{};
};

}  // namespace

TEST_F(KeptRecords, AKeptRecordHoldsASmallMultipleOfItself) {
    // The first listing makes the session's zone objects, which it keeps.
    release(zones());
    std::vector<ObjTypeZone*> listed = zones();
    ASSERT_EQ(static_cast<size_t>(kZones), listed.size());
    ObjTypeZone* kept = listed[listed.size() / 2];
    release(listed, kept);

    // The record's own bytes: its fixed part, its member array up to its
    // empty entry, and its name, all in one block.
    ASSERT_NE(nullptr, kept->ZoneName);
    EXPECT_STREQ("zone01000", kept->ZoneName);
    size_t entries = 0;
    while (kept->Member[entries].oid[0] != '\0') ++entries;
    EXPECT_EQ(2u, entries);
    size_t const own = sizeof(ObjTypeZone) + (entries + 1) * sizeof(OID_t) + std::strlen(kept->ZoneName) + 1;

    // What it holds is what its release gives back.
    size_t const with = heapInUse();
    EXPECT_EQ(0, orvFreeObject(kept));
    size_t const held = with - heapInUse();
    EXPECT_GE(held, own);
    EXPECT_LE(held, 5 * own) << "a kept record of " << own << " bytes holds " << held;
}
