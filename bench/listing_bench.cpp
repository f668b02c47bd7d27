// Object listings of an open session (fabrics of switches of 64 ports):
//  - the C listing, GetAllObjects of a fabric of 1 switch, per object listed,
//    beside the same 146 switch calls made with the plain stubs on a bare
//    client and decoded;
//  - processCommand of a typical listing request (GetAllObjects, its default
//    nested form) on that fabric, beside a bare Xerces-C parse of the request,
//    the same C call and a plain writer of the same answer text: the
//    library's whole XML path against a plain one;
//  - the nested XML listing of 60 and 239 switches (the project's writer,
//    XMLBuilder::FormXML over the session's list, records nested under their
//    owners) beside its flat form of the same list: nesting must cost next to
//    nothing, and both grow linearly.
// One session is open at a time: GetAllObjects lists every open session's
// objects.
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/BenchSupport.h"
#include "support/PlainListing.h"
#include "support/fabricsim_rpc.h"
#include "teqlite/TeqCommandEntry.h"
#include "teqlite/XMLBuilder.h"

#include "remapi.h"

namespace {

using namespace orvbench;
using namespace xercesc;

constexpr int kPorts = 64;

Scenario const& fabricOf(int switches) { return loadedFabric(switches, kPorts); }

// A session on the fabric for the length of one benchmark body.
struct OpenSession {
    OID_t session{};
    bool ok = false;
    explicit OpenSession(Scenario const& sc) {
        OID_t fabric;
        int rc = OrvAPI_EstablishFabricSessionEx(sc.fabrics[0][0].c_str(), "admin", "password", &session, &fabric);
        ok = rc == 0 || rc == 500;
    }
    ~OpenSession() {
        if (ok) OrvAPI_CloseSession(&session);
    }
};

size_t countOf(ObjTypeGeneric** list) {
    size_t n = 0;
    while (list != nullptr && list[n] != nullptr) ++n;
    return n;
}

void freeList(ObjTypeGeneric** list) {
    for (size_t i = 0; list != nullptr && list[i] != nullptr; ++i) orvFreeObject(list[i]);
    if (list != nullptr) orvFreeObject(list);
}

// The C listing: GetAllObjects, per object.
void cListing(benchmark::State& state) {
    Scenario const& sc = fabricOf(1);
    OpenSession open(sc);
    if (!open.ok) {
        state.SkipWithError("the session did not open");
        return;
    }
    size_t objects = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ObjTypeGeneric** list = nullptr;
        if (GetAllObjects(&list) != 0) state.SkipWithError("GetAllObjects failed");
        objects = countOf(list);
        freeList(list);
    }
    double took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (objects > 0 && state.iterations() > 0)
        state.counters["us_per_op"] = took / (double(state.iterations()) * double(objects));
    state.counters["objects"] = double(objects);
    reportCalls(state, callsDuring({sc.block}, [] {
                    ObjTypeGeneric** list = nullptr;
                    GetAllObjects(&list);
                    freeList(list);
                }));
}

// The C listing's switch calls on a bare client, with the plain stubs, in the
// library's order and with its arguments: the fabric's name-server entries
// and security state, its switch list and platforms, topology (stability,
// interconnect elements), the switch's fabric name, API version, fabric name
// again, switch record (0x50a), banner, FICON state, enclosure (0x617), its
// chassis through the second request channel (0x639), both control
// processors (0x615), port modules (0x60f) and port list (0x118), then for
// every port of that list its attached ports (0x124) and its record
// (0x618): 146 calls for a switch of 64 ports. Each answer is decoded by the
// stub and freed. False when a call failed.
ms_req_arg defaultRequest(unsigned code, unsigned char const* target) {
    static char empty[1] = {0};
    ms_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.code = static_cast<ms_cmd_code>(code);
    req.ms_req_arg_u.def.key = empty;
    if (target != nullptr) std::memcpy(req.ms_req_arg_u.def.target, target, 8);
    return req;
}

// A management-server request whose argument is the switch's WWN alone.
ms_req_arg wwnRequest(unsigned code, unsigned char const* wwn) {
    ms_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.code = static_cast<ms_cmd_code>(code);
    std::memcpy(req.ms_req_arg_u.wwn, wwn, 8);
    return req;
}

bool bareRequest(CLIENT* c, ms_req_arg& req, std::vector<Wwn>* listed = nullptr) {
    ms_result res;
    std::memset(&res, 0, sizeof res);
    if (rmgmt_svr_request_1(&req, &res, c) != RPC_SUCCESS) return false;
    if (listed != nullptr) {
        ms_wwn_type_res const& list = res.resp.ms_resp_res_u.wwn_types;
        for (u_int i = 0; i < list.ms_wwn_type_res_len; ++i) {
            Wwn w;
            std::memcpy(w.data(), list.ms_wwn_type_res_val[i].wwn, 8);
            listed->push_back(w);
        }
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), reinterpret_cast<char*>(&res));
    return true;
}

bool bareListing(CLIENT* c) {
    ns_req_arg ns;
    std::memset(&ns, 0, sizeof ns);
    ns.cmd = static_cast<ns_cmd_code>(0x100);
    if (!bareCall(ns_svr_request_1, &ns, reinterpret_cast<xdrproc_t>(xdr_ns_result), c)) return false;

    mps_req_arg mps;
    std::memset(&mps, 0, sizeof mps);
    mps.code = MPS_GET_STATE;
    if (!bareCall(rmps_svr_request_1, &mps, reinterpret_cast<xdrproc_t>(xdr_mps_result), c)) return false;

    std::vector<Wwn> switches;
    if (!bareSwitchList(c, &switches) || switches.empty()) return false;
    unsigned char const* sw = switches[0].data();

    ms_req_arg platforms;
    std::memset(&platforms, 0, sizeof platforms);
    platforms.code = static_cast<ms_cmd_code>(0x1a2);
    if (!bareRequest(c, platforms)) return false;

    void* none = nullptr;
    if (!bareCall(fabric_stability_1, none, reinterpret_cast<xdrproc_t>(xdr_fabric_stability_result_t), c)) return false;
    if (!bareCall(ie_list_1, none, reinterpret_cast<xdrproc_t>(xdr_ie_list_result), c)) return false;

    ms_req_arg fabricName = defaultRequest(0x114, sw);
    if (!bareRequest(c, fabricName)) return false;
    ms_req_arg version = wwnRequest(0x509, sw);
    if (!bareRequest(c, version)) return false;
    pwwn_t name;
    if (rfabric_name_1(nullptr, name, c) != RPC_SUCCESS) return false;

    ms_req_arg record;
    std::memset(&record, 0, sizeof record);
    record.code = static_cast<ms_cmd_code>(0x50a);
    std::memcpy(record.ms_req_arg_u.gswitch_ng.sw.wwn, sw, 8);
    char noAddress[1] = {0};
    record.ms_req_arg_u.gswitch_ng.sntp_address = noAddress;
    if (!bareRequest(c, record)) return false;
    ms_req_arg banner = wwnRequest(0x816, sw);
    if (!bareRequest(c, banner)) return false;

    ficon_feature_req_t ficon;
    std::memset(&ficon, 0, sizeof ficon);
    ficon.cmd = FICON_CMD_GET;
    std::memcpy(ficon.wwn, sw, 8);
    ficon_feature_result_t ficonRes;
    std::memset(&ficonRes, 0, sizeof ficonRes);
    if (ficon_feature_info_1(&ficon, &ficonRes, c) != RPC_SUCCESS) return false;
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ficon_feature_result_t), reinterpret_cast<char*>(&ficonRes));

    ms_req_arg enclosure = defaultRequest(0x617, sw);
    if (!bareRequest(c, enclosure)) return false;

    char chassisCode[4] = {0x00, 0x00, 0x06, 0x39};
    ms2_req_arg chassis;
    std::memset(&chassis, 0, sizeof chassis);
    chassis.first_word = 1;
    chassis.dest.kind = DEST_BY_WWN;
    std::memcpy(chassis.dest.destAddress_u.wwn, sw, 8);
    chassis.payload.payload_len = sizeof chassisCode;
    chassis.payload.payload_val = chassisCode;
    ms2_result chassisRes;
    std::memset(&chassisRes, 0, sizeof chassisRes);
    if (rmgmt_svr_request2_1(&chassis, &chassisRes, c) != RPC_SUCCESS) return false;
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms2_result), reinterpret_cast<char*>(&chassisRes));

    for (unsigned cp = 0; cp < 2; ++cp) {
        ms_req_arg processor;
        std::memset(&processor, 0, sizeof processor);
        processor.code = static_cast<ms_cmd_code>(0x615);
        std::memcpy(processor.ms_req_arg_u.gswitch.wwn, sw, 8);
        processor.ms_req_arg_u.gswitch.reserved1 = cp;
        if (!bareRequest(c, processor)) return false;
    }
    ms_req_arg modules = defaultRequest(0x60f, sw);
    if (!bareRequest(c, modules)) return false;
    ms_req_arg portList = defaultRequest(0x118, sw);
    std::vector<Wwn> ports;
    if (!bareRequest(c, portList, &ports)) return false;
    for (Wwn const& port : ports) {
        ms_req_arg attached = defaultRequest(0x124, port.data());
        if (!bareRequest(c, attached)) return false;
        ms_req_arg portRecord = defaultRequest(0x618, port.data());
        if (!bareRequest(c, portRecord)) return false;
    }
    return true;
}

// The same calls on a bare client made and logged in once, per object the
// library lists.
void cListingBare(benchmark::State& state) {
    Scenario const& sc = fabricOf(1);
    size_t objects = 0;
    {
        // The objects of the library's listing of the same fabric, counted
        // with no session left open while the bare calls run.
        OpenSession open(sc);
        ObjTypeGeneric** list = nullptr;
        if (open.ok && GetAllObjects(&list) == 0) objects = countOf(list);
        freeList(list);
    }
    CLIENT* c = bareClient(sc.fabrics[0][0]);
    if (c == nullptr || objects == 0) {
        state.SkipWithError("no bare client or no listing");
        if (c != nullptr) bareDestroy(c);
        return;
    }
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!bareListing(c)) state.SkipWithError("a bare call failed");
    double took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        state.counters["us_per_op"] = took / (double(state.iterations()) * double(objects));
    state.counters["objects"] = double(objects);
    reportCalls(state, callsDuring({sc.block}, [c] { bareListing(c); }));
    bareDestroy(c);
}

std::string const kListingRequest =
    "<?xml version='1.0' encoding='utf-8'?>\n<TEQRequest><MsgType>GetAllObjects</MsgType></TEQRequest>";

void xmlListing(benchmark::State& state) {
    Scenario const& sc = fabricOf(1);
    OpenSession open(sc);
    if (!open.ok) {
        state.SkipWithError("the session did not open");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::string response;
        if (!processCommand(kListingRequest, response)) state.SkipWithError("processCommand failed");
        bytes = response.size();
        benchmark::DoNotOptimize(response);
    }
    state.counters["answer_bytes"] = double(bytes);
    reportCalls(state, 0);
}

// The answer without the line of its date, which changes from second to
// second.
std::string withoutDate(std::string text) {
    size_t begin = text.find("<Date>");
    size_t end = text.find("</Date>");
    if (begin != std::string::npos && end != std::string::npos && end > begin) text.erase(begin, end - begin);
    return text;
}

// A bare Xerces-C parse of the request, the same C call, and a plain writer
// of the same answer text (support/PlainListing.h), which is checked once
// against the library's answer.
void xmlListingBare(benchmark::State& state) {
    Scenario const& sc = fabricOf(1);
    OpenSession open(sc);
    if (!open.ok) {
        state.SkipWithError("the session did not open");
        return;
    }
    std::string answer;
    processCommand(kListingRequest, answer);
    size_t at = answer.find("<TEQVersion release=\"");
    size_t end = at == std::string::npos ? at : answer.find('"', at + 21);
    std::string const release = end == std::string::npos ? std::string() : answer.substr(at + 21, end - at - 21);
    {
        ObjTypeGeneric** list = nullptr;
        std::string plain;
        bool written = GetAllObjects(&list) == 0 && plainListingAnswer(list, release, plain);
        freeList(list);
        if (!written || withoutDate(plain) != withoutDate(answer)) {
            state.SkipWithError("the plain writer's answer is not the library's");
            return;
        }
    }
    XMLPlatformUtils::Initialize();
    size_t bytes = 0;
    for (auto _ : state) {
        XercesDOMParser parser;
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        MemBufInputSource source(reinterpret_cast<XMLByte const*>(kListingRequest.data()), kListingRequest.size(),
                                 "request", false);
        parser.parse(source);
        if (parser.getDocument() == nullptr) state.SkipWithError("no document");
        ObjTypeGeneric** list = nullptr;
        if (GetAllObjects(&list) != 0) state.SkipWithError("GetAllObjects failed");
        std::string response;
        if (!plainListingAnswer(list, release, response)) state.SkipWithError("a record the plain writer lacks");
        bytes = response.size();
        benchmark::DoNotOptimize(response);
        freeList(list);
    }
    XMLPlatformUtils::Terminate();
    state.counters["answer_bytes"] = double(bytes);
    reportCalls(state, 0);
}

// The listing of `switches` switches through the writer, nested or flat.
Body writerListing(int switches, bool nest) {
    return [=](benchmark::State& state) {
        Scenario const& sc = fabricOf(switches);
        OpenSession open(sc);
        ObjTypeGeneric** list = nullptr;
        if (!open.ok || OrvAPI_GetAllObjectsBySession(&open.session, &list) != 0 || list == nullptr) {
            state.SkipWithError("no listing");
            freeList(list);
            return;
        }
        // Each form writes into an answer reserved to its size, so that the
        // figure is the writing alone: growing a fresh string from nothing
        // leaves the heap at glibc's trim threshold, and a few MB of working
        // memory more or less decide whether every page of the answer is
        // fresh again on every listing (about 13,000 page faults at 239
        // switches), which would measure the allocator, not the writer.
        // One listing more, untimed, into an answer of that size: the first
        // answer of that size in the process takes its pages afresh (about
        // 5,000 page faults at 239 switches), which whichever form runs
        // first would otherwise pay in its figure.
        std::string first;
        if (XMLBuilder::FormXML(list, first, false, nest) != 0) state.SkipWithError("FormXML failed");
        size_t const bytes = first.size();
        std::string().swap(first);
        first.reserve(bytes);
        if (XMLBuilder::FormXML(list, first, false, nest) != 0) state.SkipWithError("FormXML failed");
        std::string().swap(first);
        struct rusage before;
        getrusage(RUSAGE_THREAD, &before);
        for (auto _ : state) {
            std::string out;
            out.reserve(bytes);
            if (XMLBuilder::FormXML(list, out, false, nest) != 0) state.SkipWithError("FormXML failed");
            benchmark::DoNotOptimize(out);
        }
        struct rusage after;
        getrusage(RUSAGE_THREAD, &after);
        state.counters["page_faults"] = double(after.ru_minflt - before.ru_minflt) / double(state.iterations());
        state.counters["objects"] = double(countOf(list));
        state.counters["answer_bytes"] = double(bytes);
        freeList(list);
        reportCalls(state, 0);
    };
}

}  // namespace

void orvbench::registerFigures() {
    addFigure("listing.c", "GetAllObjects, 1 switch of 64 ports, per object", 146, true, cListing, cListingBare);
    addFigure("listing.xml", "processCommand GetAllObjects, 1 switch (bare: parse, the C call, a plain writer)", 0,
              true, xmlListing, xmlListingBare);
    for (int n : {1, 60, 239})
        addFigure("listing.nested." + std::to_string(n),
                  "XML listing nested, " + std::to_string(n) + (n == 1 ? " switch" : " switches") +
                      " (bare: its flat form)",
                  0, n == 1, writerListing(n, true), writerListing(n, false));
}
