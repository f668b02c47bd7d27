// Object listings of an open session (fabrics of switches of 64 ports):
//  - the C listing, GetAllObjects of a fabric of 1 switch, per object listed
//    (its switch calls counted; no bare reference yet);
//  - processCommand of a typical listing request (GetAllObjects, its default
//    nested form) on that fabric, beside a bare Xerces-C parse of the request
//    and the same C call with the list freed: what the dispatcher, the
//    envelope and the element writers add;
//  - the nested XML listing of 60 and 239 switches (the project's writer,
//    XMLBuilder::FormXML over the session's list, records nested under their
//    owners) beside its flat form of the same list: nesting must cost next to
//    nothing, and both grow linearly.
// One session is open at a time: GetAllObjects lists every open session's
// objects.
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <chrono>
#include <map>
#include <string>

#include <orvane/orvapi.h>

#include "support/BenchSupport.h"
#include "teqlite/TeqCommandEntry.h"
#include "teqlite/XMLBuilder.h"

namespace {

using namespace orvbench;
using namespace xercesc;

constexpr int kPorts = 64;

Scenario const& fabricOf(int switches) {
    static std::map<int, Scenario> loaded;
    auto it = loaded.find(switches);
    if (it == loaded.end()) it = loaded.emplace(switches, loadFabrics(1, switches, kPorts)).first;
    return it->second;
}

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

// The C listing has no bare reference yet: its record builds make two switch
// calls per port (0x124, 0x618) and some per switch, whose bare copies are
// still to be written; the figure stands alone, with its calls counted.
void cListingBare(benchmark::State& state) { state.SkipWithError("no bare reference"); }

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

void xmlListingBare(benchmark::State& state) {
    Scenario const& sc = fabricOf(1);
    OpenSession open(sc);
    if (!open.ok) {
        state.SkipWithError("the session did not open");
        return;
    }
    XMLPlatformUtils::Initialize();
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
        freeList(list);
    }
    XMLPlatformUtils::Terminate();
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
        size_t bytes = 0;
        for (auto _ : state) {
            std::string out;
            if (XMLBuilder::FormXML(list, out, false, nest) != 0) state.SkipWithError("FormXML failed");
            bytes = out.size();
            benchmark::DoNotOptimize(out);
        }
        state.counters["objects"] = double(countOf(list));
        state.counters["answer_bytes"] = double(bytes);
        freeList(list);
        reportCalls(state, 0);
    };
}

}  // namespace

void orvbench::registerFigures() {
    addFigure("listing.c", "GetAllObjects, 1 switch of 64 ports, per object (no reference)", 0, true, cListing,
              cListingBare);
    addFigure("listing.xml", "processCommand GetAllObjects, 1 switch (bare: parse + the C call)", 0, true,
              xmlListing, xmlListingBare);
    for (int n : {1, 60, 239})
        addFigure("listing.nested." + std::to_string(n),
                  "XML listing nested, " + std::to_string(n) + (n == 1 ? " switch" : " switches") +
                      " (bare: its flat form)",
                  0, n == 1, writerListing(n, true), writerListing(n, false));
}
