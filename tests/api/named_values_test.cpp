// The named values of the public header against the tables the library
// fills records, events and identifiers with: a caller comparing a field
// with a header name compares with what the library writes there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <orvane/orvapi.h>

#include "teqlite/KtNaming.h"
#include "zelt/admin/KtManager.h"
#include "zelt/events/EventManager.h"
#include "zelt/objects/DiagEventManager.h"
#include "zelt/objects/PortElements.h"
#include "zelt/objects/Switch.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

// The switch's own codes are small integers and the header's names are the values a caller sees.
// Code 4 has no header name in this test, so its expected answer stands as the plain number 563.
TEST(NamedValues, SwitchStatesAsTheSwitchReportsThem) {
    EXPECT_EQ(ORV_SWITCH_STATE_UNKNOWN, switchlevel::stateCode(1));
    EXPECT_EQ(ORV_SWITCH_STATE_ONLINE, switchlevel::stateCode(2));
    EXPECT_EQ(ORV_SWITCH_STATE_OFFLINE, switchlevel::stateCode(3));
    EXPECT_EQ(563, switchlevel::stateCode(4));
}

// Two separate numberings lead to the same header names, so a code means nothing without its
// table: 1 is ORV_PORT_TYPE_OTHER in a record, while 0x01 is ORV_PORT_TYPE_N_PORT for an attached
// port.
TEST(NamedValues, PortTypesOfRecordsAndAttachedPorts) {
    // The record's table, by the switch's code.
    std::vector<std::pair<uint32_t, int>> const record = {
        {1, ORV_PORT_TYPE_OTHER},  {2, ORV_PORT_TYPE_F_PORT},  {3, ORV_PORT_TYPE_FL_PORT},
        {4, ORV_PORT_TYPE_E_PORT}, {5, ORV_PORT_TYPE_N_PORT},  {6, ORV_PORT_TYPE_NL_PORT},
        {7, ORV_PORT_TYPE_B_PORT}, {8, ORV_PORT_TYPE_SWITCH_PORT},
    };
    for (auto const& c : record) EXPECT_EQ(c.second, portcodes::portType(c.first)) << c.first;
    // Attached ports, by their Fibre Channel port-type code.
    struct Attached {
        uint32_t code;
        int type;
        // Expected value of the flag that attachedType hands back through its pointer beside the
        // returned type; it is true here for the N and NL codes alone.
        bool nport;
    } const attached[] = {
        {0x01, ORV_PORT_TYPE_N_PORT, true},   {0x02, ORV_PORT_TYPE_NL_PORT, true}, {0x81, ORV_PORT_TYPE_F_PORT, false},
        {0x82, ORV_PORT_TYPE_FL_PORT, false}, {0x84, ORV_PORT_TYPE_E_PORT, false}, {0x85, ORV_PORT_TYPE_B_PORT, false},
        {0x7f, ORV_PORT_TYPE_OTHER, false},
    };
    for (auto const& c : attached) {
        // Starting from the opposite of the expected flag makes a call that leaves it unwritten
        // fail: for 0x01 it starts false and has to come back true.
        bool nport = !c.nport;
        EXPECT_EQ(c.type, portcodes::attachedType(c.code, &nport)) << c.code;
        EXPECT_EQ(c.nport, nport) << c.code;
    }
    EXPECT_EQ(ORV_PORT_STATE_ENABLED, portcodes::portState(2));
    EXPECT_EQ(ORV_PORT_STATE_DISABLED, portcodes::portState(3));
}

// Builds an event in which everything but the type is zero, so a case depends on its type alone
// unless its fill sets more. The zero apiStatus matters for type 130.
API_eventInfoType raw(int type) {
    API_eventInfoType e;
    std::memset(&e, 0, sizeof e);
    e.eventType = type;
    return e;
}

TEST(NamedValues, EventCodesOfSwitchEventsAndLibraryEvents) {
    struct Case {
        int type;
        // Optional last touch on the zeroed event, for a type whose code depends on another field.
        // Type 130 appears twice for this reason: with apiStatus 0 it gives
        // ORV_EVENT_DOWNLOAD_DONE, with 5 ORV_EVENT_DOWNLOAD_FAILED. The lambda must capture
        // nothing, or it would not convert to this function pointer.
        void (*fill)(API_eventInfoType&);
        int code;
    } const cases[] = {
        {161, nullptr, ORV_EVENT_FABRIC_CHANGED},
        {97, nullptr, ORV_EVENT_PORTS_ONLINE},
        {69, nullptr, ORV_EVENT_OFFLINE},
        {71, nullptr, ORV_EVENT_ONLINE},
        {65, nullptr, ORV_EVENT_RSCN},
        {2, nullptr, ORV_EVENT_THRESHOLD},
        {130, nullptr, ORV_EVENT_DOWNLOAD_DONE},
        {130, [](API_eventInfoType& e) { e.apiStatus = 5; }, ORV_EVENT_DOWNLOAD_FAILED},
        {40, nullptr, ORV_EVENT_STATE_CHANGE},
        {131, nullptr, ORV_EVENT_PLATFORM_CHANGED},
        {162, nullptr, ORV_EVENT_ZONE},
        {195, nullptr, ORV_EVENT_HBA},
        {194, nullptr, ORV_EVENT_HA},
        {196, nullptr, ORV_EVENT_FICON},
        {134, nullptr, ORV_EVENT_DOWNLOAD_STARTED},
    };
    for (auto const& c : cases) {
        API_eventInfoType e = raw(c.type);
        if (c.fill != nullptr) c.fill(e);
        EventMessage_t record;
        // Clearing the record for each case keeps a code from being compared with leftover stack
        // bytes, and leaves the text printed on a failure terminated even if nothing was written
        // to it.
        std::memset(&record, 0, sizeof record);
        // An assertion rather than an expectation: when the event is refused there is no filled
        // record to compare, so the test ends here and names the type.
        ASSERT_TRUE(EventManager::getEventCodeAndDescription(&e, &record)) << c.type;
        EXPECT_EQ(c.code, record.code) << c.type << " " << record.details.text;
    }
    // Port tests: a state word of a running test, of an idle port, of another state.
    EXPECT_EQ(ORV_EVENT_PORT_TEST_RUNNING, DiagEventManager::codeOf(0x81));
    EXPECT_EQ(ORV_EVENT_PORT_TEST_IDLE, DiagEventManager::codeOf(0x82));
    EXPECT_EQ(ORV_EVENT_FABRIC_CHANGED, DiagEventManager::codeOf(0x85));
}

// The two halves run in opposite directions: a member modifier goes from the header's value to its
// text, a zone type from the library's internal enumeration to the header's value.
TEST(NamedValues, ZoneMemberModifiersAndZoneTypes) {
    EXPECT_EQ("None", ZoningUtil::zmTypeToString(ORV_ZMTYPE_NONE));
    EXPECT_EQ("Lun", ZoningUtil::zmTypeToString(ORV_ZMTYPE_LUN));
    EXPECT_EQ("Alpa", ZoningUtil::zmTypeToString(ORV_ZMTYPE_ALPA));
    EXPECT_EQ("Fahost", ZoningUtil::zmTypeToString(ORV_ZMTYPE_FAHOST));
    EXPECT_EQ(ORV_ZONE_TYPE_STANDARD, ZoningUtil::convertZireToZeltZoneType(EnumZoningObjectType::ZoneStd));
    EXPECT_EQ(ORV_ZONE_TYPE_QL, ZoningUtil::convertZireToZeltZoneType(EnumZoningObjectType::ZoneQl));
    EXPECT_EQ(ORV_ZONE_TYPE_FA, ZoningUtil::convertZireToZeltZoneType(EnumZoningObjectType::ZoneFa));
    EXPECT_EQ(ORV_ZONE_TYPE_PRO, ZoningUtil::convertZireToZeltZoneType(EnumZoningObjectType::ZonePro));
}

// The # operator takes the argument as spelled, without expanding it, while the second x is
// evaluated. Each entry thus pairs the header's spelling with its number, even where the name is
// itself a macro.
#define NAMED(x) {#x, x}

struct Named {
    char const* name;
    int value;
};

// The lookup goes from name to value, so a bound such as KT_CLASS_MIN may share its number with
// another class without upsetting the check.
Named const kClasses[] = {
    NAMED(KT_CLASS_DEFAULT),  NAMED(KT_CLASS_FABRIC),     NAMED(KT_CLASS_ENV),  NAMED(KT_CLASS_PORT),
    NAMED(KT_CLASS_E_PORT),   NAMED(KT_CLASS_F_PORT_OP),  NAMED(KT_CLASS_F_PORT_CU), NAMED(KT_CLASS_GBIC),
    NAMED(KT_CLASS_SECURITY), NAMED(KT_CLASS_SAM),        NAMED(KT_CLASS_MIN),  NAMED(KT_CLASS_MAX),
};

// An area left out of this table is still visited by number in the test below when it lies between
// the two bounds, but its header spelling is then not compared.
Named const kAreas[] = {
    NAMED(KT_AREA_DEFAULT),
    NAMED(KT_AREA_TEMP),
    NAMED(KT_AREA_FAN),
    NAMED(KT_AREA_POWER),
    NAMED(KT_AREA_RX_POWER),
    NAMED(KT_AREA_TX_POWER),
    NAMED(KT_AREA_CURRENT),
    NAMED(KT_AREA_LINK),
    NAMED(KT_AREA_SYNC),
    NAMED(KT_AREA_SIGNAL),
    NAMED(KT_AREA_PROTOCOL_ERR),
    NAMED(KT_AREA_WORDS),
    NAMED(KT_AREA_CRC),
    NAMED(KT_AREA_RX_PERF),
    NAMED(KT_AREA_TX_PERF),
    NAMED(KT_AREA_STATE),
    NAMED(KT_AREA_EPORT_DOWN),
    NAMED(KT_AREA_RECONFIG),
    NAMED(KT_AREA_DOMAIN_ID),
    NAMED(KT_AREA_SEGMENTATION),
    NAMED(KT_AREA_ZONING_CHANGE),
    NAMED(KT_AREA_FABRIC_QLOOP),
    NAMED(KT_AREA_FABRIC_LOGIN),
    NAMED(KT_AREA_GBIC_CHANGE),
    NAMED(KT_AREA_VOLTAGE),
    NAMED(KT_AREA_SEC_TELNET_VIOLATION),
    NAMED(KT_AREA_SEC_HTTP_VIOLATION),
    NAMED(KT_AREA_SEC_API_VIOLATION),
    NAMED(KT_AREA_SEC_RSNMP_VIOLATION),
    NAMED(KT_AREA_SEC_WSNMP_VIOLATION),
    NAMED(KT_AREA_SEC_SES_VIOLATION),
    NAMED(KT_AREA_SEC_MS_VIOLATION),
    NAMED(KT_AREA_SEC_SERIAL_VIOLATION),
    NAMED(KT_AREA_SEC_FP_VIOLATION),
    NAMED(KT_AREA_SEC_SCC_VIOLATION),
    NAMED(KT_AREA_SEC_DCC_VIOLATION),
    NAMED(KT_AREA_SEC_LOGIN_VIOLATION),
    NAMED(KT_AREA_SEC_INVALID_TS),
    NAMED(KT_AREA_SEC_INVALID_SIGN),
    NAMED(KT_AREA_SEC_INVALID_CERT),
    NAMED(KT_AREA_SEC_SLAP_FAIL),
    NAMED(KT_AREA_SEC_SLAP_BAD_PKT),
    NAMED(KT_AREA_SEC_TS_OUT_SYNC),
    NAMED(KT_AREA_SEC_NO_FCS),
    NAMED(KT_AREA_SEC_INCOMP_DB),
    NAMED(KT_AREA_SEC_ILLEGAL_CMD),
    NAMED(KT_AREA_SAM_TOTAL_DOWNTIME),
    NAMED(KT_AREA_SAM_TOTAL_UPTIME),
    NAMED(KT_AREA_SAM_DURATION_OF_OCCUR),
    NAMED(KT_AREA_SAM_FREQ_OF_OCCUR),
    NAMED(KT_AREA_MIN),
    NAMED(KT_AREA_MAX),
};

TEST(NamedValues, ThresholdNamesReadAsTheXmlInterfaceReadsThem) {
    for (Named const& c : kClasses) EXPECT_EQ(c.value, CharToClass(c.name)) << c.name;
    for (Named const& a : kAreas) EXPECT_EQ(a.value, CharToArea(a.name)) << a.name;
    // Every area from KT_AREA_MIN to KT_AREA_MAX has its name.
    for (int area = KT_AREA_MIN; area <= KT_AREA_MAX; ++area) {
        std::string name;
        // Zero means a name was written. Reading it back must return the same number, so two areas
        // sharing one name would fail for at least one of them.
        EXPECT_EQ(0, KTAreaNaming(area, name));
        EXPECT_EQ(area, CharToArea(name.c_str())) << name;
    }
}

// Checks both directions for each class in the table: a listed area must get a code, and an
// unlisted one must get -1.
TEST(NamedValues, TheClassAndAreaPairsTheHeaderListsAreExactlyThoseTheLibraryTakes) {
    struct Areas {
        int ktClass;
        std::vector<int> areas;
    };
    // Both ends are included, so the ranges below rely on the header numbering these areas without
    // gaps, and a value added between two ends joins the class by itself.
    auto range = [](int first, int last) {
        std::vector<int> v;
        for (int a = first; a <= last; ++a) v.push_back(a);
        return v;
    };
    Areas const pairs[] = {
        {KT_CLASS_FABRIC, range(KT_AREA_EPORT_DOWN, KT_AREA_GBIC_CHANGE)},
        {KT_CLASS_ENV, {KT_AREA_TEMP, KT_AREA_FAN, KT_AREA_POWER}},
        {KT_CLASS_PORT, range(KT_AREA_LINK, KT_AREA_STATE)},
        {KT_CLASS_E_PORT, range(KT_AREA_LINK, KT_AREA_STATE)},
        {KT_CLASS_F_PORT_OP, range(KT_AREA_LINK, KT_AREA_STATE)},
        {KT_CLASS_F_PORT_CU, range(KT_AREA_LINK, KT_AREA_STATE)},
        {KT_CLASS_GBIC, {KT_AREA_TEMP, KT_AREA_RX_POWER, KT_AREA_TX_POWER, KT_AREA_CURRENT, KT_AREA_VOLTAGE}},
        {KT_CLASS_SECURITY, range(KT_AREA_SEC_TELNET_VIOLATION, KT_AREA_SEC_ILLEGAL_CMD)},
        {KT_CLASS_SAM, range(KT_AREA_SAM_TOTAL_DOWNTIME, KT_AREA_SAM_FREQ_OF_OCCUR)},
    };
    // Counts the pairs of this table that the walk meets, not the library's answers; the
    // expectation inside the loop ties the two together. By class the sum is 8 fabric, 3
    // environment, 4 times 9 for the port classes, 5 GBIC, 21 security and 4 SAM, which makes 77.
    int taken = 0;
    for (Areas const& p : pairs) {
        // The walk goes one past KT_AREA_MAX, so an upper bound that is off by one in the library
        // shows as an accepted area.
        for (int area = KT_AREA_DEFAULT; area <= KT_AREA_MAX + 1; ++area) {
            bool listed = false;
            for (int a : p.areas) listed = listed || a == area;
            EXPECT_EQ(listed, KtManager::toClilibType(p.ktClass, area) != -1) << p.ktClass << " " << area;
            taken += listed ? 1 : 0;
        }
    }
    EXPECT_EQ(77, taken);  // the switch's codes 0 to 81 less the five of no class
    // KT_AREA_TEMP is a valid area for two classes above, so these refusals can only come from the
    // class.
    EXPECT_EQ(-1, KtManager::toClilibType(KT_CLASS_DEFAULT, KT_AREA_TEMP));
    EXPECT_EQ(-1, KtManager::toClilibType(KT_CLASS_MAX + 1, KT_AREA_TEMP));
}

}  // namespace
