// Request lines, status lines and header fields of HTTP/1.0 and HTTP/1.1.
#include <gtest/gtest.h>

#include "adapters/http/HTTPHeader.h"
#include "RequestLineUtil.h"

namespace {

// Drives the status line parser and the request line and header builders with tables and with
// hand-set fields. A status line takes one text and yields protocol, version and code; a request
// line takes those parts and yields text. The header tests set fields in a scrambled or reversed
// order and compare the built text, which pins the output order. The later tests reach one object
// through several of its base classes and expect the same fields behind each.
struct StatusCase {
    const char *line;
    int32_t protocol;
    int32_t version;
    int32_t code;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StatusCase. Going through std::string prints the text quoted, with the tab escaped, instead of
// the bytes of the struct.
void PrintTo(StatusCase const &c, std::ostream *os) { *os << ::testing::PrintToString(std::string(c.line)); }


// Each line is parsed by a new status line (protocol 0x80001, version 0, code 0).
const StatusCase kStatusCases[] = {
    {"HTTP/1.0 200 OK", 0x80001, 0x1000000, 200},
    {"HTTP/1.1 200 OK", 0x80001, 0x1010000, 200},
    {"HTTPS/1.0 200 OK", 0x80002, 0x1000000, 200},
    {"HTTP/1.0 404 Not Found", 0x80001, 0x1000000, 404},
    {"HTTP/1.0    301   Moved", 0x80001, 0x1000000, 301},
    {"HTTP/1.0\t500", 0x80001, 0x1000000, 500},
    {"FTP/1.0 200 OK", 0x80001, 0x1000000, 200},       // unknown word keeps the protocol
    {"http/1.0 200 OK", 0x80001, 0x1000000, 200},      // protocol word is case-sensitive
    {"no slash and no numbers", 0x80001, 0, 0},
    {"", 0x80001, 0, 0},
    {"HTTP/", 0x80001, 0, 0},
    {"HTTP/1.0", 0x80001, 0x1000000, 0},               // version without a code
    {"HTTP/1 200 OK", 0x80001, 0, 0},                  // no minor number: scan stops
    {"HTTP/1.x 200 OK", 0x80001, 0, 0},
    {"HTTP/x.y 200", 0x80001, 0, 0},
    {"HTTP/1.0 OK 200", 0x80001, 0x1000000, 0},
    {"HTTP/1.0 -5 odd", 0x80001, 0x1000000, -5},
    {"HTTP/2.300 200", 0x80001, 0x22c0000, 200},       // numbers are kept to their byte
    {"HTTP/99999999999.0 200 OK", 0x80001, 0, 0},      // out of range: nothing read
    {"HTTP/1.0 99999999999", 0x80001, 0x1000000, 0},
    {"1.1 204", 0x80001, 0x1010000, 204},              // no slash: the whole line is scanned
    {"HTTP/1.0 200 OK/extra/slashes", 0x80001, 0x1000000, 200},
};

// The fixture carries no state; it exists so that TEST_P can hand out one table row per test.
class StatusLineTable : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineTable, ParsesProtocolVersionAndCode)
{
    StatusCase const &c = GetParam();
    HTTPStatusLine status;
    status.setStatusLine(c.line);
    // The text is kept whole even when nothing in it could be read, as with "HTTP/x.y 200".
    EXPECT_EQ(status.getLine(), c.line);
    EXPECT_EQ(status.getProtocol(), c.protocol);
    // The major number sits in the top byte and the minor in the one below, so 1.1 is 0x1010000.
    // For 2.300 the minor is cut to its low byte, 300 - 256 = 44 = 0x2c, which gives 0x22c0000.
    EXPECT_EQ(status.getVersion(), c.version);
    // The code is read only after both version numbers, so "HTTP/1 200 OK" leaves it at 0 although
    // 200 stands in the line.
    EXPECT_EQ(status.getStatusCode(), c.code);
}

INSTANTIATE_TEST_SUITE_P(Lines, StatusLineTable, ::testing::ValuesIn(kStatusCases));

// One object is used for several lines here. Each part is replaced only if the new line supplies
// it, so a code read from a reused object may belong to an earlier line.
TEST(HTTPStatusLine, UnreadablePartsKeepEarlierValues)
{
    HTTPStatusLine status;
    status.setStatusLine("HTTPS/1.1 503 Busy");
    // No slash and no numbers: HTTPS, 1.1 and 503 all stay, and just the stored text changes.
    status.setStatusLine("garbage");
    EXPECT_EQ(status.getProtocol(), 0x80002);
    EXPECT_EQ(status.getVersion(), 0x1010000);
    EXPECT_EQ(status.getStatusCode(), 503);
    EXPECT_EQ(status.getLine(), "garbage");
    // Protocol and version are readable and move to HTTP and 1.0, but the word after them is no
    // number, so 503 survives from the first line.
    status.setStatusLine("HTTP/1.0 no code");
    EXPECT_EQ(status.getProtocol(), 0x80001);
    EXPECT_EQ(status.getVersion(), 0x1000000);
    EXPECT_EQ(status.getStatusCode(), 503);
}

// The first four fields feed the setters of a request line; expected is the complete line with its
// closing CRLF.
struct RequestLineCase {
    const char *method;
    const char *uri;
    int32_t protocol;
    int32_t version;
    const char *expected;
};

void PrintTo(RequestLineCase const &c, std::ostream *os) { *os << ::testing::PrintToString(std::string(c.expected)); }


// One slash is put before the URI whatever it begins with, hence "//twice". The version is split
// as unsigned bytes: 0xff010000 is negative as an int32_t but still prints 255.1, and 0x100ffff
// prints 1.0 because the lower 16 bits are ignored. An unknown protocol code leaves the name empty
// but keeps the slash and the version.
const RequestLineCase kRequestLineCases[] = {
    {"GET", "switch.html", 0x80001, 0x1000000, "GET /switch.html HTTP/1.0\r\n"},
    {"HEAD", "a", 0x80001, 0x1010000, "HEAD /a HTTP/1.1\r\n"},
    {"GET", "x", 0x80001, 0, "GET /x HTTP/0.0\r\n"},
    {"GET", "x", 0x80001, 0x100ffff, "GET /x HTTP/1.0\r\n"},         // low bits never show
    {"GET", "x", 0x80001, static_cast<int32_t>(0xff010000u), "GET /x HTTP/255.1\r\n"},
    {"GET", "/twice", 0x80001, 0x1000000, "GET //twice HTTP/1.0\r\n"},
    {"POST", "a=1&b=2&", 0x80001, 0x1000000, "POST /a=1&b=2& HTTP/1.0\r\n"},
    {"GET", "x", 0x80002, 0x1000000, "GET /x /1.0\r\n"},             // other codes: no name
    {"", "", 0, 0, " / /0.0\r\n"},
};

class RequestLineTable : public ::testing::TestWithParam<RequestLineCase> {};

TEST_P(RequestLineTable, BuildsTheLine)
{
    RequestLineCase const &c = GetParam();
    HTTPRequestLine line;
    line.setMethod(c.method);
    line.setURI(c.uri);
    line.setProtocol(c.protocol);
    line.setVersion(c.version);
    EXPECT_EQ(line.getLine(), c.expected);
    EXPECT_EQ(line.getLine(), c.expected);   // rebuilt, not appended to
}

INSTANTIATE_TEST_SUITE_P(Lines, RequestLineTable, ::testing::ValuesIn(kRequestLineCases));

// Common request line for the 1.0 tests that compare built text. The URI is given without a slash
// because the builder adds it.
void setGetLine(HTTPRequestLine &line)
{
    setRequestLine(line, "GET", "switch.html", HTTP_VERSION_1_0);
}

TEST(HTTPRequestMessageHeader_1_0, OnlyTheRequestLine)
{
    HTTPRequestMessageHeader_1_0 h;
    setGetLine(h.getRequestLine());
    // Unset fields leave no trace, not even their names. The second CRLF is the empty line that
    // ends a header.
    EXPECT_EQ(h.buildRequestHeader(), "GET /switch.html HTTP/1.0\r\n\r\n");
}

TEST(HTTPRequestMessageHeader_1_0, FieldStorageAndClearing)
{
    HTTPRequestMessageHeader_1_0 h;
    setGetLine(h.getRequestLine());
    h.setUser_Agent("RUVOClient/1.0");
    // A getter returns the whole header line without its CRLF, not the bare value that was set.
    EXPECT_EQ(h.getUser_Agent(), "User-Agent: RUVOClient/1.0");
    h.setReferer("first");
    // The value's own two spaces follow the one after the colon, which makes three in the expected
    // text.
    h.setReferer("  second ");                    // stored unchanged, second value wins
    EXPECT_EQ(h.getReferer(), "Referer:   second ");
    // Setting an empty value removes the field: the getter gives "" instead of "Referer: ", and
    // the built header has no line for it.
    h.setReferer("");
    EXPECT_EQ(h.getReferer(), "");
    EXPECT_EQ(h.buildRequestHeader(),
              "GET /switch.html HTTP/1.0\r\nUser-Agent: RUVOClient/1.0\r\n\r\n");
}

TEST(HTTPRequestMessageHeader_1_0, GeneralThenEntityThenRequestFields)
{
    HTTPRequestMessageHeader_1_0 h;
    setGetLine(h.getRequestLine());
    // Set in reverse of the output order; table order wins.
    h.setUser_Agent("ua");
    h.setReferer("r");
    h.setIf_Modified_Since("ims");
    h.setFrom("f");
    h.setAuthorization("au");
    // Like the other setters, this one maps the underscore to a hyphen, so the line reads
    // "extension-header: x".
    h.setextension_header("x");
    h.setLast_Modified("lm");
    h.setExpires("e");
    h.setContent_Type("ct");
    h.setContent_Length("cl");
    h.setContent_Encoding("ce");
    h.setAllow("al");
    h.setPragma("p");
    h.setDate("d");
    EXPECT_EQ(h.buildRequestHeader(),
              "GET /switch.html HTTP/1.0\r\n"
              "Date: d\r\nPragma: p\r\n"
              "Allow: al\r\nContent-Encoding: ce\r\nContent-Length: cl\r\nContent-Type: ct\r\n"
              "Expires: e\r\nLast-Modified: lm\r\nextension-header: x\r\n"
              "Authorization: au\r\nFrom: f\r\nIf-Modified-Since: ims\r\nReferer: r\r\n"
              "User-Agent: ua\r\n"
              "\r\n");
}

// Code that holds just a base reference must write to the same fields that the concrete header
// reads.
TEST(HTTPRequestMessageHeader_1_0, AccessThroughTheRootInterface)
{
    HTTPRequestMessageHeader_1_0 h;
    HTTPHeader &root = h;
    HTTPRequestMessageHeader &req = h;
    root.setContent_Type("text/html");
    req.setFrom("ops@example");
    EXPECT_EQ(h.getContent_Type(), "Content-Type: text/html");
    EXPECT_EQ(h.getFrom(), "From: ops@example");
}

// Each value names the block and place of its field: G for general, E for entity, a bare number
// for request fields. A misplaced line therefore shows at once in the output. The number 6 is not
// used; Accept follows User-Agent as 7.
TEST(HTTPRequestMessageHeader_1_1, AllFieldsInOrder)
{
    HTTPRequestMessageHeader_1_1 h;
    setRequestLine(h.getRequestLine(), "GET", "i", HTTP_VERSION_1_1);
    h.setTE("20");  h.setRange("19");  h.setProxy_Authorization("18");
    h.setMax_Forwards("17");  h.setIf_Unmodified_Since("16");  h.setIf_Range("15");
    h.setIf_None_Match("14");  h.setIf_Match("13");  h.setHost("12");  h.setExpect("11");
    h.setAccept_Language("10");  h.setAccept_Encoding("9");  h.setAccept_Charset("8");
    h.setAccept("7");
    h.setUser_Agent("5");  h.setReferer("4");  h.setIf_Modified_Since("3");  h.setFrom("2");
    h.setAuthorization("1");
    h.setContent_Range("E11");  h.setContent_MD5("E10");  h.setContent_Location("E9");
    h.setContent_Language("E8");  h.setextension_header("E7");  h.setLast_Modified("E6");
    h.setExpires("E5");  h.setContent_Type("E4");  h.setContent_Length("E3");
    h.setContent_Encoding("E2");  h.setAllow("E1");
    h.setWarning("G9");  h.setVia("G8");  h.setUpgrade("G7");  h.setTransfer_Encoding("G6");
    h.setTrailer("G5");  h.setConnection("G4");  h.setCache_Control("G3");  h.setPragma("G2");
    h.setDate("G1");
    EXPECT_EQ(h.buildRequestHeader(),
              "GET /i HTTP/1.1\r\n"
              "Date: G1\r\nPragma: G2\r\nCache-Control: G3\r\nConnection: G4\r\nTrailer: G5\r\n"
              "Transfer-Encoding: G6\r\nUpgrade: G7\r\nVia: G8\r\nWarning: G9\r\n"
              "Allow: E1\r\nContent-Encoding: E2\r\nContent-Length: E3\r\nContent-Type: E4\r\n"
              "Expires: E5\r\nLast-Modified: E6\r\nextension-header: E7\r\n"
              "Content-Language: E8\r\nContent-Location: E9\r\nContent-MD5: E10\r\n"
              "Content-Range: E11\r\n"
              "Authorization: 1\r\nFrom: 2\r\nIf-Modified-Since: 3\r\nReferer: 4\r\n"
              "User-Agent: 5\r\nAccept: 7\r\nAccept-Charset: 8\r\nAccept-Encoding: 9\r\n"
              "Accept-Language: 10\r\nExpect: 11\r\nHost: 12\r\nIf-Match: 13\r\n"
              "If-None-Match: 14\r\nIf-Range: 15\r\nIf-Unmodified-Since: 16\r\n"
              "Max-Forwards: 17\r\nProxy-Authorization: 18\r\nRange: 19\r\nTE: 20\r\n"
              "\r\n");
}

// The 1.1 request header reaches HTTPHeader by two inheritance paths. Both must end at one set of
// fields; with a copy per path, a Date set through one would be missing when read through the
// other.
TEST(HTTPRequestMessageHeader_1_1, BothHeaderPartsReachTheSameField)
{
    HTTPRequestMessageHeader_1_1 h;
    HTTPRequestMessageHeader &viaRequest = h;
    HTTPHeader_1_1 &viaHeader11 = h;
    HTTPHeader &rootOfRequest = viaRequest;
    HTTPHeader &rootOf11 = viaHeader11;
    rootOfRequest.setDate("one");
    EXPECT_EQ(rootOf11.getDate(), "Date: one");
    viaHeader11.setConnection("close");
    EXPECT_EQ(h.getConnection(), "Connection: close");
    setRequestLine(h.getRequestLine(), "HEAD", "p", HTTP_VERSION_1_1);
    // The built text has to show both values once, the one set through the request side and the
    // one set through the 1.1 side.
    EXPECT_EQ(h.buildRequestHeader(),
              "HEAD /p HTTP/1.1\r\nDate: one\r\nConnection: close\r\n\r\n");
}

TEST(HTTPResponseMessageHeader, FieldsOfBothVersions)
{
    HTTPResponseMessageHeader_1_0 h10;
    h10.setServer("sim");
    h10.setWWW_Authenticate("Basic");
    h10.setLocation("/x");
    EXPECT_EQ(h10.getServer(), "Server: sim");
    EXPECT_EQ(h10.getWWW_Authenticate(), "WWW-Authenticate: Basic");
    EXPECT_EQ(h10.getLocation(), "Location: /x");
    // A new response header already reports the HTTP protocol code before any status line has been
    // parsed.
    EXPECT_EQ(h10.getStatusLine().getProtocol(), 0x80001);

    HTTPResponseMessageHeader_1_1 h11;
    HTTPHeader_1_1 &viaHeader11 = h11;
    HTTPResponseMessageHeader &viaResponse = h11;
    // The quotation marks belong to the value and come back unchanged.
    h11.setETag("\"e\"");
    h11.setRetry_After("120");
    h11.setAccept_Ranges("bytes");
    h11.setAge("3");
    h11.setProxy_Authenticate("pa");
    h11.setVary("*");
    // Content_MD5 is set through the 1.1 part and Server through the response part, and both are
    // read back from the complete object.
    viaHeader11.setContent_MD5("m");
    viaResponse.setServer("s");
    EXPECT_EQ(h11.getETag(), "ETag: \"e\"");
    EXPECT_EQ(h11.getRetry_After(), "Retry-After: 120");
    EXPECT_EQ(h11.getAccept_Ranges(), "Accept-Ranges: bytes");
    EXPECT_EQ(h11.getAge(), "Age: 3");
    EXPECT_EQ(h11.getProxy_Authenticate(), "Proxy-Authenticate: pa");
    EXPECT_EQ(h11.getVary(), "Vary: *");
    EXPECT_EQ(h11.getContent_MD5(), "Content-MD5: m");
    EXPECT_EQ(h11.getServer(), "Server: s");
}

} // namespace
