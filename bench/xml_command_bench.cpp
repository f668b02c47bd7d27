// processCommand of a small request (ListProxyEntries, answered without any
// switch) beside a bare Xerces-C parse of the same text: a DOM parser made
// for the one request, as processCommand makes one, parsing it from memory.
// The ratio is what the dispatcher, the envelope and the command add to the
// parse.
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <string>

#include <orvane/orvapi.h>

#include "support/BenchSupport.h"
#include "teqlite/TeqCommandEntry.h"

namespace {

using namespace orvbench;
using namespace xercesc;

std::string const kRequest =
    "<?xml version='1.0' encoding='utf-8'?>\n<TEQRequest><MsgType>ListProxyEntries</MsgType></TEQRequest>";

void library(benchmark::State& state) {
    for (auto _ : state) {
        std::string response;
        if (!processCommand(kRequest, response)) state.SkipWithError("processCommand failed");
        benchmark::DoNotOptimize(response);
    }
}

void bare(benchmark::State& state) {
    XMLPlatformUtils::Initialize();
    for (auto _ : state) {
        XercesDOMParser parser;
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        MemBufInputSource source(reinterpret_cast<XMLByte const*>(kRequest.data()), kRequest.size(), "request",
                                 false);
        parser.parse(source);
        if (parser.getDocument() == nullptr) state.SkipWithError("no document");
        benchmark::DoNotOptimize(parser.getDocument());
    }
    XMLPlatformUtils::Terminate();
}

}  // namespace

void orvbench::registerFigures() {
    addFigure("xml_command", "processCommand of a small request (ListProxyEntries)", 0, true, library, bare);
}
