// Fuzz target: HTTP answers as a switch's web server sends them: the status
// line, the header lines, the split of the page into head and body, the
// body's content lines and the adapter's page lines. Both response versions
// must read an answer alike, and the line readers that work by position must
// give exactly what cutting lines off the front gives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "adapters/http/HTMLDocument.h"
#include "adapters/http/HTTPAdapter.h"
#include "adapters/http/HTTPHeader.h"
#include "adapters/http/HTTPMessage.h"

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    std::string const answer(reinterpret_cast<char const *>(data), size);

    HTTPResponse_1_0 r10;
    HTTPResponse_1_1 r11;
    std::string t10 = answer, t11 = answer;
    int rc10 = r10.analyseResponse(t10);
    int rc11 = r11.analyseResponse(t11);
    check(rc10 == rc11 && t10 == t11);
    check(r10.getMessageHeader().getStatusLine().getStatusCode() ==
          r11.getMessageHeader().getStatusLine().getStatusCode());
    std::string content = r10.getContent();
    check(content == r11.getContent());
    check(content.size() <= answer.size());

    // The page's lines: by position and by cutting, the same.
    HTTPAdapter adapter;
    std::string rest = content;
    std::size_t pos = 0;
    for (int i = 0; i < 100000 && pos < content.size(); ++i) {
        std::string line = HTTPAdapter::readPageLine(content, pos);
        check(!rest.empty() && line == adapter.getOneLineFromPage(rest));
        check(rest.size() == content.size() - pos);
    }

    // Lines of the whole answer, likewise.
    rest = answer;
    pos = 0;
    for (int i = 0; i < 100000 && pos < answer.size(); ++i) {
        std::string line = HTTPMessageBody::readLine(answer, pos);
        check(line == HTTPMessageBody::getOneLine(rest));
        check(rest.size() == answer.size() - pos);
    }

    // The body's work text cut line by line ends where its content ends.
    HTMLBody body;
    body.appendBody(answer);
    body.prepareData();
    std::string joined;
    for (int i = 0; i < 100000; ++i) {
        std::string line = body.getOneLine();
        if (line.empty())
            break;
        joined += line;
    }
    check(answer.compare(0, joined.size(), joined) == 0);

    HTTPStatusLine status;
    status.setStatusLine(answer);
    return 0;
}
