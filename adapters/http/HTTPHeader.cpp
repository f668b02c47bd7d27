/*
 * Builds the text of HTTP requests and parses the status line of responses. A setter stores a
 * field as its finished "Name: value" line, the build methods join the stored lines family by
 * family, and assembleRequest puts the request line in front and the empty line behind. The field
 * setters, builders and forwarders are generated from the field lists in the header, so a list
 * entry fixes both a field's accessors and its place in the output. The message header classes
 * hold no field text themselves; they pass each accessor on to a general, entity, request or
 * response member.
 */
#include "adapters/http/HTTPHeader.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

// ---------------------------------------------------------------------------
// Helpers

void HTTPHeader::setField(std::string &field, char const *headerText, std::string const &value)
{
    // Empty text is the only mark of an unset field, and appendField relies on it to leave the
    // field out.
    if (value.empty()) {
        field.clear();
    } else {
        // The name is stored with the value, so after setHost("a") the getter returns "Host: a",
        // not "a".
        field = headerText;
        field += value;
    }
}

namespace {

// Appends a stored field line and its line end when the field is set.
void appendField(std::string &out, std::string const &field)
{
    // Appending an unset field adds nothing, but its line end must be held back too: a lone "\r\n"
    // would read as the empty line that ends the header.
    out += field;
    if (!field.empty())
        out += "\r\n";
}

// Reads a decimal integer the way "%d" does (leading white space, optional
// sign, digits). Moves pos past it and returns true, or returns false and
// leaves pos alone when no integer starts there or it does not fit 32 bits.
bool scanInt(std::string const &text, std::size_t &pos, int32_t &value)
{
    std::size_t p = pos;
    // The cast matters because isspace and isdigit are undefined for negative char values, which
    // bytes above 127 can be.
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    std::size_t digitsStart = p;
    long long v = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
        v = v * 10 + (text[p] - '0');
        // Checking after each digit keeps v far below the long long limit however many digits
        // follow. The bound is one above INT_MAX so that the magnitude of INT_MIN, 2147483648,
        // still gets through.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
        ++p;
    }
    // A sign with no digit behind it, such as "-" or "+x", is not a number.
    if (p == digitsStart)
        return false;
    if (negative)
        v = -v;
    // Once the sign is applied, "-2147483648" is accepted while "2147483648", which passed the
    // check in the loop, is refused here.
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int32_t>(v);
    pos = p;
    return true;
}

// A request header: the request line, the general, entity and request field
// lines, and the empty line that ends it.
std::string assembleRequest(HTTPRequestLine &line, std::string const &general, std::string const &entity,
                            std::string const &request)
{
    // This is a copy, so the appends below do not reach the request line's own buffer. It already
    // ends in "\r\n", as does each set field, so the last "\r\n" stands alone as the empty line
    // even when no field is set.
    std::string out = line.getLine();
    out += general;
    out += entity;
    out += request;
    out += "\r\n";
    return out;
}

// Packs a version into the layout of the HTTP_VERSION constants: 1 and 1 give 0x1010000. Only the
// low eight bits of each part survive, so 256 packs as 0.
int32_t packVersion(int32_t major, int32_t minor)
{
    // The shift is done unsigned because a major number of 128 or more reaches the sign bit.
    uint32_t v = ((static_cast<uint32_t>(major) & 0xffu) << 24) |
                 ((static_cast<uint32_t>(minor) & 0xffu) << 16);
    return static_cast<int32_t>(v);
}

} // namespace

// ---------------------------------------------------------------------------
// Request line

HTTPRequestLine::HTTPRequestLine() : m_protocol(0), m_version(0) {}
HTTPRequestLine::~HTTPRequestLine() {}

void HTTPRequestLine::setMethod(std::string const &method) { m_method = method; }
void HTTPRequestLine::setURI(std::string const &uri) { m_uri = uri; }
void HTTPRequestLine::setProtocol(int32_t protocol) { m_protocol = protocol; }
void HTTPRequestLine::setVersion(int32_t version) { m_version = version; }

// Rebuilds the text from the stored parts on each call, so the setters may be called in any order
// before it. The reference returned is to the member, and the next call overwrites what it shows.
std::string &HTTPRequestLine::getLine()
{
    m_line.clear();
    m_line += m_method;
    m_line += " ";
    // The slash is written here, so a URI stored as "a/b" goes out as "/a/b", and one stored with
    // its own slash would get two.
    m_line += "/";
    m_line += m_uri;
    m_line += " ";
    // The constructor leaves the protocol at 0, which writes no word, so setProtocol has to come
    // before this call.
    if (m_protocol == HTTP_PROTOCOL_HTTP)
        m_line += "HTTP";
    uint32_t v = static_cast<uint32_t>(m_version);
    char number[32];
    // Reverses packVersion: 0x1010000 gives "/1.1". Each part is at most 255, so the longest
    // result, "/255.255", fits the buffer easily.
    std::snprintf(number, sizeof number, "/%u.%u", (v >> 24) & 0xffu, (v >> 16) & 0xffu);
    m_line += number;
    m_line += "\r\n";
    return m_line;
}

// ---------------------------------------------------------------------------
// Status line

HTTPStatusLine::HTTPStatusLine() : m_protocol(HTTP_PROTOCOL_HTTP), m_version(0), m_statusCode(0) {}
HTTPStatusLine::~HTTPStatusLine() {}

// Works from left to right and stops at the first part it cannot read. "HTTP/1.1 200 OK" gives the
// word "HTTP", then version 0x1010000 and code 200; the reason text is kept only within the stored
// line.
void HTTPStatusLine::setStatusLine(std::string const &line)
{
    m_line = line;
    // The first slash is the one that counts, so a later one in the reason text does no harm.
    std::size_t slash = line.find('/');
    std::string word = slash == std::string::npos ? line : line.substr(0, slash);
    if (word == "HTTP")
        m_protocol = HTTP_PROTOCOL_HTTP;
    else if (word == "HTTPS")
        m_protocol = HTTP_PROTOCOL_HTTPS;

    // "%d.%d %d" over the text after the slash (the whole line without one).
    std::string rest = slash == std::string::npos ? line : line.substr(slash + 1);
    std::size_t pos = 0;
    int32_t major = 0, minor = 0, code = 0;
    if (!scanInt(rest, pos, major))
        return;
    // The dot must follow the major number directly: "1 200" stops here with version and code
    // unchanged.
    if (pos >= rest.size() || rest[pos] != '.')
        return;
    ++pos;
    if (!scanInt(rest, pos, minor))
        return;
    // Stored before the code is read, so "HTTP/1.1 abc" still updates the version.
    m_version = packVersion(major, minor);
    if (scanInt(rest, pos, code))    // skips the white space before the code
        m_statusCode = code;
}

// ---------------------------------------------------------------------------
// Field families

#define ORV_HTTP_FIELD_INIT(N, T) , m_##N()
// Defines one setter per list entry: Host with "Host: " becomes setHost, which calls setField on
// m_Host. setField is a public static member, so the family classes can use it without deriving
// from HTTPHeader.
#define ORV_HTTP_FIELD_SETTER_DEF(CLS, N, T) \
    void CLS::set##N(std::string const &value) { HTTPHeader::setField(m_##N, T, value); }
// Expects a local string named out in the method that expands it. The lines come out in list
// order.
#define ORV_HTTP_APPEND(N, T) appendField(out, m_##N);

// The lists call their macro with just a suffix and a text, so each class needs a wrapper like
// these to fix the class name.
#define ORV_GEN_SET(N, T) ORV_HTTP_FIELD_SETTER_DEF(HTTPHeader::HTTPGeneralHeader, N, T)
#define ORV_GEN11_SET(N, T) ORV_HTTP_FIELD_SETTER_DEF(HTTPHeader_1_1::HTTPGeneralHeader_1_1, N, T)
#define ORV_ENT_SET(N, T) ORV_HTTP_FIELD_SETTER_DEF(HTTPHeader::HTTPEntityHeader, N, T)
#define ORV_ENT11_SET(N, T) ORV_HTTP_FIELD_SETTER_DEF(HTTPHeader_1_1::HTTPEntityHeader_1_1, N, T)
#define ORV_REQ_SET(N, T) ORV_HTTP_FIELD_SETTER_DEF(HTTPRequestMessageHeader::HTTPRequestHeader, N, T)
#define ORV_REQ11_SET(N, T) \
    ORV_HTTP_FIELD_SETTER_DEF(HTTPRequestMessageHeader_1_1::HTTPRequestHeader_1_1, N, T)
#define ORV_RSP_SET(N, T) ORV_HTTP_FIELD_SETTER_DEF(HTTPResponseMessageHeader::HTTPResponseHeader, N, T)
#define ORV_RSP11_SET(N, T) \
    ORV_HTTP_FIELD_SETTER_DEF(HTTPResponseMessageHeader_1_1::HTTPResponseHeader_1_1, N, T)

HTTPHeader::HTTPGeneralHeader::HTTPGeneralHeader() {}
HTTPHeader::HTTPGeneralHeader::~HTTPGeneralHeader() {}
ORV_HTTP_GENERAL_FIELDS(ORV_GEN_SET)
std::string HTTPHeader::HTTPGeneralHeader::buildGeneralHeader()
{
    std::string out;
    ORV_HTTP_GENERAL_FIELDS(ORV_HTTP_APPEND)
    return out;
}

HTTPHeader_1_1::HTTPGeneralHeader_1_1::HTTPGeneralHeader_1_1() {}
HTTPHeader_1_1::HTTPGeneralHeader_1_1::~HTTPGeneralHeader_1_1() {}
ORV_HTTP_GENERAL_FIELDS_1_1(ORV_GEN11_SET)
std::string HTTPHeader_1_1::HTTPGeneralHeader_1_1::buildGeneralHeader()
{
    // The base fields are private, so their lines must come from the base builder. The call has to
    // be qualified: a plain one would dispatch back to this override and recurse without end.
    std::string out = HTTPGeneralHeader::buildGeneralHeader();
    ORV_HTTP_GENERAL_FIELDS_1_1(ORV_HTTP_APPEND)
    return out;
}

HTTPHeader::HTTPEntityHeader::HTTPEntityHeader() {}
HTTPHeader::HTTPEntityHeader::~HTTPEntityHeader() {}
ORV_HTTP_ENTITY_FIELDS(ORV_ENT_SET)
std::string HTTPHeader::HTTPEntityHeader::buildEntityHeader()
{
    std::string out;
    ORV_HTTP_ENTITY_FIELDS(ORV_HTTP_APPEND)
    return out;
}

HTTPHeader_1_1::HTTPEntityHeader_1_1::HTTPEntityHeader_1_1() {}
HTTPHeader_1_1::HTTPEntityHeader_1_1::~HTTPEntityHeader_1_1() {}
ORV_HTTP_ENTITY_FIELDS_1_1(ORV_ENT11_SET)
std::string HTTPHeader_1_1::HTTPEntityHeader_1_1::buildEntityHeader()
{
    // Qualified for the same reason as in the general family; the HTTP/1.0 entity lines come
    // first.
    std::string out = HTTPEntityHeader::buildEntityHeader();
    ORV_HTTP_ENTITY_FIELDS_1_1(ORV_HTTP_APPEND)
    return out;
}

HTTPRequestMessageHeader::HTTPRequestHeader::HTTPRequestHeader() {}
HTTPRequestMessageHeader::HTTPRequestHeader::~HTTPRequestHeader() {}
ORV_HTTP_REQUEST_FIELDS(ORV_REQ_SET)
std::string HTTPRequestMessageHeader::HTTPRequestHeader::buildRequestHeader()
{
    // Returns field lines only; the message header's method of the same name adds the request line
    // and the other families.
    std::string out;
    ORV_HTTP_REQUEST_FIELDS(ORV_HTTP_APPEND)
    return out;
}

HTTPRequestMessageHeader_1_1::HTTPRequestHeader_1_1::HTTPRequestHeader_1_1() {}
HTTPRequestMessageHeader_1_1::HTTPRequestHeader_1_1::~HTTPRequestHeader_1_1() {}
ORV_HTTP_REQUEST_FIELDS_1_1(ORV_REQ11_SET)
std::string HTTPRequestMessageHeader_1_1::HTTPRequestHeader_1_1::buildRequestHeader()
{
    std::string out = HTTPRequestHeader::buildRequestHeader();
    ORV_HTTP_REQUEST_FIELDS_1_1(ORV_HTTP_APPEND)
    return out;
}

HTTPResponseMessageHeader::HTTPResponseHeader::HTTPResponseHeader() {}
HTTPResponseMessageHeader::HTTPResponseHeader::~HTTPResponseHeader() {}
ORV_HTTP_RESPONSE_FIELDS(ORV_RSP_SET)

HTTPResponseMessageHeader_1_1::HTTPResponseHeader_1_1::HTTPResponseHeader_1_1() {}
HTTPResponseMessageHeader_1_1::HTTPResponseHeader_1_1::~HTTPResponseHeader_1_1() {}
ORV_HTTP_RESPONSE_FIELDS_1_1(ORV_RSP11_SET)

// ---------------------------------------------------------------------------
// Header classes

HTTPHeader::~HTTPHeader() {}
HTTPHeader_1_1::~HTTPHeader_1_1() {}
HTTPHeader_1_0::~HTTPHeader_1_0() {}
HTTPRequestMessageHeader::~HTTPRequestMessageHeader() {}
HTTPResponseMessageHeader::~HTTPResponseMessageHeader() {}

// Forwarders from a message header's accessors to the member family.
#define ORV_FWD_GET(CLS, MEMBER, N) \
    std::string &CLS::get##N() { return MEMBER.get##N(); }
#define ORV_FWD_SET(CLS, MEMBER, N) \
    void CLS::set##N(std::string const &value) { MEMBER.set##N(value); }
// The getter hands out a reference to the line stored in the family member, so a change made
// through it shows up in the next build.
#define ORV_FWD(CLS, MEMBER, N) ORV_FWD_GET(CLS, MEMBER, N) ORV_FWD_SET(CLS, MEMBER, N)

// The header text is dropped here because the family's own setter already adds it.
#define ORV_RQ10_G(N, T) ORV_FWD(HTTPRequestMessageHeader_1_0, m_general, N)
#define ORV_RQ10_E(N, T) ORV_FWD(HTTPRequestMessageHeader_1_0, m_entity, N)
#define ORV_RQ10_R(N, T) ORV_FWD(HTTPRequestMessageHeader_1_0, m_request, N)

HTTPRequestMessageHeader_1_0::HTTPRequestMessageHeader_1_0() {}
HTTPRequestMessageHeader_1_0::~HTTPRequestMessageHeader_1_0() {}
// These lists must match the ones expanded in the class declaration; an accessor declared there
// but not defined here fails at link time.
ORV_HTTP_GENERAL_FIELDS(ORV_RQ10_G)
ORV_HTTP_ENTITY_FIELDS(ORV_RQ10_E)
ORV_HTTP_REQUEST_FIELDS(ORV_RQ10_R)

std::string HTTPRequestMessageHeader_1_0::buildRequestHeader()
{
    // The compiler may evaluate these arguments in any order, which is harmless because no builder
    // depends on another and assembleRequest fixes the output order.
    return assembleRequest(getRequestLine(), m_general.buildGeneralHeader(), m_entity.buildEntityHeader(),
                           m_request.buildRequestHeader());
}

#define ORV_RQ11_G(N, T) ORV_FWD(HTTPRequestMessageHeader_1_1, m_general, N)
#define ORV_RQ11_E(N, T) ORV_FWD(HTTPRequestMessageHeader_1_1, m_entity, N)
#define ORV_RQ11_R(N, T) ORV_FWD(HTTPRequestMessageHeader_1_1, m_request, N)

HTTPRequestMessageHeader_1_1::HTTPRequestMessageHeader_1_1() {}
HTTPRequestMessageHeader_1_1::~HTTPRequestMessageHeader_1_1() {}
ORV_HTTP_GENERAL_FIELDS(ORV_RQ11_G)
ORV_HTTP_GENERAL_FIELDS_1_1(ORV_RQ11_G)
ORV_HTTP_ENTITY_FIELDS(ORV_RQ11_E)
ORV_HTTP_ENTITY_FIELDS_1_1(ORV_RQ11_E)
ORV_HTTP_REQUEST_FIELDS(ORV_RQ11_R)
ORV_HTTP_REQUEST_FIELDS_1_1(ORV_RQ11_R)

std::string HTTPRequestMessageHeader_1_1::buildRequestHeader()
{
    // The members are of the 1.1 family types, so each builder returns its HTTP/1.0 lines followed
    // by the 1.1 additions: User-Agent, for example, comes before Host.
    return assembleRequest(getRequestLine(), m_general.buildGeneralHeader(), m_entity.buildEntityHeader(),
                           m_request.buildRequestHeader());
}

#define ORV_RS10_G(N, T) ORV_FWD(HTTPResponseMessageHeader_1_0, m_general, N)
#define ORV_RS10_E(N, T) ORV_FWD(HTTPResponseMessageHeader_1_0, m_entity, N)
#define ORV_RS10_R(N, T) ORV_FWD(HTTPResponseMessageHeader_1_0, m_response, N)

HTTPResponseMessageHeader_1_0::HTTPResponseMessageHeader_1_0() {}
HTTPResponseMessageHeader_1_0::~HTTPResponseMessageHeader_1_0() {}
ORV_HTTP_GENERAL_FIELDS(ORV_RS10_G)
ORV_HTTP_ENTITY_FIELDS(ORV_RS10_E)
ORV_HTTP_RESPONSE_FIELDS(ORV_RS10_R)

#define ORV_RS11_G(N, T) ORV_FWD(HTTPResponseMessageHeader_1_1, m_general, N)
#define ORV_RS11_E(N, T) ORV_FWD(HTTPResponseMessageHeader_1_1, m_entity, N)
#define ORV_RS11_R(N, T) ORV_FWD(HTTPResponseMessageHeader_1_1, m_response, N)

HTTPResponseMessageHeader_1_1::HTTPResponseMessageHeader_1_1() {}
HTTPResponseMessageHeader_1_1::~HTTPResponseMessageHeader_1_1() {}
// The 1.1 family classes inherit the HTTP/1.0 accessors, so both lists of a family can forward to
// one member: setServer and setETag both end in m_response.
ORV_HTTP_GENERAL_FIELDS(ORV_RS11_G)
ORV_HTTP_GENERAL_FIELDS_1_1(ORV_RS11_G)
ORV_HTTP_ENTITY_FIELDS(ORV_RS11_E)
ORV_HTTP_ENTITY_FIELDS_1_1(ORV_RS11_E)
ORV_HTTP_RESPONSE_FIELDS(ORV_RS11_R)
ORV_HTTP_RESPONSE_FIELDS_1_1(ORV_RS11_R)
