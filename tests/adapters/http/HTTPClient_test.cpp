// The HTTP/1.0 client over real loopback connections: exact request bytes,
// answer collection, status handling and the limits on what a server can make
// the client hold.
#include <gtest/gtest.h>

#include "adapters/http/HTTPAdapter.h"
#include "adapters/http/HTTPClient.h"
#include "adapters/http/HTTPMessage.h"
#include "adapters/http/HTTPResult.h"
#include "adapters/http/HTTPSettings.h"
#include "LocalServer.h"
#include "foundation/LogManager.h"
#include "support/temp_files.h"

namespace {

// The settings are reached through static calls and shared by the whole process, so each test
// starts from the wait set here and must leave nothing behind.
class HTTPClientTest : public ::testing::Test {
protected:
    // Answers end with the server's close; a long quiet wait keeps a server
    // thread that a busy machine schedules late from passing for a silent one.
    void SetUp() override { HTTPSettings::setQuietWaitMillis(10000); }
    // Without the reset, a limit set by one test, such as 4096 answer bytes, would still hold in
    // the next and make its larger answers fail.
    void TearDown() override { HTTPSettings::reset(); }
};

TEST_F(HTTPClientTest, ProtocolIdentity)
{
    HTTPClient_1_0 c;
    EXPECT_EQ(c.getName(), "HyperText Transfer Protocol");
    EXPECT_EQ(c.getFamily(), 0x10002);
    EXPECT_EQ(c.getType(), 0x80001);
    EXPECT_EQ(c.getVersion(), 0x1000000);
    // Status 1 means no connection and 2 an open one; later tests follow it from 1 to 2 on
    // connecting and back to 1 on closing.
    EXPECT_EQ(c.getConnectionStatus(), 1);
    EXPECT_EQ(c.getRemotePort(), 80);
    EXPECT_EQ(c.getRemoteHost(), "");
}

TEST_F(HTTPClientTest, RequestBytesOfEachMethod)
{
    LocalServer server(answerAndClose(okPage("ok\r\n")));
    struct {
        // get, head and post share one signature, so a member pointer lets a single loop drive
        // them. The first argument is the target without its leading slash, which the client adds,
        // and the second receives the page.
        int32_t (HTTPClient_1_0::*call)(std::string &, std::string &);
        const char *uri;
        const char *bytes;
    } const cases[] = {
        {&HTTPClient_1_0::get, "switch.html",
         "GET /switch.html HTTP/1.0\r\nUser-Agent: RUVOClient/1.0\r\n\r\n"},
        {&HTTPClient_1_0::head, "switch.html",
         "HEAD /switch.html HTTP/1.0\r\nUser-Agent: RUVOClient/1.0\r\n\r\n"},
        {&HTTPClient_1_0::post, "a=1&b=2&",
         "POST /a=1&b=2& HTTP/1.0\r\nUser-Agent: RUVOClient/1.0\r\n\r\n"},
    };
    for (auto const &c : cases) {
        // A new client and connection for each method, because the server closes after its answer.
        HTTPClient_1_0 client;
        ASSERT_EQ(client.makeConnection("127.0.0.1", server.port()), HTTP_OK);
        EXPECT_EQ(client.getConnectionStatus(), 2);
        std::string uri = c.uri, content = "before";
        EXPECT_EQ((client.*c.call)(uri, content), HTTP_OK);
        // The earlier text is replaced, not appended to. HEAD yields content here too, since the
        // server sends the same page whatever the method.
        EXPECT_EQ(content, "ok\r\n");
        EXPECT_EQ(client.closeConnection(), 0);
        EXPECT_EQ(client.getConnectionStatus(), 1);
        EXPECT_EQ(server.requests().back(), c.bytes);
    }
    EXPECT_EQ(std::string(cases[0].bytes).size(), 57u);
}

// The behaviour is the server's side of one connection: it gets the server and the accepted
// socket, and returning from it ends its part of the exchange.
struct FailureCase {
    const char *name;
    LocalServer::Behaviour behaviour;
    int32_t result;
};

TEST_F(HTTPClientTest, FailingAnswersLeaveContentAlone)
{
    HTTPSettings::setQuietWaitMillis(200);   // every case fails, also when the server is late
    // This limit is what ends the trickling case. Two bytes arrive about every 50 ms, so the quiet
    // wait of 200 ms keeps starting again and would not stop the read.
    HTTPSettings::setExchangeTimeoutMillis(1000);
    const FailureCase cases[] = {
        {"not found",
         answerAndClose("HTTP/1.0 404 Not Found\r\n\r\n<BODY>\r\nmissing\r\n</BODY>\r\n"),
         HTTP_ERR_RECEIVE},
        {"closed without data", [](LocalServer &srv, int fd) { srv.readRequest(fd); },
         HTTP_ERR_RECEIVE},
        {"silent and open",
         [](LocalServer &srv, int fd) {
             srv.readRequest(fd);
             // Keeps the socket open without sending, so the client sees neither data nor a close
             // and has to give up on its own wait.
             srv.holdOpen(fd);
         },
         HTTP_ERR_RECEIVE},
        {"trickles forever",
         [](LocalServer &srv, int fd) {
             srv.readRequest(fd);
             LocalServer::sendAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
             // The loop must end when the server stops or the client has gone, otherwise the
             // server thread could not finish. MSG_NOSIGNAL turns a send to a closed connection
             // into an error return instead of a SIGPIPE that would kill the test process.
             while (!srv.stopping()) {
                 if (::send(fd, "x\n", 2, MSG_NOSIGNAL) <= 0)
                     return;
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
             }
         },
         HTTP_ERR_RECEIVE},
        {"not an HTTP answer", answerAndClose("SSH-2.0-OpenSSH\r\n"), HTTP_ERR_RECEIVE},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer server(c.behaviour);
        HTTPClient_1_0 client;
        ASSERT_EQ(client.makeConnection("127.0.0.1", server.port()), HTTP_OK);
        std::string uri = "switch.html", content = "earlier";
        EXPECT_EQ(client.get(uri, content), c.result);
        // The caller's string is written only on success. Even the trickling server, which sends a
        // good status line and some data, leaves "earlier" in place.
        EXPECT_EQ(content, "earlier");
        client.closeConnection();
    }
}

TEST_F(HTTPClientTest, TargetsThatWouldChangeTheRequestAreRefused)
{
    LocalServer server(answerAndClose(okPage("x\r\n")));
    HTTPClient_1_0 client;
    ASSERT_EQ(client.makeConnection("127.0.0.1", server.port()), HTTP_OK);
    // A space would split the request line and a line break would add header lines, so such
    // targets are refused, as are tab, NUL and DEL. The string with the NUL needs its length of 4
    // spelled out, because construction from the bare literal would stop after "n".
    for (std::string uri : {std::string("a b"), std::string("x\r\nHost: evil"), std::string("p\n"),
                            std::string("t\tab"), std::string("n\0ul", 4), std::string("del\x7f")}) {
        std::string content = "kept";
        EXPECT_EQ(client.get(uri, content), HTTP_ERR_BAD_TARGET) << ::testing::PrintToString(uri);
        EXPECT_EQ(client.post(uri, content), HTTP_ERR_BAD_TARGET);
        EXPECT_EQ(content, "kept");
    }
    std::string uri = "a=1&b=%20&", content;
    EXPECT_EQ(client.get(uri, content), HTTP_OK);   // the connection was not used up
    // Six targets were each tried with get and post, yet the server saw one request: the check
    // comes before anything is sent.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HTTPClientTest, OversizedAnswerIsRefused)
{
    // The body alone is 10002 bytes, well over this limit, and the answer is refused with its own
    // result code rather than cut to fit.
    HTTPSettings::setMaxAnswerBytes(4096);
    LocalServer server(answerAndClose(okPage(std::string(10000, 'x') + "\r\n")));
    HTTPClient_1_0 client;
    ASSERT_EQ(client.makeConnection("127.0.0.1", server.port()), HTTP_OK);
    std::string uri = "big.html", content = "earlier";
    EXPECT_EQ(client.get(uri, content), HTTP_ERR_NO_MEMORY);
    EXPECT_EQ(content, "earlier");
}

TEST_F(HTTPClientTest, LargeAnswerIsKeptWhole)
{
    std::string lines;
    // The running number makes the lines differ, so a lost, repeated or swapped piece of the
    // answer shows up in the comparison.
    for (int i = 0; lines.size() < 300000; ++i)
        lines += "line " + std::to_string(i) + " " + std::string(40, 'v') + "\r\n";
    std::string answer = okPage(lines);
    LocalServer server(answerAndClose(answer));
    HTTPClient_1_0 client;
    ASSERT_EQ(client.makeConnection("127.0.0.1", server.port()), HTTP_OK);
    std::string raw;
    std::string request = "GET /big.html HTTP/1.0\r\n\r\n";
    // sendRequest hands back the raw answer with status line and header, whereas get below returns
    // only the lines of the page body.
    EXPECT_EQ(client.sendRequest(request, raw), HTTP_OK);
    EXPECT_EQ(raw, answer);
    client.closeConnection();

    // One connection carries one exchange, so the second request needs a new one.
    ASSERT_EQ(client.makeConnection("127.0.0.1", server.port()), HTTP_OK);
    std::string uri = "big.html", content;
    EXPECT_EQ(client.get(uri, content), HTTP_OK);
    EXPECT_EQ(content, lines);
}

// Answers of the largest size accepted made of 4-byte lines, in the header
// and in the body. Header lines, body lines and the page's line split are all
// read by position; a parse that cut each line off the front of the rest would
// copy the answer once per line and run for hours on these.
TEST_F(HTTPClientTest, LargestAnswerOfShortLinesIsParsed)
{
    // The 64 bytes leave room for what surrounds the short lines: 42 bytes in the header case (17
    // + 2 + 8 + 6 + 9) and 36 in the body case. Dividing by 4 rounds down, so both answers stay
    // within the limit.
    std::size_t const room = HTTPSettings::getMaxAnswerBytes() - 64;
    std::size_t const lines = room / 4;
    struct Case {
        const char *name;
        std::string answer;
        std::string content;
    };
    std::string many;
    many.reserve(lines * 4);
    for (std::size_t i = 0; i < lines; ++i)
        many += "h:1\n";
    Case cases[] = {
        {"header lines", "HTTP/1.0 200 OK\r\n" + many + "\r\n<BODY>\r\nlast\r\n</BODY>\r\n", "last\r\n"},
        {"body lines", "HTTP/1.0 200 OK\r\n\r\n<BODY>\r\n" + many + "</BODY>\r\n", many},
    };
    // Both answers hold their own copy by now, so this large buffer is given back before the
    // exchanges start.
    many.clear();
    many.shrink_to_fit();
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.answer.size(), HTTPSettings::getMaxAnswerBytes());
        std::string content;
        {
            // The answer is moved out to avoid another large copy, which is why the array is not
            // const and the size check stands before this line. c.answer must not be read
            // afterwards; c.content stays valid.
            LocalServer server(answerAndClose(std::move(c.answer)));
            HTTPClient_1_0 client;
            ASSERT_EQ(client.makeConnection("127.0.0.1", server.port()), HTTP_OK);
            std::string uri = "lines.html";
            ASSERT_EQ(client.get(uri, content), HTTP_OK);
        }
        // A plain truth test, because EXPECT_EQ would print both huge strings on a mismatch.
        EXPECT_TRUE(content == c.content) << content.size() << " bytes of content";
        // The adapter's split of the page into lines.
        std::size_t pos = 0, count = 0, wrong = 0;
        while (pos < content.size()) {
            // pos is advanced by the call and the content is left as it is, so the cost of a line
            // does not depend on how much text follows it.
            std::string line = HTTPAdapter::readPageLine(content, pos);
            ++count;
            // Mismatches are counted so that a broken split gives one failure instead of one per
            // line. The size tells the cases apart: "last\r\n" is 6 bytes, the other content far
            // more than 64.
            wrong += line != (c.content.size() > 64 ? "h:1" : "last") ? 1 : 0;
        }
        EXPECT_EQ(count, c.content.size() > 64 ? lines : 1u);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(HTTPClientTest, NulByteDoesNotLoseTheRestOfTheAnswer)
{
    // The explicit length keeps the text behind the NUL: 14 bytes for the first line and 31 for
    // the second make 45. It must be changed together with the literal.
    std::string body = std::string("before\0after\r\nswWwn:20:00:00:11:22:33:44:55\r\n", 45);
    LocalServer server(answerAndClose(okPage(body)));
    HTTPClient_1_0 client;
    ASSERT_EQ(client.makeConnection("127.0.0.1", server.port()), HTTP_OK);
    std::string uri = "switch.html", content;
    EXPECT_EQ(client.get(uri, content), HTTP_OK);
    EXPECT_EQ(content, body);
}

TEST_F(HTTPClientTest, ReconnectOnlyForAnotherServer)
{
    LocalServer a(answerAndClose(okPage("a\r\n")));
    LocalServer b(answerAndClose(okPage("b\r\n")));
    HTTPClient_1_0 client;
    ASSERT_EQ(client.makeConnection("127.0.0.1", a.port()), HTTP_OK);
    std::string host = "127.0.0.1";
    // The host comes from another string object this time, so the connection is kept because host
    // and port have equal values.
    EXPECT_EQ(client.makeConnection(host, a.port()), HTTP_OK);   // kept
    std::string uri = "p", content;
    EXPECT_EQ(client.get(uri, content), HTTP_OK);
    EXPECT_EQ(content, "a\r\n");
    // The server answers connections in order: a dropped first connection
    // would have been counted before the one that carried the request.
    EXPECT_EQ(a.accepted(), 1);

    // Same host but another port counts as another server, so the client connects anew without an
    // explicit close.
    ASSERT_EQ(client.makeConnection("127.0.0.1", b.port()), HTTP_OK);
    EXPECT_EQ(client.getRemotePort(), b.port());
    EXPECT_EQ(client.get(uri, content), HTTP_OK);
    EXPECT_EQ(content, "b\r\n");
    client.closeConnection();
}

TEST_F(HTTPClientTest, SecondExchangeOnOneConnectionFails)
{
    LocalServer server(answerAndClose(okPage("once\r\n")));
    // This constructor connects by itself and has no result to return, so the status is the way to
    // learn whether it worked.
    HTTPClient_1_0 client("127.0.0.1", server.port());
    ASSERT_EQ(client.getConnectionStatus(), 2);
    std::string uri = "p", content;
    EXPECT_EQ(client.get(uri, content), HTTP_OK);
    // Only failure is required, not a particular code. The content of the first exchange must
    // survive it.
    EXPECT_NE(client.get(uri, content), HTTP_OK);
    EXPECT_EQ(content, "once\r\n");
}

TEST_F(HTTPClientTest, CallsOutOfOrder)
{
    HTTPClient_1_0 client;
    // Closing without a connection is allowed and leaves the status at 1.
    EXPECT_EQ(client.closeConnection(), 0);
    EXPECT_EQ(client.getConnectionStatus(), 1);
    std::string req = "GET / HTTP/1.0\r\n\r\n", answer = "kept";
    EXPECT_EQ(client.sendRequest(req, answer), HTTP_ERR_NOT_CONNECTED);
    std::string uri = "p", content = "kept";
    EXPECT_EQ(client.get(uri, content), HTTP_ERR_NOT_CONNECTED);
    EXPECT_EQ(content, "kept");

    LocalServer server(answerAndClose(okPage("x\r\n")));
    ASSERT_EQ(client.makeConnection("127.0.0.1", server.port()), HTTP_OK);
    HTTPRequest_1_0 request;
    HTTPResponse_1_0 response;
    // Both messages are needed; a null one is reported before anything goes out, which the empty
    // request list below confirms.
    EXPECT_EQ(client.getResponse(nullptr, &response), HTTP_ERR_NO_MESSAGE);
    EXPECT_EQ(client.getResponse(&request, nullptr), HTTP_ERR_NO_MESSAGE);
    client.closeConnection();
    EXPECT_EQ(server.requests().size(), 0u);   // nothing was sent

    // A null host gives the same result as a name that cannot be resolved. The .invalid domain is
    // reserved and does not resolve.
    EXPECT_EQ(client.makeConnection(nullptr, 80), HTTP_ERR_CONNECT);
    EXPECT_EQ(client.makeConnection("no-such-switch.invalid", 80), HTTP_ERR_CONNECT);
    EXPECT_EQ(client.getConnectionStatus(), 1);
}

TEST_F(HTTPClientTest, ExchangesAreTracedToTheHttpLogger)
{
    orvtest::TempFile trace("orv_http_trace");
    ASSERT_FALSE(trace.path().empty());
    ASSERT_TRUE(LogManager::turnOnTracing(VestrelString("ZIRE_HTTP.log"), VestrelString(trace.c_str())));
    {
        LocalServer server(answerAndClose(okPage("traced line\r\n")));
        HTTPClient_1_0 client;
        ASSERT_EQ(client.makeConnection("127.0.0.1", server.port()), HTTP_OK);
        std::string uri = "switch.html", content;
        EXPECT_EQ(client.get(uri, content), HTTP_OK);
    }
    // Tracing ends before the file is read, so the search runs on a finished trace and later tests
    // do not write to it.
    LogManager::turnOffTracing(VestrelString("ZIRE_HTTP.log"));
    std::string text = orvtest::readFile(trace.path());
    EXPECT_NE(text.find("Entering "), std::string::npos);
    EXPECT_NE(text.find("analyseResponse"), std::string::npos);
    EXPECT_NE(text.find("response is : HTTP/1.0 200 OK"), std::string::npos);
    EXPECT_NE(text.find("makeConnection"), std::string::npos);
}

} // namespace
