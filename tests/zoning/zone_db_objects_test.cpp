// The defined zone database's objects read from its stream while the stream
// is decoded (ZoneDbStreamReader) against those read from its text as a
// whole: the same objects for every stream the reader takes, in whatever
// pieces and fragments it arrives, and none for the streams it leaves to the
// whole reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "remapi.h"
#include "rpc/remapi_xdr_bounds.h"
#include "zoning/ZIRE_ZoningAccess_4_1_Impl.h"
#include "zoning/ZoneDbObjects.h"
#include "zoning/ZoneDbText.h"

namespace {

using T = EnumZoningObjectType;
using zire::ZoneDbStreamReader;

// A member's kind by its text alone, enough to tell the reader's typing
// apart: "d,p" a domain and port, one with ':' a port, else none (the
// database's names type it).
EnumMemberType kindOf(char const* m) {
    if (std::strchr(m, ',') != nullptr) return EnumMemberType::DomainPort;
    if (std::strchr(m, ':') != nullptr) return EnumMemberType::Port;
    return EnumMemberType::Undefined;
}

std::string describe(ZIRE_ObjectVector const* v) {
    if (v == nullptr) return "(none)";
    std::string out;
    for (ZIRE_ZoningObject const* o : *v) {
        out += std::to_string(static_cast<int>(o->getZoningObjectType())) + " " + o->getZoningObjectName() + ":";
        for (ZIRE_ZoningMemberObject const* m : *o->getZoningObjectMembers())
            out += std::string(" ") + m->getZoningMemberName() + "/" +
                   std::to_string(static_cast<uint32_t>(m->getZoningMemberType()));
        out += "\n";
    }
    return out;
}

struct Owned {
    ZIRE_ObjectVector* v = nullptr;
    ~Owned() {
        if (v != nullptr) ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(&v);
    }
};

// What reading the stream's text as a whole gives; "(none)" where the text
// is missing or holds no field.
std::string whole(std::string const& stream, T query) {
    std::unique_ptr<char[]> text(ZIRE_ZoningAccess_4_1_Impl::textOfZoneDbStream(
        reinterpret_cast<unsigned char const*>(stream.data()), stream.size()));
    if (!text || text[0] == '\0') return "(none)";
    ZoneDbText db(std::move(text));
    if (!db.hasFirstField()) return "(none)";
    Owned o{zire::zoningObjectsOf(db, query, kindOf)};
    return describe(o.v);
}

// The answer of procedure 37 carrying the stream, as a record stream of
// `fragment` bytes per fragment, read back `piece` bytes at a time.
struct Wire {
    std::vector<char> bytes;
    size_t at = 0, piece = 1;
    static int readFn(void* h, void* buf, int len) {
        Wire* w = static_cast<Wire*>(h);
        size_t n = std::min({size_t(len), w->piece, w->bytes.size() - w->at});
        if (n == 0) return -1;
        std::memcpy(buf, w->bytes.data() + w->at, n);
        w->at += n;
        return int(n);
    }
    static int writeFn(void* h, void* buf, int len) {
        Wire* w = static_cast<Wire*>(h);
        w->bytes.insert(w->bytes.end(), static_cast<char*>(buf), static_cast<char*>(buf) + len);
        return len;
    }
    Wire(std::string const& stream, u_int fragment) {
        zonedb_dump_ret r;
        std::memset(&r, 0, sizeof r);
        std::string data = stream;
        r.dump.dump_len = u_int(data.size());
        r.dump.dump_val = &data[0];
        char empty[] = "";
        r.msg = empty;
        XDR x;
        xdrrec_create(&x, fragment, 0, this, readFn, writeFn);
        x.x_op = XDR_ENCODE;
        EXPECT_TRUE(xdr_zonedb_dump_ret(&x, &r));
        EXPECT_TRUE(xdrrec_endofrecord(&x, TRUE));
        xdr_destroy(&x);
    }
};

void visitRun(void* c, char const* first, u_int index, u_int n, u_int count) {
    static_cast<ZoneDbStreamReader*>(c)->elements(first, index, n, count);
}
void visitOne(void* c, char const* e, u_int index, u_int count) {
    static_cast<ZoneDbStreamReader*>(c)->element(e, index, count);
}

// Decodes the answer as the RPC library does, the reader told of its bytes.
bool decode(Wire& w, size_t piece, ZoneDbStreamReader& reader, zonedb_dump_ret& r) {
    std::memset(&r, 0, sizeof r);
    w.at = 0;
    w.piece = piece;
    reader.sendBegins(&r);
    XDR x;
    xdrrec_create(&x, 0, 0, &w, Wire::readFn, Wire::writeFn);
    x.x_op = XDR_DECODE;
    bool ok = xdrrec_skiprecord(&x) != 0;
    orv_xdr_visitor const hook{reader.elementRoutine(), &visitOne, &reader, &visitRun};
    orv_xdr_visitor const* previous = orv_xdr_set_visitor(&hook);
    ok = ok && orv_xdr_decode_reply(reinterpret_cast<xdrproc_t>(xdr_zonedb_dump_ret), &x, &r);
    orv_xdr_set_visitor(previous);
    xdr_destroy(&x);
    return ok;
}

std::string streamed(std::string const& stream, T query, u_int fragment, size_t piece) {
    Wire w(stream, fragment);
    ZoneDbStreamReader reader(query, kindOf);
    zonedb_dump_ret r;
    bool const ok = decode(w, piece, reader, r);
    EXPECT_TRUE(ok);
    EXPECT_EQ(stream, std::string(r.dump.dump_val, r.dump.dump_len));  // the record is as before
    Owned o{ok ? reader.finish(r.dump.dump_len) : nullptr};
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_zonedb_dump_ret), reinterpret_cast<char*>(&r));
    return describe(o.v);
}

std::string entry(int kind, std::string const& name, std::string const& members) {
    return std::string(1, char(kind)) + name + '\0' + members + '\0';
}

// A database of n zones, each of a port, a domain and port pair and an alias,
// in a zone set, with an alias, filler and the other kinds between them.
std::string database(int zones) {
    std::string s = entry(3, "al", "10:00:00:00:00:00:00:01;1,1");
    std::string set;
    for (int i = 0; i < zones; ++i) {
        std::string const name = "zone" + std::to_string(i);
        s += entry(2, name, "10:00:00:00:c9:00:00:" + std::to_string(i % 100) + ";1," + std::to_string(i % 64) + ";al");
        if (i % 7 == 0) s += std::string(1, char(200));  // filler
        set += name + ";";
    }
    s += entry(1, "cfg", set + "nowhere;;");
    s += entry(4, "ql", "1,2;zone1");
    s += entry(6, "fa", "H{10:00:00:00:00:00:00:02}");
    s += entry(8, "r8", "m1");
    s += entry(2, "", "1,3");  // no name: no entry
    s += char(5);
    s += entry(2, "after", "1,4");  // after the end: not read
    return s;
}

TEST(ZoneDbStreamReader, ReadsWhatTheWholeTextReadsInAnyPieces) {
    std::string const db = database(1500);
    for (T query : {T::DefinedDb, T::AllZones, T::ZoneSet, T::ZoneAlias}) {
        std::string const expected = whole(db, query);
        ASSERT_NE("(none)", expected);
        for (u_int fragment : {0u, 4000u, 100u})
            for (size_t piece : {size_t(1), size_t(7), size_t(4096), size_t(1) << 20}) {
                if (piece == 1 && fragment != 100u) continue;  // one slow pass is enough
                SCOPED_TRACE("query " + std::to_string(int(query)) + " fragment " + std::to_string(fragment) +
                             " piece " + std::to_string(piece));
                EXPECT_EQ(expected, streamed(db, query, fragment, piece));
            }
    }
}

TEST(ZoneDbStreamReader, LeavesToTheWholeReadingWhatItsTextReadsOtherwise) {
    struct Case {
        char const* what;
        std::string stream;
    };
    std::vector<Case> const cases = {
        {"a '|' in a member list", entry(2, "z", "1,1|2zz:1,2") + char(5)},
        {"a '|' in a name", entry(2, "z|x", "1,1") + char(5)},
        {"a '|' in a field of kind 8", entry(8, "r", "a|2q:1,1") + char(5)},
        {"a ':' in a name", entry(2, "z:y", "1,1") + char(5)},
        {"no end byte", entry(2, "z", "1,1")},
        {"cut inside an entry", entry(2, "z", "1,1").substr(0, 4)},
        {"only the end byte", std::string(1, char(5))},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ("(none)", streamed(c.stream, T::DefinedDb, 0, 3));
    }
    // The whole reading still reads the first kind as its text says.
    EXPECT_EQ("2 z: 1,1/8\n2 zz: 1,2/8\n", whole(cases[0].stream, T::DefinedDb));
    // A field of no kind of object is a field all the same: no objects, and
    // not a database without any.
    std::string const noObjects = std::string(1, char(0)) + entry(9, "n", "m") + char(7);
    EXPECT_EQ("", whole(noObjects, T::DefinedDb));
    EXPECT_EQ("", streamed(noObjects, T::DefinedDb, 0, 3));
}

TEST(ZoneDbStreamReader, EachTryStartsAfresh) {
    // A try cut midway, then the whole answer sent again: the objects of
    // the second alone, none of the first twice.
    std::string const db = database(40);
    Wire w(db, 0);
    ZoneDbStreamReader reader(T::DefinedDb, kindOf);
    zonedb_dump_ret r;
    w.bytes.resize(w.bytes.size() / 2);
    EXPECT_FALSE(decode(w, 64, reader, r));
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_zonedb_dump_ret), reinterpret_cast<char*>(&r));
    Wire again(db, 0);
    ASSERT_TRUE(decode(again, 64, reader, r));
    Owned o{reader.finish(r.dump.dump_len)};
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_zonedb_dump_ret), reinterpret_cast<char*>(&r));
    EXPECT_EQ(whole(db, T::DefinedDb), describe(o.v));

    // Bytes that are not the next ones (a visit out of order) and a length
    // other than the array's: none.
    ZoneDbStreamReader skipped(T::DefinedDb, kindOf);
    std::string const small = entry(2, "z", "1,1") + char(5);
    skipped.elements(small.data(), 0, 2, u_int(small.size()));
    skipped.elements(small.data() + 3, 3, u_int(small.size()) - 3, u_int(small.size()));
    EXPECT_EQ(nullptr, skipped.finish(small.size()));
    ZoneDbStreamReader other(T::DefinedDb, kindOf);
    other.elements(small.data(), 0, u_int(small.size()), u_int(small.size()));
    EXPECT_EQ(nullptr, other.finish(small.size() + 1));
}

}  // namespace
