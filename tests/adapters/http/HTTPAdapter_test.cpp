// The adapter's line cutting and its behaviour without a client. Page reads
// against switches on port 80 run against the simulated fabric.
#include <gtest/gtest.h>

#include "adapters/http/HTTPAdapter.h"
#include "adapters/http/HTTPResult.h"

namespace {

struct PageLineCase {
    const char *text;
    std::vector<std::string> lines;   // successive results until the text is empty
};

// Leading line feeds are skipped when text follows them, so "\n\n\na\n" gives just "a", while a
// text of nothing but line feeds gives one empty line. At most one carriage return is cut before
// the line feed: "cr\r\r\n" keeps its first one, and "\r\nx\n" starts with an empty line because
// the carriage return stops the skipping.
const PageLineCase kPageLineCases[] = {
    {"a\r\nb\r\n", {"a", "b"}},
    {"a\nb\n", {"a", "b"}},
    {"\n\n\na\n", {"a"}},
    {"a\n\n\nb", {"a", "b"}},
    {"\n", {""}},
    {"no end", {"no end"}},
    {"x <B>y</B>\r\n", {"x <B>y</B>"}},
    {"cr\r\r\n", {"cr\r"}},
    {"\r\nx\n", {"", "x"}},
    {"\n\n", {""}},
};

TEST(HTTPAdapter, OneLineFromPage)
{
    HTTPAdapter adapter;
    for (auto const &c : kPageLineCases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        std::string text = c.text;
        std::vector<std::string> got;
        // The loop tests the remaining text, not the returned line, since an empty line is a valid
        // result. The limit of 10 makes a call that fails to shorten the text end in a mismatch
        // instead of an endless loop.
        while (!text.empty() && got.size() < 10)
            got.push_back(adapter.getOneLineFromPage(text));
        EXPECT_EQ(got, c.lines);
    }
}

TEST(HTTPAdapter, WithoutClientEveryPageOperationGivesNotConnected)
{
    HTTPAdapter adapter;
    std::list<std::string> *lines = nullptr;
    adapter.insertLine("stale");
    EXPECT_EQ(adapter.ClearHTTPConnection(), 0);
    EXPECT_EQ(adapter.GetDataPage("switch.html", &lines), HTTP_ERR_NOT_CONNECTED);
    EXPECT_EQ(lines, nullptr);
    std::list<std::string> post = {"a=1"};
    EXPECT_EQ(adapter.PostDataPage(&post), HTTP_ERR_NOT_CONNECTED);
    std::string page = "p", content;
    EXPECT_EQ(adapter.getPage(page, content), HTTP_ERR_NOT_CONNECTED);
    EXPECT_EQ(adapter.postPage(page, content), HTTP_ERR_NOT_CONNECTED);
    // Gives the adapter a client again, which is why the next failure is a connect error and no
    // longer "not connected".
    EXPECT_EQ(adapter.SetHTTPConnection(), 0);
    // With a client again, an unknown host is a connect failure.
    adapter.setRemoteHost("no-such-switch.invalid");
    EXPECT_EQ(adapter.GetDataPage("switch.html", &lines), HTTP_ERR_CONNECT);
    EXPECT_EQ(lines, nullptr);
}

TEST(HTTPAdapter, LineListHelpers)
{
    HTTPAdapter adapter;
    EXPECT_EQ(adapter.insertLine("one"), 1);
    EXPECT_EQ(adapter.clearLineList(), 1);
    EXPECT_EQ(adapter.getRemoteHost(), "");
    adapter.setRemoteHost("10.1.2.3");
    EXPECT_EQ(adapter.getRemoteHost(), "10.1.2.3");
}

} // namespace
