// Encodings of the switch RPC program's messages, compared with byte counts
// and byte strings worked out by hand from the message layouts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/rpc/xdr_test_util.h"

using namespace xdrtest;

namespace {

// One message kind: how to build and encode it, and what must come out.
// When `expected` is empty only the byte count is compared.
struct EncodeCase {
    // Printed through SCOPED_TRACE when a check fails. Cases pushed from a loop share one name, so
    // the trace alone does not tell which code failed.
    const char* name;
    // Builds the record inside the call, so texts and arrays held in locals live until the
    // encoding is done.
    std::function<bool(Bytes&)> encode;
    // Length of the whole message in bytes. XDR works in units of 4 bytes, so each size is a
    // multiple of 4.
    size_t size;
    Bytes expected;
};

// For records that own no heap memory: they hold plain values or point at arrays on the caller's
// stack. Such a record must not go through encFree, whose xdr_free would try to free the stack
// arrays.
template <typename T>
bool enc(xdrproc_t p, T& rec, Bytes& out) {
    return encode(p, &rec, out);
}

// Encodes a record and releases what it owns afterwards.
template <typename T>
bool encFree(xdrproc_t p, T& rec, Bytes& out) {
    // The result is kept in a variable because the record must be released whether or not the
    // encoding succeeded.
    bool ok = encode(p, &rec, out);
    xdr_free(p, (char*)&rec);
    return ok;
}

// As an XDR string this takes 28 bytes: 4 for the length, 23 characters and 1 byte of padding.
const std::string k23 = "10:00:00:00:c9:2b:3c:4d";   // 23 characters

// Builds the table of messages with their expected encodings. Sizes are mostly left as sums in
// field order, so a changed layout can be traced to one term. Two rules explain most of them: a
// character in a fixed or counted character array fills a whole 4-byte unit, while strings and
// opaque blocks are packed and padded to a multiple of 4.
std::vector<EncodeCase> encodeCases() {
    std::vector<EncodeCase> v;

    // --- login, identity, zoning, host registrations
    v.push_back({"auth_res",
                 [](Bytes& o) {
                     // The 8 bytes of the WWN travel as 8 units, which gives 4 + 32 + 4 = 40
                     // bytes. setWwn and wwnBytes must be given the same start value, here 0x10,
                     // for record and expectation to agree.
                     auth_res r{};
                     r.access_level = 3;
                     setWwn(r.wwn, 0x10);
                     r.number = 0x12345678;
                     return enc((xdrproc_t)xdr_auth_res, r, o);
                 },
                 40, Wire().u(3).bytesAsUnits(wwnBytes(0x10)).u(0x12345678)});
    v.push_back({"sfversion_res",
                 [](Bytes& o) {
                     // The empty braces zero the record, so the 26 characters after the version
                     // text are sent as zero units.
                     sfversion_res r{};
                     r.status = 0;
                     strcpy(r.fw_version, "v7.4.2");
                     return enc((xdrproc_t)xdr_sfversion_res, r, o);
                 },
                 4 + 128, Wire().u(0).chars("v7.4.2", 32)});
    v.push_back({"rgroup_info, 2-char name, 23-char members",
                 [](Bytes& o) {
                     // The record takes writable char pointers, hence the local array and the copy
                     // of k23. The name takes 4 + 2 + 2 bytes of padding, so the total is 4 + 8 +
                     // 28 = 40.
                     char name[] = "z1";
                     std::string m = k23;
                     rgroup_info r{ZO_TYPE_ZONE, name, &m[0]};
                     return enc((xdrproc_t)xdr_rgroup_info, r, o);
                 },
                 // A standard zone travels as the zoning layer's object type 2.
                 4 + 8 + 28, Wire().u(2).str("z1").str(k23)});
    v.push_back({"rapi_res",
                 [](Bytes& o) {
                     // Four characters need no padding, so the text takes 4 + 4 bytes. The status
                     // -5 travels as 0xfffffffb.
                     char msg[] = "busy";
                     rapi_res r{-5, msg};
                     return enc((xdrproc_t)xdr_rapi_res, r, o);
                 },
                 12, Wire().u(uint32_t(-5)).str("busy")});
    v.push_back({"zone_info_req",
                 [](Bytes& o) {
                     char n[] = "cfgA";
                     zone_info_req r{4, 0, n};
                     return enc((xdrproc_t)xdr_zone_info_req, r, o);
                 },
                 16, Wire().u(4).u(0).str("cfgA")});
    v.push_back({"zonedb_dump_ret with 10 bytes",
                 [](Bytes& o) {
                     // The 10 bytes take one unit each after their count, 44 bytes in all; the
                     // status and the empty text add 4 each, for 52.
                     zonedb_dump_ret r{};
                     r.dump.dump_len = 10;
                     r.dump.dump_val = bytes("0123456789");
                     // An empty text still needs a real string, which travels as a length of 0. A
                     // null pointer is a different case, covered in refuseCases.
                     r.msg = text("");
                     return encFree((xdrproc_t)xdr_zonedb_dump_ret, r, o);
                 },
                 4 + 40 + 4 + 4, Wire().charArray("0123456789").u(0).str("")});
    v.push_back({"socketAddrStruct",
                 [](Bytes& o) {
                     socketAddrStruct r{0x7f000102, 5000, 10};
                     return enc((xdrproc_t)xdr_socketAddrStruct, r, o);
                 },
                 12, Wire().u(0x7f000102).u(5000).u(10)});
    v.push_back({"arrEnable_t",
                 [](Bytes& o) {
                     // The port is a 16-bit value widened to a full unit. 0xfffe has its top bit
                     // set and must arrive as 0x0000fffe, not sign-extended to 0xfffffffe.
                     arrEnable_t r{0xc0a80001, 0xfffe};
                     return enc((xdrproc_t)xdr_arrEnable_t, r, o);
                 },
                 8, Wire().u(0xc0a80001).u(0xfffe)});

    // --- management-server envelope
    for (ms_cmd_code c : {MS_PLAT_GET_NAME_LIST, MS_PLAT_GET_ALL}) {
        v.push_back({"ms_req_arg without body",
                     [c](Bytes& o) {
                         // With these codes the union has no arm to send, so the code is the
                         // entire message.
                         ms_req_arg r{};
                         r.code = c;
                         return enc((xdrproc_t)xdr_ms_req_arg, r, o);
                     },
                     4, Wire().u(c)});
    }
    // Codes of the table that take the default body, and codes outside it.
    for (uint32_t c : {0x101u, 0x215u, 0x402u, 0x406u, 0x999u}) {
        v.push_back({"ms_req_arg default body",
                     [c](Bytes& o) {
                         ms_req_arg r{};
                         r.code = ms_cmd_code(c);
                         // The default body is a target WWN, a key and one more word, left 0 here.
                         // With the code that makes 4 + 32 + 8 + 4 = 48 bytes.
                         setWwn(r.ms_req_arg_u.def.target, 0x20);
                         char key[] = "ab";
                         // The key must point at a string, since the routine refuses a null one.
                         // It lies on the stack, so the record goes through enc and is not freed.
                         r.ms_req_arg_u.def.key = key;
                         return enc((xdrproc_t)xdr_ms_req_arg, r, o);
                     },
                     4 + 32 + 8 + 4, Wire().u(c).bytesAsUnits(wwnBytes(0x20)).str("ab").u(0)});
    }
    v.push_back({"ms_req_arg device index",
                 [](Bytes& o) {
                     ms_req_arg r{};
                     r.code = MS_DEVICE_GET2;
                     r.ms_req_arg_u.device_index = 7;
                     return enc((xdrproc_t)xdr_ms_req_arg, r, o);
                 },
                 8, Wire().u(0x60a).u(7)});
    v.push_back({"ms_req_arg 0x509 takes a pwwn_t",
                 [](Bytes& o) {
                     // Unlike the codes that take the default body, this one is followed by the
                     // bare WWN: 4 + 32 = 36 bytes, without key or closing word.
                     ms_req_arg r{};
                     r.code = MS_GET_API_VERSION;
                     setWwn(r.ms_req_arg_u.wwn, 1);
                     return enc((xdrproc_t)xdr_ms_req_arg, r, o);
                 },
                 36, Wire().u(0x509).bytesAsUnits(wwnBytes(1))});
    v.push_back({"ms_result 0x402 carries no body",
                 [](Bytes& o) {
                     // The message ends with the response code: status 4, text 4 + 2 + 2 of
                     // padding, reserved word 4 and code 4, together 20 bytes.
                     ms_result r{};
                     r.status = 0;
                     r.msg = text("ok");
                     r.reserved = 9;
                     r.resp.code = MS_GPCLST;
                     return encFree((xdrproc_t)xdr_ms_result, r, o);
                 },
                 20, Wire().u(0).str("ok").u(9).u(0x402)});
    v.push_back({"ms_resp_res GDID char[4]",
                 [](Bytes& o) {
                     // Though the four characters would fit in one unit, each gets its own, so the
                     // answer takes 4 + 4 * 4 = 20 bytes.
                     ms_resp_res r{};
                     r.code = MS_GDID;
                     memcpy(r.ms_resp_res_u.domain_id, "\x01\x02\x03\x04", 4);
                     return enc((xdrproc_t)xdr_ms_resp_res, r, o);
                 },
                 20, Wire().u(0x112).u(1).u(2).u(3).u(4)});
    v.push_back({"ms_resp_res GPS u_long[2]",
                 [](Bytes& o) {
                     // Each u_long takes 4 bytes on the wire, even on platforms where it is 8
                     // bytes wide in memory.
                     ms_resp_res r{};
                     r.code = MS_GPS;
                     r.ms_resp_res_u.port_state[0] = 0xdeadbeef;
                     r.ms_resp_res_u.port_state[1] = 2;
                     return enc((xdrproc_t)xdr_ms_resp_res, r, o);
                 },
                 12, Wire().u(0x126).u(0xdeadbeef).u(2)});
    v.push_back({"ms_resp_res default zoning has the request's shape",
                 [](Bytes& o) {
                     // The answer repeats the WWN and the setting after the code: 4 + 32 + 4 = 40
                     // bytes.
                     ms_resp_res r{};
                     r.code = MS_SET_DEFAULT_ZONING;
                     setWwn(r.ms_resp_res_u.dzb.wwn, 0x30);
                     r.ms_resp_res_u.dzb.setting = 1;
                     return enc((xdrproc_t)xdr_ms_resp_res, r, o);
                 },
                 40, Wire().u(0x806).bytesAsUnits(wwnBytes(0x30)).u(1)});

    // --- fabric, switch, port, route and device messages
    v.push_back({"ms_gswitch_msg", [](Bytes& o) { ms_gswitch_msg r{}; return enc((xdrproc_t)xdr_ms_gswitch_msg, r, o); },
                 1684, {}});
    // The two empty sets add just a count unit of 0 each to the 2840 bytes. Their place in the
    // message is checked by SwitchInfo2CountsSitBetweenFields30And33.
    v.push_back({"ms_gswitch_msg2 with empty sets",
                 [](Bytes& o) { ms_gswitch_msg2 r{}; return enc((xdrproc_t)xdr_ms_gswitch_msg2, r, o); }, 2840, {}});
    v.push_back({"ms_gswitch_msg_ng with 3 syslog addresses",
                 [](Bytes& o) {
                     // The sum starts from the 2840 bytes of the second switch form. The three
                     // addresses take 4 + 3 * 64 bytes, since each has 16 characters of one unit,
                     // and the closing 4 is the length of the empty SNTP text. The total is 3580.
                     ms_gswitch_msg_ng r{};
                     r.syslog_ip.syslog_ip_len = 3;
                     r.syslog_ip.syslog_ip_val = alloc<dotIP>(3);
                     r.sntp_address = text("");
                     return encFree((xdrproc_t)xdr_ms_gswitch_msg_ng, r, o);
                 },
                 2840 + 4 + 4 + 128 + 4 + 4 + 4 + 4 + 4 + 240 + 144 + (4 + 3 * 64) + 4, {}});
    v.push_back({"ms_gport_msg", [](Bytes& o) { ms_gport_msg r{}; return enc((xdrproc_t)xdr_ms_gport_msg, r, o); },
                 (8 + 10 + 32 + 2) * 4, {}});
    // The first four terms are those of ms_gport_msg, 52 units; 47 more follow, so the message
    // takes 99 units or 396 bytes.
    v.push_back({"ms_gport_ng_msg", [](Bytes& o) { ms_gport_ng_msg r{}; return enc((xdrproc_t)xdr_ms_gport_ng_msg, r, o); },
                 (8 + 10 + 32 + 2 + 2 + 1 + 36 + 8) * 4, {}});
    v.push_back({"ms_resp_pstats, counters high word first",
                 [](Bytes& o) {
                     // Each 64-bit counter travels as two units. After the period and counter 0,
                     // the untouched counters 1 to 22 give 44 zero units and the high word of
                     // counter 23 one more, hence zeros(2 * 22 + 1) before 0xabcd. That makes 49
                     // units, or 196 bytes.
                     ms_resp_pstats r{};
                     r.sample_period = 5;
                     r.counters[0].hi = 1;
                     r.counters[0].lo = 2;
                     r.counters[23].lo = 0xabcd;
                     return enc((xdrproc_t)xdr_ms_resp_pstats, r, o);
                 },
                 4 + 24 * 8, Wire().u(5).u(1).u(2).zeros(2 * 22 + 1).u(0xabcd)});
    v.push_back({"ms_resp_perrs", [](Bytes& o) { ms_resp_perrs r{}; return enc((xdrproc_t)xdr_ms_resp_perrs, r, o); },
                 22 * 8, {}});
    v.push_back({"ms_gmal_resp with one address",
                 [](Bytes& o) {
                     ms_gmal_resp r{};
                     // The count field and the list's own length are separate units, so the value
                     // 1 appears twice in the expected bytes.
                     r.count = 1;
                     r.addrs.addrs_len = 1;
                     r.addrs.addrs_val = alloc<c256ar>(1);
                     // The address fills 8 of 256 characters. The other 248 must be zero in the
                     // allocated element, because the whole array is sent and compared.
                     strcpy(r.addrs.addrs_val[0], "10.0.0.1");
                     return encFree((xdrproc_t)xdr_ms_gmal_resp, r, o);
                 },
                 4 + 4 + 1024, Wire().u(1).u(1).chars("10.0.0.1", 256)});
    v.push_back({"ms_gieil_resp",
                 [](Bytes& o) {
                     // The three header characters and the flag take a unit each, 16 bytes. The
                     // block follows as a count and two units, 12 bytes.
                     ms_gieil_resp r{};
                     memcpy(r.hdr.hdr, "ABC", 3);
                     r.hdr.flag = 'x';
                     r.info.info_len = 2;
                     r.info.info_val = bytes("hi");
                     return encFree((xdrproc_t)xdr_ms_gieil_resp, r, o);
                 },
                 16 + 12, Wire().u('A').u('B').u('C').u('x').charArray("hi")});
    // One value, the hop count and two hops of two words each make 6 units, or 24 bytes.
    v.push_back({"ms_grout_resp",
                 [](Bytes& o) {
                     ms_grout_resp r{};
                     r.value = 2;
                     r.hops.hops_len = 2;
                     r.hops.hops_val = alloc<hop>(2);
                     r.hops.hops_val[0] = {1, 2};
                     r.hops.hops_val[1] = {3, 4};
                     return encFree((xdrproc_t)xdr_ms_grout_resp, r, o);
                 },
                 24, Wire().u(2).u(2).u(1).u(2).u(3).u(4)});

    // --- platforms, enclosure, port modules
    v.push_back({"ms_plat_name", [](Bytes& o) { ms_plat_name r{}; return enc((xdrproc_t)xdr_ms_plat_name, r, o); },
                 1028, {}});
    // This is the empty form of the next case, 1048 bytes, plus one address of 1028 and one node
    // name of 32: 2108 in total.
    v.push_back({"ms_plat_attrib with one address and one node name",
                 [](Bytes& o) {
                     ms_plat_attrib r{};
                     r.mgmt_addrs.mgmt_addrs_len = 1;
                     r.mgmt_addrs.mgmt_addrs_val = alloc<ms_ama_name>(1);
                     r.node_names.node_names_len = 1;
                     r.node_names.node_names_val = alloc<pwwn_t>(1);
                     return encFree((xdrproc_t)xdr_ms_plat_attrib, r, o);
                 },
                 2108, {}});
    // A null list pointer is accepted as long as its count is 0, whereas a null string pointer
    // makes the encoding fail.
    v.push_back({"ms_plat_attrib with null lists of count 0",
                 [](Bytes& o) { ms_plat_attrib r{}; return enc((xdrproc_t)xdr_ms_plat_attrib, r, o); },
                 1028 + 8 + 4 + 4 + 4, {}});
    // Codes 0 and 1 are valid without a body. Other numbers are not simply passed through:
    // refuseCases shows that 7 is refused.
    for (int d : {0, 1}) {
        v.push_back({"ms_splatinfo_req without body",
                     [d](Bytes& o) {
                         ms_splatinfo_req r{};
                         r.code = d;
                         return enc((xdrproc_t)xdr_ms_splatinfo_req, r, o);
                     },
                     4, Wire().u(uint32_t(d))});
    }
    v.push_back({"ms_splatinfo_req 0x391",
                 [](Bytes& o) {
                     ms_splatinfo_req r{};
                     // This code selects the WWN arm, so 32 bytes follow the 4 of the code.
                     r.code = 0x391;
                     setWwn(r.ms_splatinfo_req_u.wwn, 0x50);
                     return enc((xdrproc_t)xdr_ms_splatinfo_req, r, o);
                 },
                 36, Wire().u(0x391).bytesAsUnits(wwnBytes(0x50))});
    // The terms count units and add up to 154, which gives 616 bytes.
    v.push_back({"fruHdrInfo", [](Bytes& o) { fruHdrInfo r{}; return enc((xdrproc_t)xdr_fruHdrInfo, r, o); },
                 (16 * 2 + 24 * 2 + 12 + 8 + 2 + 48 + 4) * 4, {}});
    v.push_back({"fru_set_msg", [](Bytes& o) { fru_set_msg r{}; return enc((xdrproc_t)xdr_fru_set_msg, r, o); },
                 (8 + 4 + 40) * 4, {}});

    // --- threshold monitoring, switch groups, events, transfers, certificates
    v.push_back({"kt_req_arg", [](Bytes& o) { kt_req_arg r{}; return enc((xdrproc_t)xdr_kt_req_arg, r, o); },
                 (8 + 9 + 32 + 3 + 256) * 4, {}});
    v.push_back({"ms_sgroup_msg", [](Bytes& o) { ms_sgroup_msg r{}; return enc((xdrproc_t)xdr_ms_sgroup_msg, r, o); },
                 (8 + 33 + 1 + 128) * 4, {}});
    // These terms are already bytes, unlike the unit counts multiplied by 4 in the neighbouring
    // cases. The last one, 128 * 32 = 4096, dominates the total of 4264.
    v.push_back({"msapi_sgset_req_t", [](Bytes& o) { msapi_sgset_req_t r{}; return enc((xdrproc_t)xdr_msapi_sgset_req_t, r, o); },
                 32 + 128 + 8 + 128 * 32, {}});
    v.push_back({"ms_kt_event_msg",
                 [](Bytes& o) {
                     // The 8 zero units between the first WWN and the address are 32 bytes of the
                     // record left at zero by the empty braces.
                     ms_kt_event_msg r{};
                     setWwn(r.wwn, 0x10);
                     r.ip_addr = 0x0a000001;
                     r.port = 1234;
                     return enc((xdrproc_t)xdr_ms_kt_event_msg, r, o);
                 },
                 72, Wire().bytesAsUnits(wwnBytes(0x10)).zeros(8).u(0x0a000001).u(1234)});
    v.push_back({"ms_download_arg, 5-byte block travels packed",
                 [](Bytes& o) {
                     // The block is opaque data: its 5 bytes are sent together with 3 bytes of
                     // padding after the length, so it takes 4 + 8 bytes. That is the same form as
                     // an XDR string, which is why the expectation uses str.
                     ms_download_arg r{};
                     r.v1 = 1;
                     r.v2 = 2;
                     r.v3 = 3;
                     r.data.data_len = 5;
                     r.data.data_val = bytes("ABCDE");
                     return encFree((xdrproc_t)xdr_ms_download_arg, r, o);
                 },
                 32 + 12 + 4 + 8, Wire().zeros(8).u(1).u(2).u(3).str("ABCDE")});
    v.push_back({"ms_upload_rsp, 5-byte block travels one unit per byte",
                 [](Bytes& o) {
                     // The same five bytes as in the download case take 4 + 20 bytes here, because
                     // this block is an array of characters. Swapping the two forms would shift
                     // the fields that follow in the stream.
                     ms_upload_rsp r{};
                     r.data.data_len = 5;
                     r.data.data_val = bytes("ABCDE");
                     return encFree((xdrproc_t)xdr_ms_upload_rsp, r, o);
                 },
                 16 + 4 + 20, Wire().zeros(4).charArray("ABCDE")});
    v.push_back({"ms_download_self_start_cmd, texts with their NUL counted",
                 [](Bytes& o) {
                     ms_download_self_start_cmd r{};
                     r.value = 1;
                     r.text1.text1_len = 4;
                     // The explicit length 4 brings the terminating NUL into the string; without
                     // it the copy would stop after three characters. The text then takes a count
                     // and 4 units, and the three texts left empty take one zero count each.
                     r.text1.text1_val = bytes(std::string("abc", 4));
                     return encFree((xdrproc_t)xdr_ms_download_self_start_cmd, r, o);
                 },
                 32 + 4 + (4 + 16) + 3 * 4, Wire().zeros(8).u(1).charArray(std::string("abc", 4)).u(0).u(0).u(0)});
    v.push_back({"csr_msg",
                 [](Bytes& o) {
                     // The certificate text is a character array without a NUL: one count and
                     // three units follow the 32 zero bytes.
                     csr_msg r{};
                     r.csr.pki_cert_t_len = 3;
                     r.csr.pki_cert_t_val = bytes("PEM");
                     return encFree((xdrproc_t)xdr_csr_msg, r, o);
                 },
                 32 + 4 + 12, Wire().zeros(8).charArray("PEM")});
    v.push_back({"apisec_cntr2_t", [](Bytes& o) { apisec_cntr2_t r{}; return enc((xdrproc_t)xdr_apisec_cntr2_t, r, o); },
                 21 * 4, {}});

    // --- generic-services pass-through
    v.push_back({"fc_ng2_req_arg 0x631 is the code alone",
                 [](Bytes& o) {
                     fc_ng2_req_arg r{};
                     r.code = FC_NG2_GET_SNMP;
                     return enc((xdrproc_t)xdr_fc_ng2_req_arg, r, o);
                 },
                 4, Wire().u(0x631)});
    v.push_back({"ms2_req_arg carrying the 4-byte inner encoding of 0x631",
                 [](Bytes& o) {
                     // The payload is itself an encoded message, here the code 0x631 in big-endian
                     // order. Its bytes 0, 0, 6 and 0x31 are wrapped again as one unit each, so 4
                     // inner bytes become 16 after the count.
                     ms2_req_arg r{};
                     r.first_word = 1;
                     r.dest.kind = DEST_BY_WWN;
                     setWwn(r.dest.destAddress_u.wwn, 0x10);
                     char inner[4] = {0, 0, 0x06, 0x31};
                     r.payload.payload_len = 4;
                     r.payload.payload_val = inner;
                     // inner is a local array, so the record must not be released with encFree
                     // although it holds a counted list.
                     return enc((xdrproc_t)xdr_ms2_req_arg, r, o);
                 },
                 4 + 4 + 32 + 4 + 20 + 4 + 16,
                 Wire().u(1).u(0).bytesAsUnits(wwnBytes(0x10)).u(0).zeros(5).u(4).u(0).u(0).u(6).u(0x31)});
    v.push_back({"destAddress by number",
                 [](Bytes& o) {
                     // The kind decides the length of the address: by number it takes 4 + 4 bytes,
                     // while the WWN arm in the case above takes 4 + 32.
                     destAddress r{};
                     r.kind = DEST_BY_NUMBER;
                     r.destAddress_u.number = 12;
                     return enc((xdrproc_t)xdr_destAddress, r, o);
                 },
                 8, Wire().u(2).u(12)});
    v.push_back({"tct_get_req_t with a 12-character command",
                 [](Bytes& o) {
                     tct_get_req_t r{};
                     r.cmd.cmd_len = 12;
                     // The command is 10 letters, a newline and a NUL. The length has to be given,
                     // or the string would end before the NUL and the count would be 11.
                     r.cmd.cmd_val = bytes(std::string("switchshow\n\0", 12));
                     r.value = 3;
                     r.flag = 1;
                     return encFree((xdrproc_t)xdr_tct_get_req_t, r, o);
                 },
                 32 + 4 + 48 + 8, Wire().zeros(8).charArray(std::string("switchshow\n\0", 12)).u(3).u(1)});
    // Three texts of 256 characters are sent at full width, 1024 bytes each, even when empty. With
    // the other terms the message takes 3096 bytes.
    v.push_back({"snmp_struct_t empty lists",
                 [](Bytes& o) { snmp_struct_t r{}; return enc((xdrproc_t)xdr_snmp_struct_t, r, o); },
                 8 + 3 * 1024 + 8 + 8, {}});

    // --- name server, notifications, security server
    v.push_back({"ns_req_arg", [](Bytes& o) { ns_req_arg r{}; r.cmd = NS_GID_PN; return enc((xdrproc_t)xdr_ns_req_arg, r, o); },
                 2304, {}});
    v.push_back({"snsEntryStruct", [](Bytes& o) { snsEntryStruct r{}; return enc((xdrproc_t)xdr_snsEntryStruct, r, o); },
                 2468, {}});
    // The 16 units, 64 bytes, include the command as the first one.
    v.push_back({"rtrap_req_arg", [](Bytes& o) { rtrap_req_arg r{}; r.cmd = RTRAP_REGISTER; return enc((xdrproc_t)xdr_rtrap_req_arg, r, o); },
                 (1 + 5 + 8 + 2) * 4, {}});
    v.push_back({"rtrap_resp_res register carries an int",
                 [](Bytes& o) {
                     // The register code is followed by one int. The next case uses another code
                     // and ends after it, so the arm depends on the code alone.
                     rtrap_resp_res r{};
                     r.cmd = RTRAP_REGISTER;
                     r.rtrap_resp_res_u.answer = 77;
                     return enc((xdrproc_t)xdr_rtrap_resp_res, r, o);
                 },
                 8, Wire().u(0x1000).u(77)});
    v.push_back({"rtrap_resp_res other code has no body",
                 [](Bytes& o) {
                     rtrap_resp_res r{};
                     // The cast is needed because the value is chosen to match no arm of the
                     // union.
                     r.cmd = rtrap_cmd_code(0x2000);
                     return enc((xdrproc_t)xdr_rtrap_resp_res, r, o);
                 },
                 4, Wire().u(0x2000)});
    v.push_back({"mps_req_arg 0x101 is the code alone",
                 [](Bytes& o) {
                     mps_req_arg r{};
                     r.code = MPS_START_CHANGE;
                     return enc((xdrproc_t)xdr_mps_req_arg, r, o);
                 },
                 4, Wire().u(0x101)});
    v.push_back({"mps_req_arg login credentials travel whole",
                 [](Bytes& o) {
                     mps_req_arg r{};
                     r.code = MPS_AUTHENTICATE;
                     r.mps_req_arg_u.auth.creds[0] = 0xff;
                     // The length does not shorten the credentials: all 1024 characters are sent,
                     // 4096 bytes, followed by this value. The first one, 0xff, is expected as
                     // 0x000000ff, so the characters must not be sign-extended.
                     r.mps_req_arg_u.auth.len = 1;
                     return enc((xdrproc_t)xdr_mps_req_arg, r, o);
                 },
                 4 + 4096 + 4, Wire().u(1).u(0xff).zeros(1023).u(1)});
    v.push_back({"mps_req_arg policy",
                 [](Bytes& o) {
                     mps_req_arg r{};
                     r.code = MPS_CREATE_POLICY;
                     // The reference shortens access to the policy arm. The code must already
                     // select that arm, because it decides both what is encoded and what xdr_free
                     // releases.
                     auto& p = r.mps_req_arg_u.plcy;
                     p.name.name_len = 3;
                     // The name is counted without a NUL: 4 + 3 * 4 = 16 bytes. The final zero
                     // unit comes from a part of the policy left at zero.
                     p.name.name_val = bytes("DCC");
                     p.type = SEC_PLCY_DCC;
                     return encFree((xdrproc_t)xdr_mps_req_arg, r, o);
                 },
                 4 + 16 + 4 + 4, Wire().u(0x110).charArray("DCC").u(SEC_PLCY_DCC).u(0)});

    // --- diagnostics, FDMI, logs, monitors, FICON, adapters
    v.push_back({"diag_result 0x101 is status and code",
                 [](Bytes& o) {
                     // This code has no response body, so the message stops after two units.
                     diag_result r{};
                     r.status = 0;
                     r.resp.code = DIAG_PORT_TEST_START;
                     return enc((xdrproc_t)xdr_diag_result, r, o);
                 },
                 8, Wire().u(0).u(0x101)});
    v.push_back({"diag_request start",
                 [](Bytes& o) {
                     diag_request r{};
                     r.code = DIAG_PORT_TEST_START;
                     // Only the port index is set, and just the size is compared: 4 + 36 + 12 + 4
                     // + 8 = 64 bytes.
                     r.diag_request_u.start.key.port_index = 4;
                     return enc((xdrproc_t)xdr_diag_request, r, o);
                 },
                 4 + 36 + 12 + 4 + 8, {}});
    v.push_back({"kvr_gpmc_byhandle_req_t with 2 handles",
                 [](Bytes& o) {
                     kvr_gpmc_byhandle_req_t r{};
                     r.kvr_gpmc_byhandle_req_t_len = 2;
                     // Each handle is 64 characters of one unit, so two take 512 bytes after the
                     // count. The second stays zero and is still sent in full.
                     r.kvr_gpmc_byhandle_req_t_val = alloc<kvr_handle_t>(2);
                     strcpy(r.kvr_gpmc_byhandle_req_t_val[0], "h0");
                     return encFree((xdrproc_t)xdr_kvr_gpmc_byhandle_req_t, r, o);
                 },
                 4 + 512, Wire().u(2).chars("h0", 64).zeros(64)});
    v.push_back({"kvr_gpmc_bytype_res_t generic",
                 [](Bytes& o) {
                     kvr_gpmc_bytype_res_t r{};
                     r.type = KVR_OBJ_GENERIC_999;
                     // A negative value travels in two's complement, so -1 is expected as
                     // 0xffffffff.
                     r.kvr_gpmc_bytype_res_t_u.generic = -1;
                     return enc((xdrproc_t)xdr_kvr_gpmc_bytype_res_t, r, o);
                 },
                 8, Wire().u(999).u(0xffffffff)});
    v.push_back({"log_get_req_t", [](Bytes& o) { log_get_req_t r{}; return enc((xdrproc_t)xdr_log_get_req_t, r, o); },
                 32 + 4 + 16, {}});
    // The terms add up to 67 units, or 268 bytes.
    v.push_back({"rnid_entry_t", [](Bytes& o) { rnid_entry_t r{}; return enc((xdrproc_t)xdr_rnid_entry_t, r, o); },
                 (1 + 32 + 2 + 4 + 6 + 3 + 3 + 2 + 12 + 2) * 4, {}});
    v.push_back({"hba_mgmt_resp_t 0x122 is the code alone",
                 [](Bytes& o) {
                     // Code 0x122 sends nothing after itself, while the next case shows that a
                     // code without its own arm falls to the default and carries an int.
                     hba_mgmt_resp_t r{};
                     r.code = HBA_MGMT_CODE_122;
                     return enc((xdrproc_t)xdr_hba_mgmt_resp_t, r, o);
                 },
                 4, Wire().u(0x122)});
    v.push_back({"hba_mgmt_resp_t other code carries an int",
                 [](Bytes& o) {
                     hba_mgmt_resp_t r{};
                     r.code = hba_mgmt_code(5);
                     r.hba_mgmt_resp_t_u.value = 6;
                     return enc((xdrproc_t)xdr_hba_mgmt_resp_t, r, o);
                 },
                 8, Wire().u(5).u(6)});
    v.push_back({"hba_mgmt_req_t with a resource",
                 [](Bytes& o) {
                     hba_mgmt_req_t r{};
                     r.code = HBA_MGMT_CODE_123;
                     auto& res = r.hba_mgmt_req_t_u.resource;
                     // The two data bytes are packed like the text after them: each takes a
                     // length, 2 bytes and 2 of padding, 8 in total. The whole request is 64
                     // bytes.
                     res.data.data_len = 2;
                     res.data.data_val = bytes("\x01\x02");
                     res.text = text("fw");
                     return encFree((xdrproc_t)xdr_hba_mgmt_req_t, r, o);
                 },
                 4 + 4 + 32 + 4 + 4 + 8 + 8,
                 Wire().u(0x123).u(0).zeros(8).u(0).u(0).str("\x01\x02").str("fw")});
    return v;
}

TEST(RemapiEncoding, MessagesEncodeToHandMadeBytes) {
    for (const auto& c : encodeCases()) {
        SCOPED_TRACE(c.name);
        Bytes out;
        // A failed encoding ends the test here, so the cases after it are not run; a wrong size or
        // wrong bytes below are reported and the loop goes on.
        ASSERT_TRUE(c.encode(out));
        EXPECT_EQ(c.size, out.size());
        // An empty expectation can serve as the mark for comparing sizes only, because each
        // message in the table has at least one unit.
        if (!c.expected.empty()) {
            EXPECT_EQ(c.expected, out);
        }
    }
}

// Two count units of 0 travel between fields 30 and 33 of the second
// switch form: fields 1 to 30 take 425 units.
TEST(RemapiEncoding, SwitchInfo2CountsSitBetweenFields30And33) {
    ms_gswitch_msg2 r{};
    // Two different marker values in a record that is otherwise zero show both the position and
    // the order of the fields around the counts.
    r.reserved6 = 0xaaaaaaaa;       // field 30
    r.hw_zoning_caps = 0xbbbbbbbb;  // field 33
    Bytes out;
    ASSERT_TRUE(encode((xdrproc_t)xdr_ms_gswitch_msg2, &r, out));
    // This must hold before the window is cut: the iterators below reach byte 1712 and would run
    // past a shorter result.
    ASSERT_EQ(2840u, out.size());
    // Field 30 is the last of the first 425 units, so it has index 424. The window covers units
    // 424 to 427: field 30, the two counts and field 33.
    Bytes window(out.begin() + 424 * 4, out.begin() + 428 * 4);
    EXPECT_EQ(Bytes(Wire().u(0xaaaaaaaa).u(0).u(0).u(0xbbbbbbbb)), window);
}

// Encodings the routines must refuse (nothing is sent) and their neighbours
// that must pass.
struct RefuseCase {
    const char* name;
    std::function<bool(Bytes&)> encode;
    // The result the encoding routine must return: true for a message that may be sent, false for
    // one it must refuse.
    bool accepted;
};

// The strings come by reference because the record points into their storage. They must outlive
// the encoding and must not be resized before it.
rgroup_info groupInfo(std::string& name, std::string& members) {
    return rgroup_info{ZO_TYPE_ALIAS, &name[0], &members[0]};
}

std::vector<RefuseCase> refuseCases() {
    std::vector<RefuseCase> v;
    // Returns a function that makes a group with a name and a member list of the given lengths.
    // The lengths are captured by value, since the function runs long after this call has
    // returned.
    auto group = [](size_t nameLen, size_t memberLen) {
        return [=](Bytes& o) {
            std::string n(nameLen, 'n'), m(memberLen, 'm');
            rgroup_info r = groupInfo(n, m);
            return enc((xdrproc_t)xdr_rgroup_info, r, o);
        };
    };
    // The limits count characters, without the length unit, padding or NUL: 64 still passes and 65
    // fails. The member list is checked the same way at 256 and 257, with the other text kept at
    // one character.
    v.push_back({"rgroup_info name at its limit of 64", group(64, 1), true});
    v.push_back({"rgroup_info name one past its limit", group(65, 1), false});
    v.push_back({"rgroup_info members at their limit of 256", group(1, 256), true});
    v.push_back({"rgroup_info members one past their limit", group(1, 257), false});
    // The same 257 characters that rgroup_info refuses must pass here. The next case shows that
    // the wider form lifts the limit for the members but not for the name.
    v.push_back({"rgroup_info_nolimit takes 257 member characters",
                 [](Bytes& o) {
                     std::string n = "a", m(257, 'm');
                     rgroup_info_nolimit r{ZO_TYPE_ALIAS, &n[0], &m[0]};
                     return enc((xdrproc_t)xdr_rgroup_info_nolimit, r, o);
                 },
                 true});
    v.push_back({"rgroup_info_nolimit name still limited to 64",
                 [](Bytes& o) {
                     std::string n(65, 'n'), m = "m";
                     rgroup_info_nolimit r{ZO_TYPE_ALIAS, &n[0], &m[0]};
                     return enc((xdrproc_t)xdr_rgroup_info_nolimit, r, o);
                 },
                 false});
    // A null pointer is not taken as an empty text; the routine reports failure instead.
    v.push_back({"null text in a request",
                 [](Bytes& o) {
                     rapi_res r{0, nullptr};
                     return enc((xdrproc_t)xdr_rapi_res, r, o);
                 },
                 false});
    v.push_back({"null key in the default management-server body",
                 [](Bytes& o) {
                     // The key stays null because the record is only zeroed. The default-body
                     // cases in encodeCases set it and succeed.
                     ms_req_arg r{};
                     r.code = MS_GIEL;
                     return enc((xdrproc_t)xdr_ms_req_arg, r, o);
                 },
                 false});
    v.push_back({"null SNTP text in the third switch form",
                 [](Bytes& o) {
                     // The lists in the zeroed record are fine with a count of 0; it is the null
                     // text that makes the encoding fail. encodeCases sets an empty text for this
                     // reason.
                     ms_gswitch_msg_ng r{};
                     return enc((xdrproc_t)xdr_ms_gswitch_msg_ng, r, o);
                 },
                 false});
    // Makes a case from a zeroed union record and a code, without naming the discriminant field,
    // which differs between the unions. The lambda keeps its own copies of the routine, record and
    // code, and is mutable because it writes into the copied record.
    auto unionCode = [](auto proc, auto rec, int code) {
        return [=](Bytes& o) mutable {
            // The copy overwrites the first four bytes, so this helper suits only unions whose
            // discriminant is an int-sized first member. The rest stays zero, so an accepted code
            // must not select an arm with a required text.
            std::memcpy(&rec, &code, sizeof code);  // the discriminant comes first
            return enc((xdrproc_t)proc, rec, o);
        };
    };
    // A closed union has no default arm, so a number it does not list makes the routine fail. The
    // valid code 0x292 next to it shows that the zeroed body is not the reason.
    v.push_back({"ms_splatinfo_req 7", unionCode(xdr_ms_splatinfo_req, ms_splatinfo_req{}, 7), false});
    v.push_back({"ms_splatinfo_req 0x292", unionCode(xdr_ms_splatinfo_req, ms_splatinfo_req{}, 0x292), true});
    v.push_back({"destAddress kind 3", unionCode(xdr_destAddress, destAddress{}, 3), false});
    v.push_back({"fc_ng2_req_arg 0x62f", unionCode(xdr_fc_ng2_req_arg, fc_ng2_req_arg{}, 0x62f), false});
    v.push_back({"fc_ng2_req_arg 0x63d", unionCode(xdr_fc_ng2_req_arg, fc_ng2_req_arg{}, 0x63d), false});
    // The answer union has its own set of codes: 0x640 is refused and 0x63b passes, again with the
    // same zeroed record.
    v.push_back({"fc_ng2_res_arg 0x640", unionCode(xdr_fc_ng2_res_arg, fc_ng2_res_arg{}, 0x640), false});
    v.push_back({"fc_ng2_res_arg 0x63b", unionCode(xdr_fc_ng2_res_arg, fc_ng2_res_arg{}, 0x63b), true});
    v.push_back({"diag_request 0x105", unionCode(xdr_diag_request, diag_request{}, 0x105), false});
    v.push_back({"diag_resp_res 0x100", unionCode(xdr_diag_resp_res, diag_resp_res{}, 0x100), false});
    v.push_back({"fdmi_request 0x104", unionCode(xdr_fdmi_request, fdmi_request{}, 0x104), false});
    v.push_back({"fdmi_resp_res 0x99", unionCode(xdr_fdmi_resp_res, fdmi_resp_res{}, 0x99), false});
    v.push_back({"kvr_gpmc_bytype_res_t 13", unionCode(xdr_kvr_gpmc_bytype_res_t, kvr_gpmc_bytype_res_t{}, 13), false});
    // From here on the unions accept codes without an arm of their own, so the message still
    // encodes. Giving one of them a failing default would break these cases.
    v.push_back({"ms_resp_res unknown code", unionCode(xdr_ms_resp_res, ms_resp_res{}, 0x406), true});
    v.push_back({"ns_resp_res unknown code", unionCode(xdr_ns_resp_res, ns_resp_res{}, 0x7777), true});
    v.push_back({"ns_resp_res 0x218 has no body", unionCode(xdr_ns_resp_res, ns_resp_res{}, 0x218), true});
    v.push_back({"mps_req_arg unknown code", unionCode(xdr_mps_req_arg, mps_req_arg{}, 0x999), true});
    // A negative code is treated like other unknown numbers and does not stop the encoding.
    v.push_back({"mps_resp_arg unknown code", unionCode(xdr_mps_resp_arg, mps_resp_arg{}, -1), true});
    v.push_back({"hba_mgmt_req_t unknown code", unionCode(xdr_hba_mgmt_req_t, hba_mgmt_req_t{}, 0x500), true});
    return v;
}

TEST(RemapiEncoding, LimitsAndClosedUnionsRefuseToEncode) {
    for (const auto& c : refuseCases()) {
        SCOPED_TRACE(c.name);
        Bytes out;
        // Only the returned result is compared; the bytes in out are not looked at, even for
        // accepted cases. A mismatch does not stop the loop, so one run reports each case that
        // fails.
        EXPECT_EQ(c.accepted, c.encode(out));
    }
}

}  // namespace
