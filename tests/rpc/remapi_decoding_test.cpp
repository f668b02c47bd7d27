// Decoding of the switch RPC program's replies: what a decoded record holds,
// which replies must be refused, and that truncated, damaged or random
// replies fail cleanly and are released completely by xdr_free.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <type_traits>

#include "rpc/remapi_xdr_bounds.h"
#include "tests/rpc/xdr_test_util.h"

using namespace xdrtest;

namespace {

TEST(RemapiDecoding, EmptyListDecodesToCountZeroAndNullPointer) {
    Decoded<rapi_listret> d((xdrproc_t)xdr_rapi_listret);
    ASSERT_TRUE(d.from(Wire().u(0).str("none").u(0)));
    EXPECT_EQ(0u, d.rec.list.list_len);
    EXPECT_EQ(nullptr, d.rec.list.list_val);
    EXPECT_STREQ("none", d.rec.msg);
}

TEST(RemapiDecoding, ListAndRejectionTextsAreDecoded) {
    Decoded<rapi_listret> d((xdrproc_t)xdr_rapi_listret);
    ASSERT_TRUE(d.from(Wire().u(uint32_t(-2)).str("no such zone").u(2).str("a").str("bcde")));
    EXPECT_EQ(-2, d.rec.status);
    EXPECT_STREQ("no such zone", d.rec.msg);
    ASSERT_EQ(2u, d.rec.list.list_len);
    EXPECT_STREQ("a", d.rec.list.list_val[0]);
    EXPECT_STREQ("bcde", d.rec.list.list_val[1]);
}

TEST(RemapiDecoding, ManagementResultWithoutBody) {
    Decoded<ms_result> d((xdrproc_t)xdr_ms_result);
    ASSERT_TRUE(d.from(Wire().u(0).str("").u(0x55).u(0x402)));
    EXPECT_EQ(0, d.rec.status);
    EXPECT_STREQ("", d.rec.msg);
    EXPECT_EQ(0x55u, d.rec.reserved);
    EXPECT_EQ(0x402, d.rec.resp.code);
}

// The body follows the code the switch sends back, whatever was asked.
TEST(RemapiDecoding, ManagementResultBodyFollowsAnsweredCode) {
    Decoded<ms_result> d((xdrproc_t)xdr_ms_result);
    ASSERT_TRUE(d.from(Wire().u(7).str("denied").u(0).u(0x509).u(0x00050002)));
    EXPECT_EQ(7, d.rec.status);
    EXPECT_STREQ("denied", d.rec.msg);
    EXPECT_EQ(0x00050002, d.rec.resp.ms_resp_res_u.ivalue);

    Decoded<ms_result> unknown((xdrproc_t)xdr_ms_result);
    ASSERT_TRUE(unknown.from(Wire().u(0).str("").u(0).u(0x406)));
    EXPECT_EQ(0x406, unknown.rec.resp.code);
}

TEST(RemapiDecoding, EnclosureWithoutFansHasEmptyFanList) {
    Wire w;
    w.zeros(16).u(1).u(1).zeros(8).u(0).u(0).u(0);
    Decoded<switch_enclosure_resp> d((xdrproc_t)xdr_switch_enclosure_resp);
    ASSERT_TRUE(d.from(w));
    EXPECT_EQ(1u, d.rec.switches.switches_len);
    EXPECT_EQ(0u, d.rec.fans.fans_len);
    EXPECT_EQ(nullptr, d.rec.fans.fans_val);
}

// A character unit keeps its low 8 bits; a u_short unit its low 16 bits.
TEST(RemapiDecoding, NarrowFieldsKeepTheirLowBits) {
    Decoded<sfversion_res> v((xdrproc_t)xdr_sfversion_res);
    Wire w;
    w.u(0).u(0x141).u(0xffffff42);
    w.zeros(30);
    ASSERT_TRUE(v.from(w));
    EXPECT_EQ('A', v.rec.fw_version[0]);
    EXPECT_EQ('B', v.rec.fw_version[1]);

    Decoded<arrEnable_t> a((xdrproc_t)xdr_arrEnable_t);
    ASSERT_TRUE(a.from(Wire().u(1).u(0x00011389)));
    EXPECT_EQ(0x1389, a.rec.port);
}

TEST(RemapiDecoding, ZoneDatabaseSizeFields) {
    Decoded<cfg_size_result> d((xdrproc_t)xdr_cfg_size_result);
    ASSERT_TRUE(d.from(Wire().u(0).str("").u(0xff000010).u(0x100000)));
    EXPECT_EQ(0xff, (uint32_t(d.rec.used) >> 24) & 0xff);
    EXPECT_EQ(0x10, d.rec.used & 0xffffff);
    EXPECT_EQ(0x100000, d.rec.max);
}

// The pass-through answer: status 0, payload the encoding of code 0x632
// and an int, each byte of it one unit.
TEST(RemapiDecoding, PassThroughPayloadUnwrapsToInnerAnswer) {
    Bytes inner = Wire().u(0x632).u(0xfffffffe);
    std::string innerText(inner.begin(), inner.end());
    Decoded<ms2_result> outer((xdrproc_t)xdr_ms2_result);
    ASSERT_TRUE(outer.from(Wire().u(0).charArray(innerText)));
    ASSERT_EQ(0, outer.rec.status);
    ASSERT_EQ(8u, outer.rec.payload.payload_len);

    Bytes payload(outer.rec.payload.payload_val, outer.rec.payload.payload_val + 8);
    Decoded<fc_ng2_res_arg> res((xdrproc_t)xdr_fc_ng2_res_arg);
    ASSERT_TRUE(res.from(payload));
    EXPECT_EQ(FC_NG2_SET_SNMP, res.rec.code);
    EXPECT_EQ(-2, res.rec.fc_ng2_res_arg_u.result);
}

TEST(RemapiDecoding, GenericMonitorAnswerIsOneInt) {
    Decoded<kvr_gpmc_bytype_res_t> d((xdrproc_t)xdr_kvr_gpmc_bytype_res_t);
    ASSERT_TRUE(d.from(Wire().u(999).u(4)));
    EXPECT_EQ(4, d.rec.kvr_gpmc_bytype_res_t_u.generic);
}

// Fields larger than the first allocation step decode whole: texts, packed
// byte blocks (with padding after an odd length) and character arrays.
TEST(RemapiDecoding, LargeFieldsDecodeWhole) {
    for (size_t n : {4095u, 4096u, 4097u, 10001u, 70000u}) {
        SCOPED_TRACE(n);
        std::string big(n, '\0');
        for (size_t i = 0; i < n; ++i) big[i] = char('a' + i % 26);

        Decoded<rapi_res> text((xdrproc_t)xdr_rapi_res);
        ASSERT_TRUE(text.from(Wire().u(0).str(big)));
        EXPECT_EQ(big, std::string(text.rec.msg));

        Decoded<ms_download_arg> block((xdrproc_t)xdr_ms_download_arg);
        ASSERT_TRUE(block.from(Wire().zeros(11).str(big)));
        ASSERT_EQ(n, block.rec.data.data_len);
        EXPECT_EQ(big, std::string(block.rec.data.data_val, n));

        Decoded<zonedb_dump_ret> dump((xdrproc_t)xdr_zonedb_dump_ret);
        ASSERT_TRUE(dump.from(Wire().charArray(big).u(0).str("")));
        ASSERT_EQ(n, dump.rec.dump.dump_len);
        EXPECT_EQ(big, std::string(dump.rec.dump.dump_val, n));

        // the same block one byte short fails and leaves nothing behind
        Bytes cut = Wire().zeros(11).str(big);
        cut.resize(cut.size() - ((n % 4) ? 4 - n % 4 : 0) - 1);
        Decoded<ms_download_arg> shortBlock((xdrproc_t)xdr_ms_download_arg);
        EXPECT_FALSE(shortBlock.from(cut));
        EXPECT_EQ(nullptr, shortBlock.rec.data.data_val);
    }
}

// Replies the routines must refuse, next to ones they must accept.
struct DecodeCase {
    const char* name;
    xdrproc_t proc;
    size_t recSize;
    Bytes wire;
    bool accepted;
};

#define DCASE(name, type, wire, ok) \
    DecodeCase { name, (xdrproc_t)xdr_##type, sizeof(type), wire, ok }

std::vector<DecodeCase> decodeCases() {
    std::string n64(64, 'n'), n65(65, 'n'), m256(256, 'm'), m257(257, 'm');
    return {
        DCASE("string<64> at its limit", rgroup_info, Wire().u(1).str(n64).str("m"), true),
        DCASE("string<64> one past", rgroup_info, Wire().u(1).str(n65).str("m"), false),
        DCASE("string<256> at its limit", rgroup_info, Wire().u(1).str("n").str(m256), true),
        DCASE("string<256> one past", rgroup_info, Wire().u(1).str("n").str(m257), false),
        DCASE("string<> takes 257", rgroup_info_nolimit, Wire().u(1).str("n").str(m257), true),
        DCASE("ms_splatinfo_req 1", ms_splatinfo_req, Wire().u(1), true),
        DCASE("ms_splatinfo_req 7", ms_splatinfo_req, Wire().u(7), false),
        DCASE("destAddress kind 3", destAddress, Wire().u(3).u(0), false),
        DCASE("fc_ng2_res_arg 0x62f", fc_ng2_res_arg, Wire().u(0x62f).u(0), false),
        DCASE("diag_resp_res 0x105", diag_resp_res, Wire().u(0x105), false),
        DCASE("diag_resp_res 0x103 text", diag_resp_res, Wire().u(0x103).str("pass"), true),
        DCASE("diag_result unknown code", diag_result, Wire().u(0).u(0x999), false),
        DCASE("fdmi_result unknown code", fdmi_result, Wire().u(0).str("").u(0x104), false),
        DCASE("kvr_gpmc_bytype_res_t 13", kvr_gpmc_bytype_res_t, Wire().u(13).u(0), false),
        DCASE("ns_result 0x218 has no body", ns_result, Wire().u(0).str("").u(0).u(0x218), true),
        DCASE("ns_result unknown code", ns_result, Wire().u(0).str("").u(0).u(0x4242), true),
        DCASE("mps_result unknown code", mps_result, Wire().u(0).str("").u(0).u(0x300), true),
        DCASE("rtrap_result unknown code", rtrap_result, Wire().u(0).str("").u(0).u(5), true),
        DCASE("hba_mgmt_result 0x133 no body", hba_mgmt_result, Wire().u(0).str("").u(0).u(0x133), true),
        DCASE("hba_mgmt_result other code needs its int", hba_mgmt_result, Wire().u(0).str("").u(0).u(0x134), false),
        DCASE("string length beyond the reply", rapi_res, Wire().u(0).u(100).u(0x41414141), false),
        DCASE("array count beyond the reply", rapi_listret, Wire().u(0).str("").u(0xffffffff), false),
        DCASE("char<> count beyond the reply", zonedb_dump_ret, Wire().u(0x7fffffff).u(1), false),
        DCASE("opaque count beyond the reply", ms_download_arg, Wire().zeros(11).u(0xfffffff0), false),
    };
}

TEST(RemapiDecoding, RefusedAndAcceptedReplies) {
    for (const auto& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        std::vector<char> rec(c.recSize, 0);
        XDR x;
        xdrmem_create(&x, (char*)c.wire.data(), u_int(c.wire.size()), XDR_DECODE);
        EXPECT_EQ(c.accepted, c.proc(&x, rec.data()) != 0);
        xdr_destroy(&x);
        xdr_free(c.proc, rec.data());
    }
}

// Decoding refuses a field whose memory would pass the decode limit,
// before allocating it, even when the bytes are all there.
TEST(RemapiDecoding, DecodeLimitRefusesOversizedFields) {
    size_t previous = orv_xdr_set_decode_limit(16);
    std::string sixteen(16, 'x'), seventeen(17, 'x');
    struct Case {
        const char* name;
        xdrproc_t proc;
        size_t recSize;
        Bytes wire;
        bool accepted;
    } cases[] = {
        {"string of 15", (xdrproc_t)xdr_rapi_res, sizeof(rapi_res), Wire().u(0).str(std::string(15, 'x')), true},
        {"string of 16 (17 with its NUL)", (xdrproc_t)xdr_rapi_res, sizeof(rapi_res), Wire().u(0).str(sixteen), false},
        {"char<> of 16", (xdrproc_t)xdr_zonedb_dump_ret, sizeof(zonedb_dump_ret),
         Wire().charArray(sixteen).u(0).str(""), true},
        {"char<> of 17", (xdrproc_t)xdr_zonedb_dump_ret, sizeof(zonedb_dump_ret),
         Wire().charArray(seventeen).u(0).str(""), false},
        {"opaque<> of 17", (xdrproc_t)xdr_ms_download_arg, sizeof(ms_download_arg),
         Wire().zeros(11).str(seventeen), false},
        {"int<> of 4", (xdrproc_t)xdr_ms_gpath_resp, sizeof(ms_gpath_resp), Wire().u(0).u(4).zeros(4), true},
        {"int<> of 5", (xdrproc_t)xdr_ms_gpath_resp, sizeof(ms_gpath_resp), Wire().u(0).u(5).zeros(5), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> rec(c.recSize, 0);
        EXPECT_EQ(c.accepted, decode(c.proc, c.wire, rec.data()));
        xdr_free(c.proc, rec.data());
    }
    orv_xdr_set_decode_limit(previous);
    EXPECT_EQ(ORV_XDR_DEFAULT_DECODE_LIMIT, orv_xdr_set_decode_limit(0));
}

}  // namespace

namespace {

// An XDR stream over the same bytes that never lends its buffer: every fixed
// vector is then read element by element, as from a record whose units lie
// across two fragments.
struct UnlentStream {
    explicit UnlentStream(const Bytes& in) {
        xdrmem_create(&x, const_cast<char*>(reinterpret_cast<const char*>(in.data())), u_int(in.size()),
                      XDR_DECODE);
        ops = *x.x_ops;
        ops.x_inline = [](XDR*, u_int) -> int32_t* { return nullptr; };
        x.x_ops = &ops;
    }
    ~UnlentStream() { xdr_destroy(&x); }
    XDR x;
    std::remove_const_t<std::remove_pointer_t<decltype(XDR::x_ops)>> ops;
};

// A fabric's switches with their modules and ports, as the discovery reads
// them: the WWNs and names (fixed vectors) decode the same from the stream's
// buffer and element by element.
TEST(RemapiDecoding, FixedVectorsDecodeAlikeFromTheBufferAndElementByElement) {
    Wire w;
    w.u(256).u(1).u(2).u(3).u(4).u(3);  // depth, v1..v4, three switches
    for (uint32_t s = 0; s < 3; ++s) {
        w.bytesAsUnits(wwnBytes(uint8_t(0x10 * s + 1)));
        w.u(0x0300006d).u(s).u(7);
        w.u(1).u(0).u(s + 1);  // one module, ports 0..s+1
        w.u(s + 2);
        for (uint32_t p = 0; p < s + 2; ++p) w.bytesAsUnits(wwnBytes(uint8_t(0x80 + 8 * p + s)));
    }
    Bytes wire = w;

    Decoded<ms_gfabric_msg> lent((xdrproc_t)xdr_ms_gfabric_msg);
    ASSERT_TRUE(lent.from(wire));
    Decoded<ms_gfabric_msg> unlent((xdrproc_t)xdr_ms_gfabric_msg);
    {
        UnlentStream in(wire);
        ASSERT_TRUE(xdr_ms_gfabric_msg(&in.x, &unlent.rec));
    }
    for (ms_gfabric_msg* m : {&lent.rec, &unlent.rec}) {
        ASSERT_EQ(3u, m->switches.switches_len);
        for (uint32_t s = 0; s < 3; ++s) {
            ms_gsw_msg const& sw = m->switches.switches_val[s];
            EXPECT_EQ(wwnBytes(uint8_t(0x10 * s + 1)), Bytes(sw.wwn, sw.wwn + 8));
            EXPECT_EQ(0x0300006d, sw.version_word);
            ASSERT_EQ(s + 2, sw.wwns.wwns_len);
            for (uint32_t p = 0; p < s + 2; ++p)
                EXPECT_EQ(wwnBytes(uint8_t(0x80 + 8 * p + s)), Bytes(sw.wwns.wwns_val[p], sw.wwns.wwns_val[p] + 8));
        }
    }

    // Units of characters and bytes keep their low 8 bits either way; those
    // of words the whole unit.
    Wire text;
    text.u(0).u(0x141).u(0xffffff42).zeros(30);
    Wire counters;
    for (uint32_t i = 0; i < 12; ++i) counters.u(0xfffffff0u + i);
    for (bool lend : {true, false}) {
        SCOPED_TRACE(lend ? "from the buffer" : "element by element");
        sfversion_res v;
        std::memset(&v, 0, sizeof v);
        ms_gperr_resp e;
        std::memset(&e, 0, sizeof e);
        if (lend) {
            ASSERT_TRUE(decode((xdrproc_t)xdr_sfversion_res, text.bytes(), &v));
            ASSERT_TRUE(decode((xdrproc_t)xdr_ms_gperr_resp, counters.bytes(), &e));
        } else {
            UnlentStream a(text.bytes()), b(counters.bytes());
            ASSERT_TRUE(xdr_sfversion_res(&a.x, &v));
            ASSERT_TRUE(xdr_ms_gperr_resp(&b.x, &e));
        }
        EXPECT_EQ('A', v.fw_version[0]);
        EXPECT_EQ('B', v.fw_version[1]);
        EXPECT_EQ(int32_t(0xfffffff0u), e.counters[0]);
        EXPECT_EQ(int32_t(0xfffffffbu), e.counters[11]);
    }
}

// A stream that lends its buffer only in pieces within windows of `window`
// bytes, as a record stream lends what is left of its buffer: character
// arrays decode alike whichever pieces their runs meet.
struct WindowedStream {
    static inline size_t window = 0;
    static inline decltype(XDR::x_ops) memOps = nullptr;
    WindowedStream(const Bytes& in, size_t w) {
        xdrmem_create(&x, const_cast<char*>(reinterpret_cast<const char*>(in.data())), u_int(in.size()), XDR_DECODE);
        memOps = x.x_ops;
        ops = *x.x_ops;
        ops.x_inline = [](XDR* s, u_int len) -> int32_t* {
            size_t at = xdr_getpos(s);
            if (len > window || at % window + len > window) return nullptr;
            return memOps->x_inline(s, len);
        };
        x.x_ops = &ops;
        window = w;
    }
    ~WindowedStream() { xdr_destroy(&x); }
    XDR x;
    std::remove_const_t<std::remove_pointer_t<decltype(XDR::x_ops)>> ops;
};

TEST(RemapiDecoding, CharacterArraysDecodeAlikeFromAnyPiecesOfTheBuffer) {
    std::string big(9001, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 % 251);
    Bytes wire = Wire().charArray(big).u(0).str("");
    for (size_t window : {4u, 8u, 12u, 100u, 4096u, 16384u, 1u << 20}) {
        SCOPED_TRACE(window);
        zonedb_dump_ret r;
        std::memset(&r, 0, sizeof r);
        {
            WindowedStream in(wire, window);
            ASSERT_TRUE(xdr_zonedb_dump_ret(&in.x, &r));
        }
        ASSERT_EQ(big.size(), r.dump.dump_len);
        EXPECT_EQ(big, std::string(r.dump.dump_val, r.dump.dump_len));
        xdr_free((xdrproc_t)xdr_zonedb_dump_ret, reinterpret_cast<char*>(&r));
    }
    // A unit's high bytes are dropped as the element routine drops them.
    Wire high;
    high.u(3).u(0x141).u(0xffffff42).u(0x7f).u(0).str("");
    zonedb_dump_ret r;
    std::memset(&r, 0, sizeof r);
    ASSERT_TRUE(decode((xdrproc_t)xdr_zonedb_dump_ret, high.bytes(), &r));
    ASSERT_EQ(3u, r.dump.dump_len);
    EXPECT_EQ("AB\x7f", std::string(r.dump.dump_val, 3));
    xdr_free((xdrproc_t)xdr_zonedb_dump_ret, reinterpret_cast<char*>(&r));
}

// A switch's list of port WWNs decodes alike in runs of whole WWNs from any
// pieces of the buffer and WWN by WWN; a unit's high bytes are dropped
// either way; the list is released whole.
TEST(RemapiDecoding, WwnListsDecodeAlikeFromAnyPiecesOfTheBuffer) {
    uint32_t const ports = 700;  // more than one run
    Wire w;
    w.u(256).u(0).u(0).u(0).u(0).u(1);
    w.bytesAsUnits(wwnBytes(1)).u(0x0300006d).u(0).u(0).u(1).u(0).u(ports - 1);
    w.u(ports);
    for (uint32_t p = 0; p < ports; ++p) {
        w.u(0x100 | (p & 0xff)).u(p >> 8);  // the first unit's high bytes set
        for (int b = 2; b < 8; ++b) w.u(uint32_t(p * 8 + b) & 0xff);
    }
    Bytes wire = w;
    auto expectPorts = [&](ms_gfabric_msg const& m) {
        ASSERT_EQ(1u, m.switches.switches_len);
        ms_gsw_msg const& sw = m.switches.switches_val[0];
        ASSERT_EQ(ports, sw.wwns.wwns_len);
        for (uint32_t p = 0; p < ports; ++p) {
            unsigned char const* got = sw.wwns.wwns_val[p];
            ASSERT_EQ(p & 0xff, got[0]) << p;
            ASSERT_EQ(p >> 8, got[1]) << p;
            for (int b = 2; b < 8; ++b) ASSERT_EQ((p * 8 + b) & 0xff, got[b]) << p;
        }
    };
    {
        Decoded<ms_gfabric_msg> unlent((xdrproc_t)xdr_ms_gfabric_msg);
        UnlentStream in(wire);
        ASSERT_TRUE(xdr_ms_gfabric_msg(&in.x, &unlent.rec));
        expectPorts(unlent.rec);
    }
    for (size_t window : {4u, 28u, 32u, 36u, 100u, 4096u, 1u << 20}) {
        SCOPED_TRACE(window);
        Decoded<ms_gfabric_msg> m((xdrproc_t)xdr_ms_gfabric_msg);
        WindowedStream in(wire, window);
        ASSERT_TRUE(xdr_ms_gfabric_msg(&in.x, &m.rec));
        expectPorts(m.rec);
    }
}

// A reply that ends inside a switch's WWN list fails, and what it decoded is
// released whole.
TEST(RemapiDecoding, FabricReplyCutInsideAWwnFailsAndIsReleased) {
    Wire w;
    w.u(256).u(0).u(0).u(0).u(0).u(1);
    w.bytesAsUnits(wwnBytes(1)).u(0x0300006d).u(0).u(0).u(0).u(3);
    w.bytesAsUnits(wwnBytes(0x80)).bytesAsUnits(wwnBytes(0x88));
    Bytes cut = w;
    cut.resize(cut.size() - 12);  // the second port's WWN lacks three units
    Decoded<ms_gfabric_msg> m((xdrproc_t)xdr_ms_gfabric_msg);
    EXPECT_FALSE(m.from(cut));
}

}  // namespace
