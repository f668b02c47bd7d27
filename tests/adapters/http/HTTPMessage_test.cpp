// Request serialisation and the parsing of whole answers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "adapters/http/HTTPMessage.h"
#include "adapters/http/HTTPResult.h"
#include "RequestLineUtil.h"

namespace {

// Covers both directions of a message: a request is written out as header plus body, and an answer
// is split into status line, skipped header lines and page content. The answer table runs against
// the 1.0 and the 1.1 response class, which must agree. Randomly assembled answers then check
// rules that hold for any input instead of exact results.
TEST(HTTPRequest_1_0, SerialisesHeaderAndEmptyBody)
{
    HTTPRequest_1_0 r;
    HTTPRequestLine &line = r.getMessageHeader().getRequestLine();
    setRequestLine(line, "POST", "a=1&", HTTP_VERSION_1_0);
    // The form data travels in the request line, and the empty body adds nothing after the blank
    // line.
    EXPECT_EQ(r.buildRequest(), "POST /a=1& HTTP/1.0\r\n\r\n");
    r.getMessageHeader().setUser_Agent("RUVOClient/1.0");
    std::string first = r.buildRequest();
    EXPECT_EQ(first, "POST /a=1& HTTP/1.0\r\nUser-Agent: RUVOClient/1.0\r\n\r\n");
    EXPECT_EQ(r.buildRequest(), first);   // repeatable, nothing added on the way
    r.getMessageHeader().setUser_Agent("other");
    EXPECT_EQ(r.buildRequest(), "POST /a=1& HTTP/1.0\r\nUser-Agent: other\r\n\r\n");
}

TEST(HTTPRequest_1_0, BodyPiecesFollowTheHeader)
{
    HTTPRequest_1_0 r;
    HTTPRequestLine &line = r.getMessageHeader().getRequestLine();
    setRequestLine(line, "GET", "x", HTTP_VERSION_1_0);
    r.getMessageBody().setStringToHTML("<BODY>b</BODY>");
    // The body follows the blank line directly, and no Content-Length field is added for it.
    EXPECT_EQ(r.buildRequest(), "GET /x HTTP/1.0\r\n\r\n<BODY>b</BODY>");
}

TEST(HTTPRequest_1_1, BeginsWithItsRequestLine)
{
    HTTPRequest_1_1 r;
    HTTPRequestLine &line = r.getMessageHeader().getRequestLine();
    setRequestLine(line, "GET", "switch.html", HTTP_VERSION_1_1);
    // HTTP/1.1 requires a Host field in a request, so the test supplies one.
    r.getMessageHeader().setHost("10.0.0.1");
    EXPECT_EQ(r.buildRequest(), "GET /switch.html HTTP/1.1\r\nHost: 10.0.0.1\r\n\r\n");
}

// Each call cuts the first line off its argument and returns it without the line end, so repeated
// calls walk through the text.
TEST(HTTPResponse, OneLineWalksAnAnswer)
{
    std::string text = "HTTP/1.0 200 OK\r\nServer: s\r\nX: y\r\n\r\nbody";
    EXPECT_EQ(HTTPResponse::getOneLine(text), "HTTP/1.0 200 OK");
    EXPECT_EQ(HTTPResponse::getOneLine(text), "Server: s");
    EXPECT_EQ(HTTPResponse::getOneLine(text), "X: y");
    // An empty result here means the blank line after the header; the remaining text tells it
    // apart from an answer that is used up.
    EXPECT_EQ(HTTPResponse::getOneLine(text), "");
    EXPECT_EQ(text, "body");
    // A last line without a line end is returned whole and leaves the text empty.
    EXPECT_EQ(HTTPResponse::getOneLine(text), "body");
    EXPECT_EQ(text, "");
}

struct AnswerCase {
    const char *name;
    const char *answer;
    int result;
    int32_t protocol;
    int32_t version;
    int32_t code;
    // The page after filtering: lines that begin with '<' are dropped, while rest keeps them.
    const char *content;
    const char *rest;   // what analyseResponse leaves in its argument
};

// Prints the short name, since the answers themselves hold line ends and binary bytes.
void PrintTo(AnswerCase const &c, std::ostream *os) { *os << ::testing::PrintToString(std::string(c.name)); }


// Only code 200 gives HTTP_OK; 404 and 302 give HTTP_ERR_RECEIVE, yet status and content are still
// filled in. In the first row the <HTML>, <BODY> and closing lines fall away and "swWwn:1\r\n"
// remains. Without a blank line, "A: b" and "C: d" are both taken as header lines, so content and
// rest end up empty.
const AnswerCase kAnswerCases[] = {
    {"ok with header and page",
     "HTTP/1.0 200 OK\r\nServer: sw\r\nContent-Type: text/html\r\n\r\n"
     "<HTML><HEAD><TITLE>s</TITLE></HEAD>\r\n<BODY>\r\nswWwn:1\r\n</BODY>\r\n</HTML>\r\n",
     HTTP_OK, 0x80001, 0x1000000, 200, "swWwn:1\r\n",
     "<HTML><HEAD><TITLE>s</TITLE></HEAD>\r\n<BODY>\r\nswWwn:1\r\n</BODY>\r\n</HTML>\r\n"},
    {"HTTP 1.1 status line", "HTTP/1.1 200 OK\r\n\r\nline\n", HTTP_OK, 0x80001, 0x1010000, 200,
     "line\n", "line\n"},
    {"HTTPS status line", "HTTPS/1.0 200 OK\r\n\r\nline\n", HTTP_OK, 0x80002, 0x1000000, 200,
     "line\n", "line\n"},
    {"not found keeps the error page readable",
     "HTTP/1.0 404 Not Found\r\n\r\n<BODY>\r\nNo such page\r\n</BODY>\r\n", HTTP_ERR_RECEIVE,
     0x80001, 0x1000000, 404, "No such page\r\n", "<BODY>\r\nNo such page\r\n</BODY>\r\n"},
    {"first line without a slash", "garbage\r\n\r\nbody\n", HTTP_ERR_RECEIVE, 0x80001, 0, 0,
     "body\n", "body\n"},
    {"header without an end", "HTTP/1.0 200 OK\r\nA: b\r\nC: d", HTTP_OK, 0x80001, 0x1000000,
     200, "", ""},
    {"lone line feeds", "HTTP/1.0 200 OK\nA: b\n\nl1\nl2\n", HTTP_OK, 0x80001, 0x1000000, 200,
     "l1\nl2\n", "l1\nl2\n"},
    {"empty answer", "", HTTP_ERR_RECEIVE, 0x80001, 0, 0, "", ""},
    {"status line only", "HTTP/1.0 200 OK", HTTP_OK, 0x80001, 0x1000000, 200, "", ""},
    {"redirect", "HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n", HTTP_ERR_RECEIVE, 0x80001,
     0x1000000, 302, "", ""},
    {"binary junk", "\x01\x02\xff\r\n\xfe\r\n\r\n\x80\n", HTTP_ERR_RECEIVE, 0x80001, 0, 0,
     "\x80\n", "\x80\n"},
};

class AnswerTable : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTable, Response_1_0)
{
    AnswerCase const &c = GetParam();
    HTTPResponse_1_0 r;
    // analyseResponse consumes the string it is given, so it needs a modifiable copy, which is
    // compared with rest afterwards.
    std::string text = c.answer;
    EXPECT_EQ(r.analyseResponse(text), c.result);
    HTTPStatusLine &s = r.getMessageHeader().getStatusLine();
    EXPECT_EQ(s.getProtocol(), c.protocol);
    EXPECT_EQ(s.getVersion(), c.version);
    EXPECT_EQ(s.getStatusCode(), c.code);
    EXPECT_EQ(r.getContent(), c.content);
    EXPECT_EQ(text, c.rest);
    EXPECT_EQ(r.getMessageHeader().getServer(), "");   // header lines are passed over
}

TEST_P(AnswerTable, Response_1_1SameResults)
{
    AnswerCase const &c = GetParam();
    HTTPResponse_1_1 r;
    std::string text = c.answer;
    EXPECT_EQ(r.analyseResponse(text), c.result);
    EXPECT_EQ(r.getMessageHeader().getStatusLine().getStatusCode(), c.code);
    EXPECT_EQ(r.getContent(), c.content);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "HTTP 1.1 status
// line" becomes HTTP_1_1_status_line. Names must stay unique after that replacement.
INSTANTIATE_TEST_SUITE_P(Answers, AnswerTable, ::testing::ValuesIn(kAnswerCases),
                         [](::testing::TestParamInfo<AnswerCase> const &i) {
                             std::string n;
                             for (char ch : std::string(i.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

} // namespace

namespace {

// Answers assembled at random from the pieces that matter to the parser: the
// parser gives 0 or -1008, and the content is only whole lines of the answer
// that are neither blank ("\r\n") nor mark-up.
TEST(HTTPResponse_1_0, RandomAnswersKeepTheContentRules)
{
    // The NUL piece is built with an explicit length because a "\0" literal would convert to an
    // empty string.
    const std::vector<std::string> pieces = {
        "HTTP/", "HTTPS/", "1.0", "1.1", " ", "200", "404", "OK", "\r\n", "\n", "\r", "<HEAD>", "</HEAD>",
        "<BODY>", "</BODY>", "<", "/", ".", "x", "swWwn:", std::string(1, '\0'), "\xff", "-", "99999999999"};
    // The constant seed gives the same answers on every run, so a failing round can be repeated.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 3000; ++round) {
        std::string answer;
        // Between 0 and 39 pieces, so the empty answer occurs too.
        int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i)
            answer += pieces[rng() % pieces.size()];
        HTTPResponse_1_0 r;
        std::string text = answer;
        int rc = r.analyseResponse(text);
        ASSERT_TRUE(rc == HTTP_OK || rc == HTTP_ERR_RECEIVE) << ::testing::PrintToString(answer);
        // Checked in both directions: success without code 200 fails, and so does code 200 without
        // success.
        EXPECT_EQ(rc == HTTP_OK, r.getMessageHeader().getStatusLine().getStatusCode() == 200);
        std::string content = r.getContent();
        ASSERT_LE(content.size(), answer.size());
        std::size_t pos = 0;
        while (pos < content.size()) {
            std::size_t lf = content.find('\n', pos);
            // This must be an ASSERT: with npos, lf + 1 wraps to 0, pos would return to the start
            // and the loop would not end.
            ASSERT_NE(lf, std::string::npos) << "content ends inside a line";
            std::string line = content.substr(pos, lf + 1 - pos);
            // Just the exact CRLF pair counts as blank; a line holding a lone "\n" passes this
            // check.
            EXPECT_NE(line, "\r\n");
            EXPECT_NE(line[0], '<');
            // The line is searched with its line end, so content that had been trimmed or
            // rewritten would not be found.
            EXPECT_NE(answer.find(line), std::string::npos);
            pos = lf + 1;
        }
    }
}

} // namespace
