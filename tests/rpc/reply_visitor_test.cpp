// The element visitor of the bounded decoding: the fabric's discovery answer
// decoded from a record stream with a visitor of its switch elements gives
// exactly the record the plain decoding gives, and the visitor sees each
// element once, complete, in order, before the next is read; cut-off and
// malformed answers fail alike either way and free everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "remapi.h"
#include "rpc/remapi_xdr_bounds.h"
#include "xdr_test_util.h"

using namespace xdrtest;

namespace {

// A discovery answer of n switches of varying size.
struct Answer {
    explicit Answer(u_int n) {
        std::memset(&res, 0, sizeof res);
        res.status = 0;
        res.msg = text("fine");
        res.resp.code = MS_DISCOVER_FABRIC;
        ms_gfabric_msg& f = res.resp.ms_resp_res_u.gfabric;
        f.depth = FABRIC_DISCOVER_PORTS;
        f.v1 = 1;
        f.v4 = 4;
        f.switches.switches_len = n;
        f.switches.switches_val = alloc<ms_gsw_msg>(n);
        for (u_int i = 0; i < n; ++i) {
            ms_gsw_msg& s = f.switches.switches_val[i];
            setWwn(s.wwn, uint8_t(i));
            s.version_word = int((i % 4) << 24 | 'A');
            s.word = 0x1234 + i;
            s.value = int(i);
            u_int modules = i % 3, ports = (i * 7) % 65;
            s.modules.modules_len = modules;
            s.modules.modules_val = modules ? alloc<pmodule_msg>(modules) : nullptr;
            for (u_int m = 0; m < modules; ++m) s.modules.modules_val[m] = {int(m * 16), int(m * 16 + 15)};
            s.wwns.wwns_len = ports;
            s.wwns.wwns_val = ports ? alloc<pwwn_t>(ports) : nullptr;
            for (u_int p = 0; p < ports; ++p) setWwn(s.wwns.wwns_val[p], uint8_t(i + p));
        }
    }
    ~Answer() { xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), reinterpret_cast<char*>(&res)); }
    Bytes bytes() {
        Bytes b;
        EXPECT_TRUE(encode(reinterpret_cast<xdrproc_t>(xdr_ms_result), &res, b, 4 << 20));
        return b;
    }
    ms_result res;
};

// A record stream of the bytes: fragments of at most 'fragment' bytes, read
// back in pieces of at most 'piece' bytes.
struct Stream {
    Bytes wire;
    size_t at = 0, piece = 0;

    static int readFn(void* h, void* buf, int len) {
        Stream* s = static_cast<Stream*>(h);
        size_t n = std::min({size_t(len), s->piece, s->wire.size() - s->at});
        if (n == 0) return -1;  // the peer is gone
        std::memcpy(buf, s->wire.data() + s->at, n);
        s->at += n;
        return int(n);
    }
    static int writeFn(void* h, void* buf, int len) {
        Stream* s = static_cast<Stream*>(h);
        auto* p = static_cast<uint8_t*>(buf);
        s->wire.insert(s->wire.end(), p, p + len);
        return len;
    }
    Stream(Bytes const& body, u_int fragment, size_t readPiece) : piece(readPiece) {
        XDR x;
        xdrrec_create(&x, fragment, 0, this, readFn, writeFn);
        x.x_op = XDR_ENCODE;
        EXPECT_TRUE(xdr_opaque(&x, const_cast<char*>(reinterpret_cast<char const*>(body.data())), u_int(body.size())));
        EXPECT_TRUE(xdrrec_endofrecord(&x, TRUE));
        xdr_destroy(&x);
    }
    // The record stream cut after that many bytes.
    void cut(size_t bytes) { wire.resize(std::min(bytes, wire.size())); }
};

// What the visitor saw: each element's bytes at its visit, with its index and
// the answer's length, and the status and command already decoded then.
struct Seen {
    ms_result const* record = nullptr;
    std::vector<u_int> indexes, counts;
    std::vector<Bytes> elements;
    std::vector<int> statuses, codes;
    bool nestedVisitor = false;

    static void visit(void* context, char const* element, u_int index, u_int count) {
        Seen* s = static_cast<Seen*>(context);
        s->indexes.push_back(index);
        s->counts.push_back(count);
        s->statuses.push_back(s->record->status);
        s->codes.push_back(int(s->record->resp.code));
        s->nestedVisitor = s->nestedVisitor || orv_xdr_set_visitor(nullptr) != nullptr;
        Bytes b;
        auto* m = reinterpret_cast<ms_gsw_msg*>(const_cast<char*>(element));
        EXPECT_TRUE(encode(reinterpret_cast<xdrproc_t>(xdr_ms_gsw_msg), m, b));
        s->elements.push_back(b);
    }
};

// Decodes the record stream into a cleared record, with or without a visitor.
bool decodeStream(Stream& s, ms_result* out, Seen* seen) {
    std::memset(out, 0, sizeof *out);
    s.at = 0;
    XDR x;
    xdrrec_create(&x, 0, 0, &s, Stream::readFn, Stream::writeFn);
    x.x_op = XDR_DECODE;
    bool ok = xdrrec_skiprecord(&x) != 0;
    orv_xdr_visitor const visitor{reinterpret_cast<xdrproc_t>(xdr_ms_gsw_msg), &Seen::visit, seen, nullptr};
    orv_xdr_visitor const* previous = nullptr;
    if (seen != nullptr) {
        seen->record = out;
        previous = orv_xdr_set_visitor(&visitor);
    }
    ok = ok && orv_xdr_decode_reply(reinterpret_cast<xdrproc_t>(xdr_ms_result), &x, out);
    if (seen != nullptr) {
        EXPECT_EQ(&visitor, orv_xdr_set_visitor(previous));
    }
    xdr_destroy(&x);
    return ok;
}

Bytes encoded(ms_result* r) {
    Bytes b;
    EXPECT_TRUE(encode(reinterpret_cast<xdrproc_t>(xdr_ms_result), r, b, 4 << 20));
    return b;
}

void release(ms_result* r) { xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), reinterpret_cast<char*>(r)); }

}  // namespace

TEST(ReplyVisitor, VisitedDecodingGivesThePlainRecordAndEachElementOnceInOrder) {
    struct Case {
        u_int switches;
        u_int fragment;  // bytes per record fragment
        size_t piece;    // bytes per read
    } const cases[] = {{0, 4000, 4000}, {1, 4000, 4000}, {5, 4000, 1000}, {239, 4000, 4000},
                       {60, 128, 37},   {17, 4000, 5}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.switches << " switches, fragments of " << c.fragment << ", reads of "
                                        << c.piece);
        Answer answer(c.switches);
        Stream s(answer.bytes(), c.fragment, c.piece);
        ms_result plain, visited;
        ASSERT_TRUE(decodeStream(s, &plain, nullptr));
        Seen seen;
        ASSERT_TRUE(decodeStream(s, &visited, &seen));
        EXPECT_EQ(encoded(&plain), encoded(&visited));
        EXPECT_EQ(answer.bytes(), encoded(&visited));
        ms_gfabric_msg const& f = visited.resp.ms_resp_res_u.gfabric;
        ASSERT_EQ(c.switches, seen.indexes.size());
        for (u_int i = 0; i < c.switches; ++i) {
            EXPECT_EQ(i, seen.indexes[i]);
            EXPECT_EQ(c.switches, seen.counts[i]);
            EXPECT_EQ(0, seen.statuses[i]);
            EXPECT_EQ(int(MS_DISCOVER_FABRIC), seen.codes[i]);
            Bytes final;
            ASSERT_TRUE(encode(reinterpret_cast<xdrproc_t>(xdr_ms_gsw_msg), &f.switches.switches_val[i], final));
            EXPECT_EQ(final, seen.elements[i]) << "element " << i;
        }
        EXPECT_FALSE(seen.nestedVisitor);
        release(&plain);
        release(&visited);
    }
}

TEST(ReplyVisitor, OnlyTheElementsOfItsRoutineAreVisited) {
    // A single switch answer (0x502) holds one ms_gsw_msg but no array of them;
    // its port list is an array of another routine.
    ms_result one;
    std::memset(&one, 0, sizeof one);
    one.msg = text("");
    one.resp.code = MS_DISCOVER_SWITCH;
    ms_gsw_msg& s = one.resp.ms_resp_res_u.gsw;
    s.wwns.wwns_len = 3;
    s.wwns.wwns_val = alloc<pwwn_t>(3);
    Bytes b = encoded(&one);
    release(&one);
    Stream stream(b, 4000, 4000);
    ms_result out;
    Seen seen;
    ASSERT_TRUE(decodeStream(stream, &out, &seen));
    EXPECT_TRUE(seen.indexes.empty());
    EXPECT_EQ(b, encoded(&out));
    release(&out);
}

TEST(ReplyVisitor, CutOffAnswerFailsAsThePlainDecodingAndVisitsOnlyWholeElements) {
    Answer answer(40);
    Bytes body = answer.bytes();
    Stream whole(body, 256, 100);
    // Element boundaries in the body: the head (status, message, reserved,
    // code, depth, four numbers, length) then each element's encoding.
    std::vector<size_t> ends;
    size_t at = 4 + 8 + 4 + 4 + 4 + 16 + 4;
    for (u_int i = 0; i < 40; ++i) {
        Bytes e;
        ASSERT_TRUE(encode(reinterpret_cast<xdrproc_t>(xdr_ms_gsw_msg),
                           &answer.res.resp.ms_resp_res_u.gfabric.switches.switches_val[i], e));
        at += e.size();
        ends.push_back(at);
    }
    ASSERT_EQ(body.size(), ends.back());
    for (size_t cut : {size_t(0), size_t(3), size_t(40), whole.wire.size() / 3, whole.wire.size() / 2,
                       whole.wire.size() - 1}) {
        SCOPED_TRACE(testing::Message() << "cut after " << cut << " of " << whole.wire.size() << " bytes");
        Stream s = whole;
        s.cut(cut);
        ms_result plain, visited;
        EXPECT_FALSE(decodeStream(s, &plain, nullptr));
        Seen seen;
        EXPECT_FALSE(decodeStream(s, &visited, &seen));
        release(&plain);  // partial records: freed without leaks (checked by the sanitizer)
        release(&visited);
        // The stream's payload bytes that arrived: each 256-byte fragment
        // carries a 4-byte mark.
        size_t payload = cut - std::min(cut, 4 * ((cut + 255) / 256));
        size_t whole_elements = size_t(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= payload; }));
        EXPECT_LE(seen.indexes.size(), whole_elements);
        for (size_t i = 0; i < seen.indexes.size(); ++i) EXPECT_EQ(i, seen.indexes[i]);
    }
}

TEST(ReplyVisitor, MalformedLengthsFailAsThePlainDecoding) {
    Wire head;
    head.u(0).str("").u(0).u(MS_DISCOVER_FABRIC).u(FABRIC_DISCOVER_PORTS).zeros(4);
    // A length no memory limit allows; a length beyond the elements sent;
    // an element whose port list claims more than arrives.
    Wire huge = head;
    huge.u(0xffffffffu);
    Wire longer = head;
    longer.u(3).chars("", 8).u(0).u(0).u(0).u(0).u(0);
    Wire badPorts = head;
    badPorts.u(1).chars("", 8).u(0).u(0).u(0).u(0).u(1000000);
    for (Bytes const& b : {huge.bytes(), longer.bytes(), badPorts.bytes()}) {
        Stream s(b, 4000, 4000);
        ms_result plain, visited;
        EXPECT_FALSE(decodeStream(s, &plain, nullptr));
        Seen seen;
        EXPECT_FALSE(decodeStream(s, &visited, &seen));
        release(&plain);
        release(&visited);
        EXPECT_LE(seen.indexes.size(), 1u);
    }
}
