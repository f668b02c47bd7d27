// Parsing of HTTP answers of the largest size accepted (16 MiB) made of
// 4-byte lines: the header skip, the page's body content and the adapter's
// split into lines. Each must take time in proportion to the answer; the goal
// is well under a second per answer.
#include <benchmark/benchmark.h>

#include <string>

#include "adapters/http/HTTPAdapter.h"
#include "adapters/http/HTTPMessage.h"
#include "adapters/http/HTTPSettings.h"

namespace {

std::string shortLines()
{
    std::size_t lines = (HTTPSettings::DEFAULT_MAX_ANSWER_BYTES - 64) / 4;
    std::string text;
    text.reserve(lines * 4);
    for (std::size_t i = 0; i < lines; ++i)
        text += "h:1\n";
    return text;
}

void HeaderOfShortLines(benchmark::State &state)
{
    std::string const answer = "HTTP/1.0 200 OK\r\n" + shortLines() + "\r\n<BODY>\r\nx\r\n</BODY>\r\n";
    for (auto _ : state) {
        std::string text = answer;
        HTTPResponse_1_0 response;
        benchmark::DoNotOptimize(response.analyseResponse(text));
        benchmark::DoNotOptimize(response.getContent());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(HeaderOfShortLines)->Unit(benchmark::kMillisecond);

void BodyOfShortLines(benchmark::State &state)
{
    std::string const answer = "HTTP/1.0 200 OK\r\n\r\n<BODY>\r\n" + shortLines() + "</BODY>\r\n";
    for (auto _ : state) {
        std::string text = answer;
        HTTPResponse_1_0 response;
        benchmark::DoNotOptimize(response.analyseResponse(text));
        std::string content = response.getContent();
        std::size_t pos = 0, count = 0;
        while (pos < content.size()) {
            benchmark::DoNotOptimize(HTTPAdapter::readPageLine(content, pos));
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BodyOfShortLines)->Unit(benchmark::kMillisecond);

} // namespace
