// The bounds of an XML request, measured: for hostile requests (100 MB, a
// million nested elements, an internal subset) and for the largest request
// accepted in its costliest shapes, the time processCommand takes and the
// heap it takes at its peak beyond the request itself, as a multiple of the
// request's size (support/HeapCount.h: not counted in sanitizer builds, which
// print "-" for it). Prints one line per request:
//
//   xml_limits [--smoke]      (--smoke: each request once, a tenth the size)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/HeapCount.h"
#include "teqlite/TeqCommandEntry.h"

namespace {

std::string const kHead = "<?xml version='1.0' encoding='utf-8'?>\n<TEQRequest><MsgType>FaultResponse</MsgType>";
std::string const kTail = "</TEQRequest>";

std::string repeated(std::string const& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() + piece.size() <= bytes) out += piece;
    return out;
}

// A request of about `bytes` bytes: the envelope around the body.
std::string filled(std::string const& piece, std::size_t bytes) {
    return kHead + repeated(piece, bytes - kHead.size() - kTail.size()) + kTail;
}

std::string nested(std::size_t elements) {
    std::string out = "<?xml version='1.0'?>";
    out.reserve(out.size() + 7 * elements);
    for (std::size_t i = 0; i < elements; ++i) out += "<a>";
    for (std::size_t i = 0; i < elements; ++i) out += "</a>";
    return out;
}

std::string choice(int names) {
    std::string out = "<?xml version='1.0'?>\n<!DOCTYPE TEQRequest [<!ELEMENT TEQRequest (n0";
    for (int i = 1; i < names; ++i) out += "|n" + std::to_string(i);
    return out + ")>]>\n<TEQRequest><MsgType>FaultResponse</MsgType></TEQRequest>";
}

// The answer's fault detail, or "answered" for an answer without one.
std::string outcome(char const* answer) {
    if (answer == nullptr) return "no answer";
    std::string const text = answer;
    std::size_t const at = text.find("<DetailString>");
    if (at == std::string::npos) return "answered";
    std::size_t const end = text.find('\n', at);
    std::string detail = text.substr(at + 14, end - at - 14);
    std::size_t const error = detail.rfind(" error ");
    return "-91: " + (error == std::string::npos ? detail : detail.substr(error + 7));
}

void measure(char const* what, std::string request, std::function<void()> const& setUp = {}) {
    if (setUp) setUp();
    long long const before = orvbench::heap::now();
    orvbench::heap::restartPeak();
    auto const start = std::chrono::steady_clock::now();
    char* answer = nullptr;
    processCommand(&request[0], &answer);
    double const ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    long long const peak = orvbench::heap::peak() - before;
    char heap[64] = "-";
    if (orvbench::heap::counting())
        std::snprintf(heap, sizeof heap, "%8.1f MB %6.2f x", double(peak) / 1e6, double(peak) / double(request.size()));
    std::printf("%-46s %10zu B %9.1f ms  heap %s  %s\n", what, request.size(), ms, heap, outcome(answer).c_str());
    orvFreeObject(answer);
    teq::RequestLimits::maxRequestBytes.reset();
}

}  // namespace

int main(int argc, char** argv) {
    bool const smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    std::size_t const scale = smoke ? 10 : 1;
    std::size_t const largest = teq::RequestLimits::maxRequestBytes.get();
    initializeCommand();
    std::printf("request bounds: %zu bytes, %u elements deep, %u ms of parsing\n", largest,
                teq::RequestLimits::maxDepth.get(), teq::RequestLimits::parseBudgetMillis.get());
    measure("100 MB of text", filled("x", 100000000 / scale));
    measure("a million nested elements", nested(1000000 / scale));
    measure("a million nested elements, 16 MiB accepted", nested(1000000 / scale),
            [] { teq::RequestLimits::maxRequestBytes.set(16u << 20); });
    measure("internal subset: a choice of 100,000 names", choice(100000 / static_cast<int>(scale)));
    measure("largest accepted: empty elements <a/>", filled("<a/>", largest / scale));
    measure("largest accepted: elements with a text", filled("<a>x</a>", largest / scale));
    measure("largest accepted: four attributes each", filled("<a b='' c='' d='' e=''/>", largest / scale));
    measure("largest accepted: one text (CDATA)",
            kHead + "<c><![CDATA[" + std::string(largest / scale - kHead.size() - kTail.size() - 19, 'x') +
                "]]></c>" + kTail);
    return 0;
}
