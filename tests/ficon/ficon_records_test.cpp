// The FICON cache's parts that need no switch: the records its entries hand
// out and their identifiers, the flags switch events change, the port map and
// the swapped-port lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ficon/FICONManager.h"
#include "switchcalls/RawEventInfo.h"
#include "support/oid_text.h"

namespace {

using M = FICONManager;

using orvtest::oidOf;
using orvtest::text;

// Writes eight bytes, 10:00:00:00:c9:00:00 followed by last, so out needs room for a whole WWN.
void setWwn(unsigned char* out, unsigned char last) {
    unsigned char w[8] = {0x10, 0, 0, 0, 0xc9, 0, 0, last};
    std::memcpy(out, w, 8);
}

rnid_entry_t rnid() {
    rnid_entry_t r;
    // Clears the whole record first, so fields not set below, such as the rest of the tag, have a
    // known value.
    std::memset(&r, 0, sizeof r);
    setWwn(r.wwn1, 0x01);
    setWwn(r.wwn3, 0x33);
    // Makes wwn3 50:00:00:00:c9:00:00:33, which differs from wwn1 at both ends; swapping the two
    // in an identifier would be noticed.
    r.wwn3[0] = 0x50;
    r.v2 = 0x1234;
    // Bytes with the top bit set show that the record's numbers are signed: 0xff here is expected
    // as Protocol -1, and 0x80 in param3 as Flag -128.
    r.flags = static_cast<char>(0xff);
    r.param1 = 2;
    r.param3 = static_cast<char>(0x80);
    std::memcpy(r.type_number, "20\0\0\0\0", 6);  // shorter than its width
    // From here on just the characters are copied, without a terminating NUL, as the fields have
    // fixed widths. The record's texts must therefore be cut by width (3, 3, 2 and 12), not by
    // searching for an end.
    std::memcpy(r.model_number, "1C1", 3);
    std::memcpy(r.manufacturer, "ORV", 3);
    std::memcpy(r.plant, "02", 2);
    std::memcpy(r.sequence_number, "000000012345", 12);
    r.tag[0] = 0x0a;
    r.tag[1] = static_cast<char>(0xbc);
    return r;
}

TEST(FiconRecords, NodeRnidRecordCarriesItsIdentifierOwnerAndFixedWidthTexts) {
    rnid_entry_t wire = rnid();
    OID_t id;
    M::RNIDEntry::identifier(wire, id);
    // The identifier is the object type as four hex digits, then wwn1 and wwn3: 0x51 is 81, the
    // objType expected below, and the length is 4 + 16 + 16 = 36 characters.
    EXPECT_EQ("0051" "10000000c9000001" "50000000c9000033", text(id));
    M::RNIDEntry entry(id, wire);
    ObjTypeELSNodeRNID* r = nullptr;
    ASSERT_EQ(0, entry.toExternalObj(77, nullptr, &r));  // valid: no switch is asked
    EXPECT_EQ(81, r->objType);
    EXPECT_EQ(text(id), text(r->oid));
    // The entry's own identifier carries no caller's session; toExternalObj stamps the id it is
    // given, 77, on both the record's oid and its Owner.
    EXPECT_EQ(77u, r->oid.sessionId);
    // The owner is the N-port: prefix 001a followed by wwn1 alone, so nodes that differ only in
    // wwn3 share it.
    EXPECT_EQ("001a10000000c9000001", text(r->Owner));
    EXPECT_EQ(77u, r->Owner.sessionId);
    EXPECT_EQ(0x1234u, r->Options);
    EXPECT_EQ(-1, r->Protocol);
    EXPECT_EQ(2, r->Class);
    EXPECT_EQ(-128, r->Flag);
    EXPECT_EQ("20", text(r->Type));
    EXPECT_EQ(6u, r->Type.length);  // the width, whatever the text holds
    EXPECT_EQ("1C1", text(r->Model));
    EXPECT_EQ(3u, r->Model.length);
    EXPECT_EQ("000000012345", text(r->Sequence));
    EXPECT_EQ(12u, r->Sequence.length);
    // Two tag bytes, 0x0a and 0xbc, become four hex digits with the leading zero kept.
    EXPECT_EQ("0abc", text(r->Tag));
    EXPECT_EQ(4u, r->Tag.length);
    // The record belongs to the caller and is released separately from the entry it was made from.
    EXPECT_EQ(0, orvFreeObject(r));
}

TEST(FiconRecords, SwitchRnidLirrAndRlirRecords) {
    api_switch_rnid_entry_t s;
    std::memset(&s, 0, sizeof s);
    unsigned char sw[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0, 0x01};
    std::memcpy(s.wwn, sw, 8);
    s.flags = 5;
    s.params[0] = 1;
    s.params[1] = 2;
    s.params[2] = 3;
    s.tag[1] = 1;
    OID_t id;
    M::SwitchRNIDEntry::identifier(s, id);
    EXPECT_EQ("0054100000051e000001", text(id));
    M::SwitchRNIDEntry switchEntry(id, s);
    ObjTypeELSSwitchRNID* sr = nullptr;
    ASSERT_EQ(0, switchEntry.toExternalObj(5, nullptr, &sr));
    EXPECT_EQ(84, sr->objType);
    // Identifier and owner hold the same switch WWN and differ only in the prefix, 0054 (84, the
    // object type) against 0002.
    EXPECT_EQ("0002100000051e000001", text(sr->Owner));
    EXPECT_EQ("010203", text(sr->NodeParameters));
    EXPECT_EQ(6u, sr->NodeParameters.length);
    EXPECT_EQ("0001", text(sr->Tag));
    EXPECT_EQ(5, sr->Flag);
    orvFreeObject(sr);

    lirr_entry_t l;
    std::memset(&l, 0, sizeof l);
    setWwn(l.wwn2, 0x07);
    // Conditional is bit 0 of v2: 5 gives 1 and 6 gives 0. The identifier is the same for both,
    // since it is built from wwn2 and not from v2, so registrations differing only in that word
    // share one identifier.
    for (uint32_t word : {5u, 6u}) {
        l.v2 = word;
        M::LIRREntry::identifier(l, id);
        EXPECT_EQ("005210000000c9000007", text(id));
        M::LIRREntry entry(id, l);
        ObjTypeELSLIRR* lr = nullptr;
        ASSERT_EQ(0, entry.toExternalObj(1, nullptr, &lr));
        EXPECT_EQ(word & 1u, lr->Conditional);
        EXPECT_EQ("001a10000000c9000007", text(lr->Owner));
        orvFreeObject(lr);
    }

    rlir_entry_t x;
    std::memset(&x, 0, sizeof x);
    setWwn(x.wwn2, 0x09);
    x.c1 = 1;
    x.c2 = static_cast<char>(0xfe);
    x.v[0] = 44;          // vendor-specific port
    x.v[1] = 0x12;        // transaction id
    x.v[3] = 1072915200;  // time stamp: 2004-01-01 00:00:00 UTC
    M::RLIREntry::identifier(x, id);
    // The time stamp before the transaction id: 36 characters.
    EXPECT_EQ("0053" "10000000c9000009" "3ff36300" "00000012", text(id));
    EXPECT_EQ(36u, text(id).size());
    M::RLIREntry rlir(id, x);
    ObjTypeELSRLIR* rr = nullptr;
    ASSERT_EQ(0, rlir.toExternalObj(9, nullptr, &rr));
    EXPECT_EQ(83, rr->objType);
    EXPECT_EQ(1, rr->Format);
    // c2 is a signed byte: 0xfe comes out as -2.
    EXPECT_EQ(-2, rr->LinkFailureType);
    EXPECT_EQ(0x12u, rr->TransactionID);
    EXPECT_EQ(44u, rr->VendorSpecificPortNumber);
    // 1072915200 is 0x3ff36300, the time part of the identifier above. Here it is formatted as
    // time and date in UTC, 8 + 1 + 10 = 19 characters.
    EXPECT_EQ("00:00:00 01/01/2004", text(rr->TimeStamp));
    EXPECT_EQ(19u, rr->TimeStamp.length);
    EXPECT_EQ(9u, rr->Owner.sessionId);
    orvFreeObject(rr);

    OID_t longer = oidOf(std::string(47, 'a'));
    // Overwrites the terminator as well, so assignOid cannot rely on finding an end. It must stop
    // after 47 characters, terminate the copy itself and leave the target's session id, 42, alone.
    std::memset(longer.oid, 'b', sizeof longer.oid);  // no NUL at all
    OID_t copy = oidOf("x", 42);
    M::assignOid(copy, longer);
    EXPECT_EQ(std::string(47, 'b'), text(copy));
    EXPECT_EQ(42u, copy.sessionId);
}

TEST(FiconRecords, ReferencesGroupEntriesByTheirOwner) {
    M::RefSetMap nodes;
    rnid_entry_t a = rnid(), b = rnid();
    // The two nodes differ only in the last byte of wwn3, 0x33 against 0x34: two identifiers under
    // one owner, hence one key with a set of two.
    b.wwn3[7] = 0x34;
    OID_t ida, idb;
    M::RNIDEntry::identifier(a, ida);
    M::RNIDEntry::identifier(b, idb);
    M::RNIDEntry(ida, a).updateReference(nodes);
    M::RNIDEntry(idb, b).updateReference(nodes);
    ASSERT_EQ(1u, nodes.size());
    EXPECT_EQ(2u, nodes["001a10000000c9000001"].size());

    // An N-port has one LIRR identifier, so this map holds a single value per owner where the RNID
    // map holds a set.
    M::RefMap lirr;
    lirr_entry_t l;
    std::memset(&l, 0, sizeof l);
    setWwn(l.wwn2, 0x07);
    OID_t id;
    M::LIRREntry::identifier(l, id);
    M::LIRREntry(id, l).updateReference(lirr);
    EXPECT_EQ("005210000000c9000007", lirr["001a10000000c9000007"]);
    // A placeholder has no owner yet: it is not referenced.
    M::LIRREntry placeholder(oidOf("005210000000c9000008"), "\x10\0\0\0\xc9\0\0\x08");
    M::RefMap none;
    placeholder.updateReference(none);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(placeholder.m_valid);
}

TEST(FiconHandler, EventsMarkOnlyTheirKinds) {
    // The five flags are what should still count as loaded after the event; false means the event
    // marked that kind for reloading. For 196 the kind number selects: 0 marks both RNID kinds, 3
    // only LIRR, and 9 all three. 161 marks everything, while 194 marks RLIR for kind 8 and
    // nothing for kind 1.
    struct Case {
        int type;
        int kind;
        bool rnid, lirr, rlir, swapped, switchRnid;
    } cases[] = {
        {196, 0, false, true, true, true, false},
        {196, 3, true, false, true, true, true},
        {196, 9, false, false, true, true, false},
        {197, 0, true, true, false, true, true},
        {48, 0, true, true, true, false, true},
        {161, 0, false, false, false, false, false},
        {194, 8, true, true, false, true, true},
        {194, 1, true, true, true, true, true},
        {60, 0, true, true, true, true, true},
    };
    for (auto const& c : cases) {
        // A new handler per case, with every kind set to loaded, so that a cleared flag can only
        // come from this one event.
        M::FiconFabricHandler h;
        for (auto* f : {&h.m_rnidLoaded, &h.m_lirrLoaded, &h.m_rlirLoaded, &h.m_swappedLoaded, &h.m_switchRnidLoaded})
            f->store(true);
        h.supportedBySAPI(false);
        API_eventInfoType e;
        std::memset(&e, 0, sizeof e);
        e.eventType = c.type;
        // The number goes into both fields, so the table need not say which of them an event type
        // uses.
        e.elsKind = static_cast<uint32_t>(c.kind);
        e.haKind = c.kind;
        h.update(&e);
        EXPECT_EQ(c.rnid, h.m_rnidLoaded.load()) << c.type << "/" << c.kind;
        EXPECT_EQ(c.lirr, h.m_lirrLoaded.load()) << c.type << "/" << c.kind;
        EXPECT_EQ(c.rlir, h.m_rlirLoaded.load()) << c.type << "/" << c.kind;
        EXPECT_EQ(c.swapped, h.m_swappedLoaded.load()) << c.type << "/" << c.kind;
        EXPECT_EQ(c.switchRnid, h.m_switchRnidLoaded.load()) << c.type << "/" << c.kind;
        // Support starts out false; only these types turn it back on. 48 and 194 mark kinds
        // without touching it.
        bool supports = c.type == 196 || c.type == 197 || c.type == 161;
        EXPECT_EQ(supports, h.supportedBySAPI()) << c.type;
    }
    M::FiconFabricHandler h;
    // Cleared by hand so that the true seen after fabricChanged comes from that call and not from
    // the handler's initial state.
    h.m_rnidStale.store(false);
    h.supportedBySAPI(false);
    h.fabricChanged();
    EXPECT_TRUE(h.m_rnidStale.load());
    EXPECT_FALSE(h.supportedBySAPI());  // a fabric change does not decide it
    h.m_rlirLoaded.store(true);
    h.connectionLost();
    EXPECT_FALSE(h.m_rlirLoaded.load());
}

// A switch-information message: module ranges and one port name per index.
struct Message {
    // msg points into these two vectors. They must live as long as it is used, and a copied
    // Message would still refer to the original's storage.
    std::vector<pmodule_msg> ranges;
    std::vector<pwwn_t> names;
    ms_gsw_msg msg;
    Message(std::vector<pmodule_msg> r, int ports) : ranges(std::move(r)), names(static_cast<size_t>(ports)) {
        for (int i = 0; i < ports; ++i) {
            // The port index is the second byte of the name: port 7 is 20:07:00:05:1e:00:00:01.
            // This tells from a resulting OID which port was chosen, for indexes up to 255.
            unsigned char w[8] = {0x20, static_cast<unsigned char>(i), 0, 0x05, 0x1e, 0, 0, 0x01};
            std::memcpy(names[static_cast<size_t>(i)], w, 8);
        }
        std::memset(&msg, 0, sizeof msg);
        msg.modules.modules_len = static_cast<u_int>(ranges.size());
        msg.modules.modules_val = ranges.data();
        msg.wwns.wwns_len = static_cast<u_int>(names.size());
        msg.wwns.wwns_val = names.data();
    }
};

// Looks up one index into an OID that already holds text, so an index without a port must clear
// the text rather than leave it. The session id, 3, must survive either way.
std::string portOid(M::PortMap& map, int index) {
    OID_t o = oidOf("stale", 3);
    map.getPortOid(index, o);
    EXPECT_EQ(3u, o.sessionId);
    return text(o);
}

TEST(FiconPortMap, RangesOfTheMessageNameThePorts) {
    M::PortMap map;
    // Eight port names, 0 to 7, against ranges that leave a gap at 4 and 5, run past the names,
    // start below 0, or are {0, 0}, which stands for an empty module and not for port 0.
    Message m({{0, 3}, {0, 0}, {6, 9}, {-2, 1}}, 8);
    map.initPortMap(&m.msg);
    EXPECT_EQ("0001200000051e000001", portOid(map, 0));
    EXPECT_EQ("0001200300051e000001", portOid(map, 3));
    EXPECT_EQ("", portOid(map, 4));                        // no range holds it
    EXPECT_EQ("0001200700051e000001", portOid(map, 7));
    EXPECT_EQ("", portOid(map, 8));                        // past the port names
    EXPECT_EQ("", portOid(map, -1));                       // a range that starts below 0 yields nothing
    int index = -5;
    // Modules count from 1, so module 3 is {6, 9} and its port 2 is index 6 + 2 = 8. The answer
    // comes from the range alone: index 8 is valid here although it has no port name.
    EXPECT_TRUE(map.moduleIndex(3, 2, index));             // the third range starts at 6
    EXPECT_EQ(8, index);
    EXPECT_FALSE(map.moduleIndex(2, 0, index));            // an empty module
    // 6 + 9 = 15 lies beyond the range's last index, 9.
    EXPECT_FALSE(map.moduleIndex(3, 9, index));            // beyond its range
    EXPECT_FALSE(map.moduleIndex(9, 0, index));            // unknown module
    // A null message empties the map instead of keeping the old ranges.
    map.initPortMap(nullptr);
    EXPECT_EQ("", portOid(map, 0));

    // Ranges out of order and overlapping name each port once.
    Message later({{6, 7}, {0, 1}, {1, 6}}, 8);
    map.initPortMap(&later.msg);
    for (int i = 0; i <= 7; ++i) EXPECT_EQ("0001200" + std::to_string(i) + "00051e000001", portOid(map, i)) << i;
    EXPECT_EQ("", portOid(map, 8));
}

TEST(FiconSwappedPorts, TheLookupIndexComesFromTheModuleAndPort) {
    M::SwappedPortMap table;
    // Each record is the partner's index followed by the index it is looked up by: {7, 34} answers
    // 34 with 7. For the repeated 34 the first record counts, so 11 never appears as a partner.
    swapped_port_t records[] = {{0x1f, 5, 0, 0}, {7, 34, 0, 0}, {9, 31, 0, 0}, {11, 34, 0, 0},
                                {300, 1, 0, 0},  {-1, 2, 0, 0}};
    table.fill(records, 6);
    // With no refresh pending the lookups below are answered from the table, which is why they can
    // pass null for the connection and the switch's WWN.
    EXPECT_FALSE(table.refreshPending());
    EXPECT_EQ(5u, table.size());  // the second record of port 34 is dropped
    OID_t port = oidOf("0001200a001122334455", 4);
    struct Case {
        int module;
        unsigned short port;
        char const* partner;
    } cases[] = {
        {0, 5, "0001201f001122334455"},   // index 5
        {3, 2, "00012007001122334455"},   // index 34
        {2, 15, "00012009001122334455"},  // index 31
        {8, 15, ""},                      // no range known: never module 2's partner
        {0, 6, ""},                       // not swapped
        {0, 1, ""},                       // partner 300: no port WWN byte holds it
        {0, 2, ""},                       // partner -1
    };
    for (auto const& c : cases) {
        OID_t result = oidOf("x", 0);
        // Without a port map, module 0 takes the port number as the index, and module 3 port 2
        // gives 2 * 16 + 2 = 34. The partner's index replaces the second WWN byte of the port
        // passed in (0a becomes 07), and the result gets session id 12, not the port's 4.
        table.getSwappedPortOid(12, nullptr, nullptr, nullptr, port, c.module, c.port, result);
        EXPECT_EQ(c.partner, text(result)) << c.module << "/" << c.port;
        if (*c.partner) {
            EXPECT_EQ(12u, result.sessionId);
        }
    }
    // With a port map: the partner's OID from the map, the index from the
    // module's own range.
    Message m({{0, 15}, {16, 31}, {32, 47}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {112, 127}}, 128);
    M::PortMap map;
    map.initPortMap(&m.msg);
    swapped_port_t high[] = {{40, 114, 0, 0}};
    M::SwappedPortMap second;
    second.fill(high, 1);
    OID_t result = oidOf("x");
    second.getSwappedPortOid(1, nullptr, nullptr, &map, port, 8, 2, result);
    EXPECT_EQ("0001202800051e000001", text(result));
    // Index 34 and partner 7 as before, but the OID is now the port's name from the message
    // (ending in 051e000001) instead of a changed copy of the port passed in.
    table.getSwappedPortOid(1, nullptr, nullptr, &map, port, 3, 2, result);
    EXPECT_EQ("0001200700051e000001", text(result));
}

}  // namespace
