/*
 * Checks the conversions between binary values and the hexadecimal text of an OID_t, whose first
 * four digits give the object type. WWN conversions work in any library state, while the
 * port-group and domain-port calls first require an initialised library and otherwise answer -98.
 * Bad arguments give -3. The library state is global to the process, so each test that changes it
 * puts the earlier value back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <orvane/orvapi.h>

#include "zelt/session/InitializationMgr.h"
#include "zelt/session/OrvApiUtil.h"

namespace {
OID_t oid(char const* text, uint32_t session = 0) {
    OID_t o;
    std::memset(&o, 0, sizeof o);
    // The copy is bounded by the field, and the memset before it supplies the terminator for any
    // text shorter than the field.
    std::memcpy(o.oid, text, strnlen(text, sizeof o.oid));
    o.sessionId = session;
    return o;
}

// Conversions that need an initialised library run in a scoped state.
struct InitializedState {
    int32_t saved;
    // Saving the earlier state lets the destructor restore it even when a failed ASSERT leaves the
    // test early.
    InitializedState() : saved(InitializationMgr::state()) { InitializationMgr::setInitialized(2); }
    ~InitializedState() { InitializationMgr::setInitialized(saved); }
};
}  // namespace

TEST(Identifiers, WwnConversionsInAnyState) {
    unsigned char w[8] = {0x10, 0, 0, 0, 0, 0, 0, 1};
    // Starts with other text and session 9, to show that the conversion overwrites both; the plain
    // form sets the session to 0.
    OID_t out = oid("garbage-garbage", 9);
    ASSERT_EQ(0, WWNtoOID(w, 2, &out));
    EXPECT_STREQ("00021000000000000001", out.oid);
    EXPECT_EQ(0u, out.sessionId);
    for (int i = 20; i < ORV_OID_TEXT_LEN; ++i) EXPECT_EQ(0, out.oid[i]);
    OID_t untouched = oid("keep", 4);
    // Type 0 is refused. 'untouched' must keep its text and its session 4 through every refused
    // call.
    EXPECT_EQ(-3, WWNtoOID(w, 0, &untouched));
    EXPECT_EQ(-3, WWNtoOID(nullptr, 2, &untouched));
    EXPECT_EQ(-3, WWNtoOID(w, 2, nullptr));
    EXPECT_STREQ("keep", untouched.oid);

    // 65537 does not fit in 16 bits: a session id cut to that width would come back as 1.
    ASSERT_EQ(0, OrvAPI_WWNtoOIDInSession(65537, w, 2, &out));
    EXPECT_STREQ("00021000000000000001", out.oid);
    EXPECT_EQ(65537u, out.sessionId);
    EXPECT_EQ(-3, OrvAPI_WWNtoOIDInSession(1, w, 0, &untouched));
    EXPECT_EQ(4u, untouched.sessionId);

    char* text = nullptr;
    ASSERT_EQ(0, WWNtoStr(w, &text));
    EXPECT_STREQ("10:00:00:00:00:00:00:01", text);
    // The text is allocated by the call and belongs to the caller, who releases it with
    // orvFreeObject.
    EXPECT_EQ(0, orvFreeObject(text));
    EXPECT_EQ(-3, WWNtoStr(nullptr, &text));
    EXPECT_EQ(-3, WWNtoStr(w, nullptr));
}

TEST(Identifiers, PortGroupAndDomainPortRoundTrips) {
    InitializedState state;
    OID_t sw = oid("00021000000000000001", 77);
    OID_t group;
    ASSERT_EQ(0, EncodeSwitchPortGroupOID(sw, 4, 7, &group));
    // The type 0002 gives way to fffa, the sixteen address digits stay, and the ports follow as
    // two digits each: 04 and 07. Decoding puts 0002 back, and the session id survives both
    // directions.
    EXPECT_STREQ("fffa10000000000000010407", group.oid);
    EXPECT_EQ(77u, group.sessionId);
    OID_t back;
    int first = -1, last = -1;
    ASSERT_EQ(0, DecodeSwitchPortGroupOID(group, &back, &first, &last));
    EXPECT_STREQ("00021000000000000001", back.oid);
    EXPECT_EQ(77u, back.sessionId);
    EXPECT_EQ(4, first);
    EXPECT_EQ(7, last);
    // A group of one port and the full range 0 to 255 are both valid, so first may equal last.
    EXPECT_EQ(0, EncodeSwitchPortGroupOID(sw, 5, 5, &group));
    EXPECT_EQ(0, EncodeSwitchPortGroupOID(sw, 0, 255, &group));

    // In turn: ports in reverse order, a port below 0, a port above 255, an identifier that is not
    // a switch, one that is too short, and one with digits that are not hexadecimal.
    struct {
        OID_t id;
        int first, last;
    } badEncodes[] = {{sw, 7, 4}, {sw, -1, 3}, {sw, 1, 256}, {oid("00091000000000000001"), 1, 2},
                      {oid("0002100000"), 1, 2}, {oid("zz02100000000000000001"), 1, 2}};
    for (auto& c : badEncodes) EXPECT_EQ(-3, EncodeSwitchPortGroupOID(c.id, c.first, c.last, &group)) << c.id.oid;
    EXPECT_EQ(-3, EncodeSwitchPortGroupOID(sw, 1, 2, nullptr));

    char const* badGroups[] = {"fffa100000000000000104",      // 22 characters
                               "fffa1000000000000001040700",  // 26
                               "fffa10000000000000010x07",    // not hexadecimal
                               "00021000000000000001040a"};   // wrong type
    for (char const* t : badGroups) EXPECT_EQ(-3, DecodeSwitchPortGroupOID(oid(t), &back, &first, &last)) << t;
    EXPECT_EQ(-3, DecodeSwitchPortGroupOID(group, nullptr, &first, &last));
    // Upper-case digits are accepted by the decoder.
    ASSERT_EQ(0, DecodeSwitchPortGroupOID(oid("FFFA10000000000000010A0B"), &back, &first, &last));
    EXPECT_EQ(10, first);
    EXPECT_EQ(11, last);

    OID_t ref;
    ASSERT_EQ(0, EncodeDomainPortRef(239, 255, &ref));
    // Domain 239 is ef and port 255 is ff; twelve zeros fill the text up to 20 digits.
    EXPECT_STREQ("f000efff000000000000", ref.oid);
    EXPECT_EQ(0u, ref.sessionId);
    // 239 is the highest domain the encoder takes, so 240 is the first one refused.
    EXPECT_EQ(-3, EncodeDomainPortRef(240, 1, &ref));
    EXPECT_EQ(-3, EncodeDomainPortRef(-1, 1, &ref));
    EXPECT_EQ(-3, EncodeDomainPortRef(1, 256, &ref));
    EXPECT_EQ(-3, EncodeDomainPortRef(1, 1, nullptr));
    int domain = -1, port = -1;
    ASSERT_EQ(0, DecodeDomainPortRef(oid("f000efff000000000000"), &domain, &port));
    EXPECT_EQ(239, domain);
    EXPECT_EQ(255, port);
    ASSERT_EQ(0, DecodeDomainPortRef(oid("f000ff01000000000000"), &domain, &port));
    EXPECT_EQ(255, domain);  // the decoder does not check the domain range
    // Only 18 characters, two short of a full reference.
    EXPECT_EQ(-3, DecodeDomainPortRef(oid("f000efff0000000000"), &domain, &port));
    EXPECT_EQ(-3, DecodeDomainPortRef(oid("0002efff000000000000"), &domain, &port));
    EXPECT_EQ(-3, DecodeDomainPortRef(oid("f000efff000000000000"), nullptr, &port));
}

TEST(Identifiers, InitialisedCallsReturnMinus98Otherwise) {
    int32_t saved = InitializationMgr::state();
    InitializationMgr::setInitialized(0);
    OID_t out;
    int a, b;
    // The arguments in this test are valid, so -98 can come only from the state. The checks are
    // EXPECTs, which do not leave the test, so the restoring line at the end is reached.
    EXPECT_EQ(-98, EncodeSwitchPortGroupOID(oid("00021000000000000001"), 1, 2, &out));
    EXPECT_EQ(-98, DecodeSwitchPortGroupOID(oid("fffa10000000000000010407"), &out, &a, &b));
    EXPECT_EQ(-98, EncodeDomainPortRef(1, 1, &out));
    EXPECT_EQ(-98, DecodeDomainPortRef(oid("f000efff000000000000"), &a, &b));
    InitializationMgr::setInitialized(saved);
}

// At least 20 hexadecimal digits in either case are needed: 18 and 19 fail, 20 passes. A colon or
// a space fails even when the text is long enough.
TEST(Identifiers, FormatCheckAndTypeNames) {
    struct {
        char const* text;
        bool ok;
    } cases[] = {{"000210000000000000", false},  {"0002100000000000000", false},
                 {"00021000000000000001", true}, {"0002100000000000000A", true},
                 {"0002:000000000000000001", false}, {"0002 000000000000000001", false}, {"", false}};
    for (auto& c : cases) {
        OID_t o = oid(c.text);
        EXPECT_EQ(c.ok, checkOIDFormat(&o)) << c.text;
    }
    OID_t full;
    // The check has to stop at the end of the field by itself. Success also shows that more than
    // 20 digits are accepted, as port-group identifiers with their 24 need.
    std::memset(full.oid, 'a', sizeof full.oid);  // no terminator at all
    EXPECT_TRUE(checkOIDFormat(&full));
    EXPECT_FALSE(checkOIDFormat(nullptr));
    EXPECT_EQ("Zone", objTypeToString(10));
    EXPECT_EQ("DomainPortRef", objTypeToString(0xf000));
    EXPECT_EQ("UnknownWWN", objTypeToString(0xfff9));
    EXPECT_EQ("Invalid Type", objTypeToString(2));
}
