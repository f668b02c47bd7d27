// Populated replies of every result kind of the switch RPC program, encoded
// through their routines: lists with several elements, nested lists, texts,
// byte blocks and the union arms with bodies. Shared by the robustness tests
// and the reply fuzz target.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/rpc/xdr_test_util.h"

namespace xdrtest {

// Each Sample pairs an XDR routine with a recipe for one valid reply. The SAMPLE macro zeroes a
// record, runs a body that fills it, and hands it to encodeOwned, which turns it into wire bytes
// and releases everything it points to. replySamples lists the recipes, with list and the fill
// helpers supplying the nested arrays. Nothing is encoded until build is called, and the tests
// then decode those bytes, whole, cut or altered, into a buffer of recSize bytes. Ownership
// decides the order: a body must give the record blocks that xdr_free can release, and the
// encoding must finish before that release.
struct Sample {
    // SAMPLE passes a string literal here, so copies of a Sample can share the pointer without
    // owning it. The tests print it as the trace, which is what tells apart several samples of one
    // record type.
    const char* name;
    // One routine does encoding, decoding and freeing, because an XDR routine takes its direction
    // from the stream it is given. It must belong to the type that recSize measures.
    xdrproc_t proc;
    // decodeAndFree allocates a zeroed buffer of this many bytes and decodes into it, so a value
    // below the size of the real record would let the routine write past the end.
    size_t recSize;
    // Every call fills and encodes a new record, so callers may change the returned bytes without
    // affecting a later call. An empty result means that encoding failed.
    std::function<Bytes()> build;
};

// Encodes rec with its routine, then releases what rec owns.
template <typename T>
Bytes encodeOwned(xdrproc_t proc, T& rec) {
    // The bytes are held apart from rec, so they outlive the release of the record below.
    Bytes out;
    // A failed encode may leave part of a reply in out, so it is cleared to make failure
    // recognisable. PopulatedRepliesRoundTripUnchanged asserts that the bytes are not empty; the
    // loops over truncations and damaged units simply run zero times on an empty reply.
    if (!encode(proc, &rec, out)) out.clear();
    // This must come after encode, which still reads the lists and texts, and it runs on failure
    // too, so nothing leaks. It releases what rec points to but not rec itself, which is why a
    // local variable can be passed.
    xdr_free(proc, (char*)&rec);
    return out;
}

// Makes a Sample from a record type, a label and a block that fills a record named r. The type
// name also yields the routine: ms_result gives xdr_ms_result. Zeroing r first leaves unset
// pointers null and unset counts 0, so a body sets just what it needs. The body is variadic, so a
// comma outside parentheses does not cut it short. Members called type or name inside the body are
// untouched, since macro parameters are replaced in the macro's own text and not in its arguments.
// The lambda captures nothing, so the body can't use locals of replySamples.
#define SAMPLE(type, name, ...)                                     \
    Sample {                                                         \
        name, (xdrproc_t)xdr_##type, sizeof(type), []() {            \
            type r;                                                  \
            std::memset(&r, 0, sizeof r);                            \
            __VA_ARGS__;                                             \
            return encodeOwned((xdrproc_t)xdr_##type, r);            \
        }                                                            \
    }

// Writes four fields and leaves the rest of h as the caller had it. With their terminators the
// texts need 4 bytes in text1 and 7 in text5. The value 0xffff has all of the low sixteen bits
// set.
inline void fillFru(fruHdrInfo& h) {
    strcpy(h.text1, "FAN");
    strcpy(h.text5, "serial");
    h.v1 = 1;
    h.s2 = 0xffff;
}

// Has the signature that list expects of a fill function, so n is the index of the element. With
// two entries, value is 0 and then 1, and the names are seeded with the same numbers. The seed is
// cut to eight bits, so n = 256 would give the same name as n = 0.
inline void fillRnid(rnid_entry_t& e, int n) {
    e.value = n;
    setWwn(e.wwn1, uint8_t(n));
    e.flags = 'F';
    // Exactly 6 characters are copied here and 12 below, without a terminator, so these fields
    // must not be read as C strings on the strength of this code.
    memcpy(e.type_number, "002064", 6);
    memcpy(e.sequence_number, "000000012345", 12);
}

// Allocates n elements and, if fill is given, calls it on each in index order, so it can attach
// further lists to an element. The caller names T explicitly, which lets a plain lambda or
// function convert to the std::function parameter. The count is not stored anywhere: the caller
// sets the matching _len field itself, and a count larger than n would make the encoder read past
// the block.
template <typename T>
T* list(size_t n, const std::function<void(T&, int)>& fill = nullptr) {
    // The block passes to the record that stores the pointer and is released by xdr_free in
    // encodeOwned, so it must not be freed elsewhere or stored in two places.
    T* p = alloc<T>(n);
    // Calling an empty std::function throws, so the default needs this test. Without fill, the
    // elements stay as alloc returned them.
    if (fill)
        for (size_t i = 0; i < n; ++i) fill(p[i], int(i));
    return p;
}

// Returns the recipes in a fixed order, which also fixes the random bytes each one meets in
// RandomRepliesDecodeSafely, since a single seeded generator runs through the whole list. A sample
// added in the middle therefore shifts the input of those after it. A record holding a union
// appears several times, because one reply can carry just one arm.
inline std::vector<Sample> replySamples() {
    // In the samples with a union, the code or cmd has to match the arm being filled, because the
    // routine picks the arm by that value when it encodes and again when it frees. Setting one arm
    // under another's code would make it read the wrong members as counts and pointers. The
    // rapi_listret texts have i * 3 letters, so 0, 3 and 6. The ms2_result payload passes its
    // length, 8, to std::string because the literal starts with a zero byte and would otherwise
    // end there.
    return {
        SAMPLE(auth_res, "auth_res", { r.access_level = 3; setWwn(r.wwn, 1); r.number = 9; }),
        SAMPLE(sfversion_res, "sfversion_res", { strcpy(r.fw_version, "v5.1.0"); }),
        SAMPLE(rapi_res, "rapi_res", { r.msg = text("ok"); }),
        SAMPLE(rapi_listret, "rapi_listret", {
            r.msg = text("");
            r.list.list_len = 3;
            r.list.list_val = list<char*>(3, [](char*& s, int i) { s = text(std::string(size_t(i) * 3, 'z')); });
        }),
        SAMPLE(zobj_type_ret, "zobj_type_ret", { r.type = 2; r.msg = text("m"); }),
        SAMPLE(EnCfg_Name_ret, "EnCfg_Name_ret", { r.name = text("cfg1"); r.msg = text(""); }),
        SAMPLE(zobj_validate_ret, "zobj_validate_ret", {
            r.report1 = text("a");
            r.report2 = text("bb");
            r.report3 = text("ccc");
            r.msg = text("");
        }),
        SAMPLE(zone_info_rep, "zone_info_rep", { r.msg = text("x"); r.value = 2; }),
        SAMPLE(cfg_size_result, "cfg_size_result", { r.msg = text(""); r.used = 10; r.max = 100; }),
        SAMPLE(zonedb_dump_ret, "zonedb_dump_ret", {
            r.dump.dump_len = 7;
            r.dump.dump_val = bytes("zonedb!");
            r.msg = text("");
        }),
        SAMPLE(zonedb_checksum_ret, "zonedb_checksum_ret", { r.checksum = 0xfeedface; r.msg = text(""); }),
        SAMPLE(ms_result, "ms_result fabric discovery", {
            r.msg = text("");
            r.resp.code = MS_DISCOVER_FABRIC;
            auto& f = r.resp.ms_resp_res_u.gfabric;
            f.switches.switches_len = 2;
            f.switches.switches_val = list<ms_gsw_msg>(2, [](ms_gsw_msg& s, int i) {
                // The seeds are 0x00 and 0x10 for the two switches, which keeps their names
                // distinct.
                setWwn(s.wwn, uint8_t(0x10 * i));
                // Both inner lists belong to this switch alone. Each call of the lambda allocates
                // new ones, since xdr_free releases them once per switch.
                s.modules.modules_len = 1;
                s.modules.modules_val = list<pmodule_msg>(1);
                s.wwns.wwns_len = 2;
                s.wwns.wwns_val = list<pwwn_t>(2);
            });
        }),
        SAMPLE(ms_result, "ms_result switch info, third form", {
            r.msg = text("");
            r.resp.code = MS_SWITCH_GET_INFO3;
            auto& s = r.resp.ms_resp_res_u.gswitch_ng;
            s.sw.aux_set_1.aux_set_1_len = 1;
            s.sw.aux_set_1.aux_set_1_val = list<ms_aux_entry>(1);
            s.sw.aux_set_2.aux_set_2_len = 2;
            s.sw.aux_set_2.aux_set_2_val = list<int>(2);
            s.syslog_ip.syslog_ip_len = 3;
            s.syslog_ip.syslog_ip_val = list<dotIP>(3);
            s.sntp_address = text("10.0.0.1;10.0.0.2");
        }),
        SAMPLE(ms_result, "ms_result platforms", {
            r.msg = text("");
            r.resp.code = MS_PLAT_GET_ALL;
            auto& p = r.resp.ms_resp_res_u.platall;
            p.plats.plats_len = 2;
            p.plats.plats_val = list<ms_plat_attrib>(2, [](ms_plat_attrib& a, int) {
                // Each platform gets one address and two node names, so the two platforms hold 2
                // addresses and 4 names in separate blocks.
                a.mgmt_addrs.mgmt_addrs_len = 1;
                a.mgmt_addrs.mgmt_addrs_val = list<ms_ama_name>(1);
                a.node_names.node_names_len = 2;
                a.node_names.node_names_val = list<pwwn_t>(2);
            });
        }),
        SAMPLE(ms_result, "ms_result enclosure, second form", {
            r.msg = text("");
            r.resp.code = MS_SWITCH_GET_ENCLOSURE2;
            auto& e = r.resp.ms_resp_res_u.enclosure2;
            e.switches.switches_len = 1;
            e.switches.switches_val = list<pwwn_t>(1);
            e.fans.fans_len = 2;
            e.fans.fans_val = list<fanentry2>(2, [](fanentry2& f, int) { fillFru(f.hdr); });
            e.temps.temps_len = 1;
            e.temps.temps_val = list<tempsensorentry2>(1);
            e.psupplies.psupplies_len = 1;
            e.psupplies.psupplies_val = list<psupplyentry2>(1);
            e.wwn_cards.wwn_cards_len = 1;
            e.wwn_cards.wwn_cards_val = list<wwnbladeentry2>(1);
            e.blades.blades_len = 1;
            e.blades.blades_val = list<genbladeentry>(1);
        }),
        SAMPLE(ms_result, "ms_result port modules", {
            r.msg = text("");
            r.resp.code = MS_GET_PORT_MODULE_INFO;
            auto& s = r.resp.ms_resp_res_u.slot;
            s.modules.modules_len = 2;
            s.modules.modules_val = list<ms_portinfo>(2, [](ms_portinfo& m, int) {
                // The count is repeated for each module, so the reply holds 2 * 3 = 6 port numbers
                // in two separate lists.
                m.ports.ports_len = 3;
                m.ports.ports_val = list<int>(3);
            });
        }),
        SAMPLE(ms_result, "ms_result interconnect element information", {
            r.msg = text("");
            r.resp.code = MS_GIEIL;
            auto& g = r.resp.ms_resp_res_u.gieil;
            g.info.info_len = 5;
            g.info.info_val = bytes("vinfo");
        }),
        SAMPLE(ms_result, "ms_result element list", {
            r.msg = text("");
            r.resp.code = MS_GIEL;
            auto& w = r.resp.ms_resp_res_u.wwn_types;
            w.ms_wwn_type_res_len = 2;
            w.ms_wwn_type_res_val = list<ms_wwn_type_entry>(2);
        }),
        SAMPLE(ms_result, "ms_result management addresses", {
            r.msg = text("");
            r.resp.code = MS_GMAL;
            auto& g = r.resp.ms_resp_res_u.gmal;
            g.count = 2;
            g.addrs.addrs_len = 2;
            g.addrs.addrs_val = list<c256ar>(2);
        }),
        SAMPLE(ms_result, "ms_result upload block", {
            r.msg = text("");
            r.resp.code = MS_UPLOAD_BLOCK;
            auto& u = r.resp.ms_resp_res_u.ul_rsp;
            u.data.data_len = 5;
            u.data.data_val = bytes("ABCDE");
        }),
        SAMPLE(ms_result, "ms_result banner", {
            r.msg = text("");
            r.resp.code = MS_SEC_GET_BANNER;
            auto& b = r.resp.ms_resp_res_u.banner;
            b.apisec_banner_rsp_t_len = 6;
            b.apisec_banner_rsp_t_val = bytes("Hello!");
        }),
        SAMPLE(ms_result, "ms_result certificate request", {
            r.msg = text("");
            r.resp.code = MS_SEC_GET_CSR;
            auto& c = r.resp.ms_resp_res_u.csr;
            c.csr.pki_cert_t_len = 4;
            c.csr.pki_cert_t_val = bytes("-----");
        }),
        SAMPLE(ms_result, "ms_result route", {
            r.msg = text("");
            r.resp.code = MS_GROUTE;
            auto& g = r.resp.ms_resp_res_u.grout;
            g.hops.hops_len = 2;
            g.hops.hops_val = list<hop>(2);
        }),
        SAMPLE(ms2_result, "ms2_result", {
            r.payload.payload_len = 8;
            r.payload.payload_val = bytes(std::string("\0\0\x06\x32\0\0\0\x01", 8));
        }),
        SAMPLE(fc_ng2_res_arg, "fc_ng2_res_arg SNMP settings", {
            r.code = FC_NG2_GET_SNMP;
            auto& s = r.fc_ng2_res_arg_u.snmp;
            s.communities.communities_len = 2;
            s.communities.communities_val = list<snmp_community>(2);
            s.access.access_len = 1;
            s.access.access_val = list<snmp_access>(1);
        }),
        SAMPLE(fc_ng2_res_arg, "fc_ng2_res_arg command output", {
            r.code = FC_NG2_TCT_GET;
            r.fc_ng2_res_arg_u.tct.output.output_len = 3;
            r.fc_ng2_res_arg_u.tct.output.output_val = bytes("ok\n");
        }),
        SAMPLE(fc_ng2_res_arg, "fc_ng2_res_arg interface list", {
            r.code = FC_NG2_GET_SWITCH_GIF;
            r.fc_ng2_res_arg_u.gif.ifaces.ifaces_len = 3;
            r.fc_ng2_res_arg_u.gif.ifaces.ifaces_val = (u_char*)bytes("eth");
        }),
        SAMPLE(fc_ng2_res_arg, "fc_ng2_res_arg chassis", {
            r.code = FC_NG2_GET_CHASSIS;
            r.fc_ng2_res_arg_u.chassis.text = text("chassis-1");
        }),
        SAMPLE(ns_result, "ns_result one entry", {
            r.msg = text("");
            r.resp.cmd = NS_GA_NXT;
            r.resp.ns_resp_res_u.entry.sym_port_name_len = 4;
            strcpy(r.resp.ns_resp_res_u.entry.sym_port_name, "port");
        }),
        SAMPLE(ns_result, "ns_result all entries", {
            r.msg = text("");
            r.resp.cmd = NS_GET_ALL_ENTRIES;
            auto& a = r.resp.ns_resp_res_u.all_entries;
            a.all_entries_len = 3;
            a.all_entries_val = list<snsSimpleEntryStruct>(3);
        }),
        SAMPLE(ns_result, "ns_result port list", {
            r.msg = text("");
            r.resp.cmd = NS_GID_FT;
            auto& p = r.resp.ns_resp_res_u.port_list;
            p.snsPortListStructList_len = 2;
            p.snsPortListStructList_val = list<snsPortListStruct>(2);
        }),
        SAMPLE(ns_result, "ns_result name list", {
            r.msg = text("");
            r.resp.cmd = NS_GPN_FT;
            auto& p = r.resp.ns_resp_res_u.wwn_list;
            p.snsWwnListStructList_len = 2;
            p.snsWwnListStructList_val = list<snsWwnListStruct>(2);
        }),
        SAMPLE(ns_result, "ns_result domain list", {
            r.msg = text("");
            r.resp.cmd = NS_GID_A;
            auto& p = r.resp.ns_resp_res_u.da_list;
            p.snsDAListStructList_len = 1;
            p.snsDAListStructList_val = list<snsDAListStruct>(1);
        }),
        SAMPLE(rtrap_result, "rtrap_result", {
            r.msg = text("");
            r.resp.cmd = RTRAP_REGISTER;
            r.resp.rtrap_resp_res_u.answer = 1;
        }),
        SAMPLE(mps_result, "mps_result certificate", {
            r.msg = text("");
            r.resp.code = MPS_GET_LOGIN_CERT;
            auto& c = r.resp.mps_resp_arg_u.cert;
            c.cert.pki_cert_t_len = 5;
            c.cert.pki_cert_t_val = bytes("MIIBx");
            c.number = 42;
        }),
        SAMPLE(mps_result, "mps_result login", {
            r.msg = text("");
            r.resp.code = MPS_AUTHENTICATE;
            r.resp.mps_resp_arg_u.auth.access_level = 2;
        }),
        SAMPLE(mps_result, "mps_result policy", {
            r.msg = text("");
            r.resp.code = MPS_GET_POLICY_SET;
            auto& p = r.resp.mps_resp_arg_u.plcy;
            p.name.name_len = 3;
            p.name.name_val = bytes("FCS");
            p.members.members_len = 2;
            p.members.members_val = bytes("ab");
        }),
        SAMPLE(mps_result, "mps_result version stamp", {
            r.msg = text("");
            r.resp.code = MPS_GET_VERSION_STAMP;
            strcpy(r.resp.mps_resp_arg_u.stamp, "stamp");
        }),
        SAMPLE(fdmi_result, "fdmi_result adapters with attributes", {
            r.msg = text("");
            r.resp.code = FDMI_GET_ALL_N_HBA;
            auto& a = r.resp.fdmi_resp_res_u.all;
            a.fdmi_getallnhba_result_len = 2;
            a.fdmi_getallnhba_result_val = list<fdmi_ghat_result>(2, [](fdmi_ghat_result& h, int) {
                // The adapter's two inner lists have different lengths, 1 and 2, so confusing
                // their counts would change the encoded reply.
                h.ports.ports_len = 1;
                h.ports.ports_val = list<pwwn_t>(1);
                h.attrs.attrs_len = 2;
                // This is a third level of nesting: adapters hold attributes, and attributes hold
                // byte blocks. Here i counts attributes within one adapter and starts again at 0
                // for the next.
                h.attrs.attrs_val = list<_fdmi_attr>(2, [](_fdmi_attr& at, int i) {
                    // Index 0 gives type 1 and index 1 gives type 2, so the attributes of one
                    // adapter differ.
                    at.type = uint16_t(i + 1);
                    at.value.value_len = 2;
                    // Called anew for every attribute, 2 * 2 = 4 times in all. Sharing one block
                    // between attributes would make xdr_free release it more than once.
                    at.value.value_val = bytes("v1");
                });
            });
        }),
        SAMPLE(fdmi_result, "fdmi_result next adapters", {
            r.msg = text("");
            r.resp.code = FDMI_GET_NEXT_N_HBA;
            auto& n = r.resp.fdmi_resp_res_u.next;
            n.fdmi_getnextnhba_result_len = 2;
            n.fdmi_getnextnhba_result_val = list<_fdmi_attr_minimum>(2);
        }),
        SAMPLE(fdmi_result, "fdmi_result one port", {
            r.msg = text("");
            r.resp.code = FDMI_GET_ONE_PORT;
            auto& p = r.resp.fdmi_resp_res_u.port;
            p.fdmi_getoneport_result_len = 1;
            p.fdmi_getoneport_result_val = list<_fdmi_attr>(1);
        }),
        SAMPLE(diag_result, "diag_result text", {
            r.resp.code = DIAG_PORT_TEST_RESULT;
            r.resp.diag_resp_res_u.text = text("passed 10 frames");
        }),
        SAMPLE(kvr_gpmc_see_res_t, "kvr_gpmc_see_res_t", {
            r.rcs.rcs_len = 2;
            r.rcs.rcs_val = list<int>(2);
            r.mons.mons_len = 1;
            r.mons.mons_val = list<kvr_eemon_static_t>(1);
        }),
        SAMPLE(kvr_gpmc_dee_res_t, "kvr_gpmc_dee_res_t", {
            r.mons.mons_len = 2;
            r.mons.mons_val = list<kvr_eemon_dynamic_t>(2);
        }),
        SAMPLE(kvr_gpmc_ff_res_t, "kvr_gpmc_ff_res_t", {
            r.rcs.rcs_len = 1;
            r.rcs.rcs_val = list<int>(1);
            r.mons.mons_len = 1;
            r.mons.mons_val = list<kvr_fltmon_t>(1, [](kvr_fltmon_t& m, int) {
                // Counts the four characters of the text without a terminator; the length travels
                // separately from the bytes.
                m.filter.filter_len = 4;
                m.filter.filter_val = bytes("0x28");
            });
        }),
        SAMPLE(kvr_gpmc_bytype_res_t, "kvr_gpmc_bytype_res_t static monitors", {
            r.type = KVR_OBJ_EE_STATIC;
            auto& s = r.kvr_gpmc_bytype_res_t_u.see;
            s.mons.mons_len = 1;
            s.mons.mons_val = list<kvr_eemon_static_t>(1);
        }),
        SAMPLE(kvr_kvrc_res_t, "kvr_kvrc_res_t", {
            r.rcs.rcs_len = 2;
            r.rcs.rcs_val = list<int>(2);
            r.handles.handles_len = 2;
            r.handles.handles_val = list<kvr_handle_t>(2);
        }),
        SAMPLE(kvr_dpmh_res_t, "kvr_dpmh_res_t", {
            r.rcs.rcs_len = 1;
            r.rcs.rcs_val = list<int>(1);
        }),
        SAMPLE(log_get_res_t, "log_get_res_t", { r = 0; }),
        SAMPLE(ie_list_result, "ie_list_result", {
            r.msg = text("");
            r.entries.entries_len = 2;
            r.entries.entries_val = list<ie_entry>(2);
        }),
        SAMPLE(route_info_result_t, "route_info_result_t", {
            r.msg = text("");
            r.info.info_len = 3;
            r.info.info_val = bytes("1,2");
        }),
        SAMPLE(fabric_stability_result_t, "fabric_stability_result_t", { r.msg = text("stable"); }),
        SAMPLE(rnid_result_t, "rnid_result_t", {
            r.msg = text("");
            r.list.rnid_list_t_len = 2;
            r.list.rnid_list_t_val = list<rnid_switch_list_t>(2, [](rnid_switch_list_t& s, int) {
                s.entries.entries_len = 2;
                // fillRnid receives the index within this switch, so both switches carry the same
                // pair of entries, numbered 0 and 1.
                s.entries.entries_val = list<rnid_entry_t>(2, fillRnid);
            });
        }),
        SAMPLE(lirr_result_t, "lirr_result_t", {
            r.msg = text("");
            r.list.lirr_list_t_len = 1;
            r.list.lirr_list_t_val = list<lirr_switch_list_t>(1, [](lirr_switch_list_t& s, int) {
                // One switch with two entries, where the rlir_result_t sample has two switches
                // with one entry each, so both the outer and the inner list are seen with more
                // than one element.
                s.entries.entries_len = 2;
                s.entries.entries_val = list<lirr_entry_t>(2);
            });
        }),
        SAMPLE(rlir_result_t, "rlir_result_t", {
            r.msg = text("");
            r.list.rlir_list_t_len = 2;
            r.list.rlir_list_t_val = list<rlir_switch_list_t>(2, [](rlir_switch_list_t& s, int) {
                s.entries.entries_len = 1;
                s.entries.entries_val = list<rlir_entry_t>(1);
            });
        }),
        SAMPLE(ficon_feature_result_t, "ficon_feature_result_t", { r.msg = text(""); r.v1 = 1; }),
        SAMPLE(switch_rnid_result_t, "switch_rnid_result_t", {
            r.msg = text("");
            r.switches.switches_len = 1;
            r.switches.switches_val = list<api_switch_rnid_t>(1, [](api_switch_rnid_t& s, int) {
                // The count sits in the switch element and not in the outer record, so it has to
                // be set inside the lambda, where that element is in reach.
                s.entries.entries_len = 2;
                s.entries.entries_val = list<api_switch_rnid_entry_t>(2);
            });
        }),
        SAMPLE(swapped_port_result_t, "swapped_port_result_t", {
            r.msg = text("");
            r.ports.ports_len = 2;
            r.ports.ports_val = list<swapped_port_t>(2);
        }),
        SAMPLE(hba_mgmt_result, "hba_mgmt_result", {
            r.msg = text("");
            r.resp.code = hba_mgmt_code(5);
            r.resp.hba_mgmt_resp_t_u.value = 3;
        }),
        SAMPLE(apiPortLogStr, "apiPortLogStr", {
            r.apiPortLogStr_len = 9;
            r.apiPortLogStr_val = bytes("port log\n");
        }),
    };
}

#undef SAMPLE

}  // namespace xdrtest
