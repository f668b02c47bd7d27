/*
 * Fills caller-supplied lists with switch and link records, read either through RPC calls on one
 * connection or by parsing page lines fetched over another. A connection of the matching kind must
 * be set before a read. The RPC readers collect into a private list and splice it into the
 * caller's only once the whole answer has been read, so a failure leaves that list empty. The web
 * readers append while walking the lines, carrying state between them: the open switch record, or
 * the domain that the following links start from. GetAllISLsHTTP also sets a deadline, which
 * ParseISLs watches.
 */
#include "topology/ZIRE_Topology.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <thread>

#include "adapters/http/HTTPConnection.h"
#include "adapters/http/HTTPResult.h"
#include "adapters/http/HTTPSettings.h"
#include "foundation/AtomicSetting.h"
#include "foundation/AttributeUtil.h"
#include "foundation/ApiTrace.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"

namespace {

char const kLogger[] = "ZIRE_Topology.log";
char const kSource[] = "topology/ZIRE_Topology";

AtomicSetting<unsigned int> g_stabilityWaitMs(1000, 0, 60000);

void trace(char const* prefix, char const* method, char const* text, int line) {
    zelt::apiTrace(kLogger, prefix, method, kSource, line, text);
}

// These are macros so that __LINE__ gives the line of the method using them; inside a function it
// would be that function's own line. Many early returns carry no exit trace, so an entry without
// an exit is normal in the log.
#define TOPO_ENTER(m) trace("Entering ", m, "", __LINE__)
#define TOPO_EXIT(m) trace("Exiting ", m, "", __LINE__)

// Reads one decimal number the way a formatted scan does: blanks skipped, an
// optional sign, then digits up to the first other character. False when no
// digit follows; the value is held within the range of int (exact tells
// whether it was within it).
bool scanInt(char const*& p, char const* end, int& out, bool* exact = nullptr) {
    // Works on a copy of the position: on failure both p and out stay as they were, and callers
    // rely on this to keep a default value.
    char const* q = p;
    while (q < end && std::isspace(static_cast<unsigned char>(*q))) ++q;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    if (q >= end || !std::isdigit(static_cast<unsigned char>(*q))) return false;
    long long v = 0;
    while (q < end && std::isdigit(static_cast<unsigned char>(*q))) {
        // Past the bound, digits are consumed but no longer added, so v cannot overflow however
        // long the number is. The bound lies one above INT_MAX so that "-21474836480" still takes
        // its last digit and counts as inexact; stopping at 2147483648 would pass it off as
        // INT_MIN.
        if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*q - '0');
        ++q;
    }
    if (negative) v = -v;
    if (exact != nullptr) *exact = v >= INT_MIN && v <= INT_MAX;
    // For example "99999999999" stops growing at 9999999999 and is handed out as 2147483647 with
    // exact false.
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    out = static_cast<int>(v);
    p = q;
    return true;
}

// Up to n numbers separated by single commas; the number read.
int scanCommaInts(char const* p, char const* end, int* const* fields, int n) {
    // Fields from the returned count on are not touched. "4, 1 ,2" gives 2: a blank before a
    // number is skipped, but one after it is not the expected comma and ends the scan.
    int got = 0;
    while (got < n) {
        int v = 0;
        if (!scanInt(p, end, v)) break;
        *fields[got++] = v;
        if (got == n || p >= end || *p != ',') break;
        ++p;
    }
    return got;
}

// A link token of the route information: exactly six decimal numbers
// within the range of int, separated by commas, nothing else.
bool readLinkToken(std::string const& token, ZIRE_ISL& isl) {
    // The order in the text is not the order of the record: "1,2,3,4,5,6" gives srcDomain 1,
    // dstDomain 2, srcPort 3, dstPort 4, linkAttr1 5 and linkAttr3 6. After a failure the record
    // may be partly filled, so the caller has to discard it.
    int* fields[6] = {&isl.srcDomain, &isl.dstDomain, &isl.srcPort, &isl.dstPort, &isl.linkAttr1, &isl.linkAttr3};
    char const* p = token.data();
    char const* end = p + token.size();
    for (int i = 0; i < 6; ++i) {
        // scanInt would skip a blank here, so it has to be refused beforehand.
        if (p < end && std::isspace(static_cast<unsigned char>(*p))) return false;
        bool exact = false;
        if (!scanInt(p, end, *fields[i], &exact) || !exact) return false;
        if (i < 5) {
            if (p >= end || *p != ',') return false;
            ++p;
        }
    }
    // Anything after the sixth number, such as a seventh field or a trailing comma, makes the
    // token invalid.
    if (p != end) return false;
    // This text has no value for linkAttr2; zero replaces the constructor's -1.
    isl.linkAttr2 = 0;
    return true;
}

// Cuts the value to size - 1 characters, so a terminating zero always remains: a 16-byte field
// takes at most 15. The size must not be 0, since size - 1 would wrap around.
void copyField(char* field, size_t size, std::string const& value) {
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memset(field, 0, size);
    std::memcpy(field, value.data(), n);
}

// The value of a key found at pos: the rest of the line from the second
// character after the key (empty when nothing follows that character).
std::string valueAfter(std::string const& line, size_t pos, size_t keyLength) {
    // The one character skipped is the separator, whatever it is: for "domainid=5" the key ends at
    // 8, the value starts at 9 and is "5".
    size_t start = pos + keyLength + 1;
    return start < line.size() ? line.substr(start) : std::string();
}

// The checks of a web-page read and the page's lines: 0, -2101 without a
// connection, -2009 for a list that is null or not empty, or the page
// reader's code.
template <class T>
int pageLines(HTTPConnection* connection, std::list<T*>* records, char const* name, std::list<std::string>** lines) {
    // The arguments are checked before the page is requested, so a bad call costs no exchange. The
    // empty list required here is also what lets GetAllISLsHTTP later drop the list's whole
    // content as its own.
    if (connection == nullptr) return ZIRE_Topology::ERR_NO_CONNECTION;
    if (records == nullptr || !records->empty()) return ZIRE_Topology::ERR_BAD_LIST;
    std::string page = name;
    return connection->GetDataPage(page, lines);
}

// The list holds plain pointers, so each record is deleted before its node is erased; erase
// supplies the next valid position.
template <class T>
void dropAll(std::list<T*>& records, typename std::list<T*>::iterator from) {
    for (auto it = from; it != records.end();) {
        delete *it;
        it = records.erase(it);
    }
}

}  // namespace

char const* const ZIRE_Topology::SWITCH_PAGE = "FabricInfo.html";
char const* const ZIRE_Topology::DOMAIN_PAGE = "FabricInfo2.html";

// ---- records ----------------------------------------------------------------------

ZIRE_Switch::ZIRE_Switch() : switchType(-1), domainId(-1), fcsRole(0) {
    // The arrays are cleared one by one because the class has virtual functions: a memset over the
    // whole object would overwrite its dispatch pointer. Zeroed text fields read as empty strings
    // until filled.
    std::memset(wwn, 0, sizeof wwn);
    std::memset(switchName, 0, sizeof switchName);
    std::memset(etherIP, 0, sizeof etherIP);
    std::memset(etherMask, 0, sizeof etherMask);
    std::memset(fcIP, 0, sizeof fcIP);
    std::memset(fcMask, 0, sizeof fcMask);
    std::memset(gatewayIP, 0, sizeof gatewayIP);
    std::memset(entryCode, 0, sizeof entryCode);
}

ZIRE_Switch::~ZIRE_Switch() = default;

// The -1 values remain visible in the result: a web-page link with fewer than six numbers keeps
// them in the fields it does not reach.
ZIRE_ISL::ZIRE_ISL()
    : srcDomain(-1), srcPort(-1), dstDomain(-1), dstPort(-1), linkAttr1(-1), linkAttr2(-1), linkAttr3(-1) {}

ZIRE_ISL::~ZIRE_ISL() = default;

WorldName::WorldName() { std::memset(value, 0, sizeof value); }

// Without parse, text is raw bytes: the copy does not stop at a NUL, so 8 bytes must be readable
// there.
WorldName::WorldName(char* text, bool parse) {
    std::memset(value, 0, sizeof value);
    if (text == nullptr) return;
    if (parse)
        unWWN(text, value);
    else
        std::memcpy(value, text, sizeof value);
}

WorldName::~WorldName() = default;

// Writes 8 raw bytes without a terminator; out needs room for 8 and must not be treated as a C
// string.
void WorldName::getWWN(char* out) const {
    if (out != nullptr) std::memcpy(out, value, sizeof value);
}

void WorldName::unWWN(char* text, unsigned char* wwn) {
    if (wwn == nullptr) return;
    __wwn bytes;
    unPrettyWWN(text, &bytes);  // reads no further than the text's end
    std::memcpy(wwn, bytes.bytes, 8);
}

int WorldName::unHex(char* digits, int count) { return HTTPConnection::unHex(digits, count); }

int WorldName::unNibble(char c) { return HTTPConnection::unNibble(c); }

// ---- reader -----------------------------------------------------------------------

unsigned int ZIRE_Topology::stabilityWaitMs() { return g_stabilityWaitMs.get(); }
void ZIRE_Topology::setStabilityWaitMs(unsigned int ms) { g_stabilityWaitMs.set(ms); }

ZIRE_Topology::ZIRE_Topology() : webConnection(nullptr), rpcConnection(nullptr) {
    TOPO_ENTER("ZIRE_Topology");
}

ZIRE_Topology::~ZIRE_Topology() = default;

// A null is refused and leaves the earlier connection in place. Whether the connection is of the
// needed class is only tested when a read starts.
int ZIRE_Topology::SetRPCConnection(Fabric_Connection_Ifc* connection) {
    if (connection == nullptr) return ERR_NO_CONNECTION;
    rpcConnection = connection;
    return 0;
}

int ZIRE_Topology::SetHTTPConnection(HTTPConnection* connection) {
    if (connection == nullptr) return ERR_NO_CONNECTION;
    webConnection = connection;
    return 0;
}

// Later web reads then end with ERR_NO_CONNECTION until a new connection is set.
int ZIRE_Topology::ClearHTTPConnection() {
    TOPO_ENTER("ClearHTTPConnection");
    webConnection = nullptr;
    return 0;
}

// Callers must test for 0 first: a status of 0 would come out as ERR_SWITCH_STATUS.
int ZIRE_Topology::toZireError(long status) {
    if (status == -10361) return ERR_STATUS_10361;
    if (status == -10360) return ERR_STATUS_10360;
    return ERR_SWITCH_STATUS;
}

int ZIRE_Topology::GetAllSwitchesRPC(std::list<ZIRE_Switch*>* switches) {
    TOPO_ENTER("GetAllSwitchesRPC");
    // The cast gives null both for a connection never set and for one of another class, so a
    // single test covers the two cases.
    auto* rpc = dynamic_cast<Fabric_Connection_Impl_RPC*>(rpcConnection);
    if (rpc == nullptr) return ERR_NO_CONNECTION;
    if (switches == nullptr || !switches->empty()) return ERR_BAD_LIST;

    // The fabric must be reported stable (status 0, first and second 0,
    // third not 0) within three queries; a refused query is repeated at once,
    // an unstable answer after a wait.
    for (int tries = 1;; ++tries) {
        // Refused and unstable answers share the same three tries, so a mix of both also ends
        // here.
        if (tries == 4) return ERR_FABRIC_UNSTABLE;
        fabric_stability_result_t answer;
        std::memset(&answer, 0, sizeof answer);
        clnt_stat rc = rpc->fabric_stability_1(nullptr, &answer);
        // Unlike a refused query, a call that fails at the RPC level ends the read at once.
        if (rc != RPC_SUCCESS) return rc == RPC_PROCUNAVAIL ? ERR_NOT_SUPPORTED : ERR_STABILITY_RPC;
        if (answer.status != 0) {
            rpc->xdr_free(reinterpret_cast<xdrproc_t>(xdr_fabric_stability_result_t), &answer);
            continue;
        }
        bool stable = answer.v3 != 0 && answer.v1 == 0 && answer.v2 == 0;
        if (stable) {
            rpc->xdr_free(reinterpret_cast<xdrproc_t>(xdr_fabric_stability_result_t), &answer);
            break;
        }
        // Blocks the calling thread. With the default wait, three unstable answers hold the caller
        // for about three seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(stabilityWaitMs()));
        rpc->xdr_free(reinterpret_cast<xdrproc_t>(xdr_fabric_stability_result_t), &answer);
    }

    ie_list_result list;
    // Must be zeroed before the call: XDR decoding allocates an array only where its pointer is
    // null and would otherwise write through whatever the pointer held.
    std::memset(&list, 0, sizeof list);
    if (rpc->ie_list_1(nullptr, &list) != RPC_SUCCESS) return ERR_RPC_FAILED;
    int result = 0;
    if (list.status != 0) {
        result = toZireError(list.status);
    } else {
        std::list<ZIRE_Switch*> read;
        for (u_int i = 0; i < list.entries.entries_len; ++i) {
            ie_entry const& e = list.entries.entries_val[i];
            auto* sw = new (std::nothrow) ZIRE_Switch();
            if (sw == nullptr) {
                result = ERR_NO_MEMORY;
                // Leaves the loop instead of returning, so that the records read so far and the
                // decoded answer are still released below.
                break;
            }
            // Everything is copied by value, because the entries are released before the caller
            // sees the records.
            std::memcpy(sw->wwn, e.wwn, 8);
            sw->switchType = static_cast<int>(e.v1);
            sw->domainId = static_cast<int>(e.v2);
            // The text up to its NUL, at most the field's 16 bytes, the rest zeros.
            std::memset(sw->etherIP, 0, sizeof sw->etherIP);
            std::memcpy(sw->etherIP, e.text, strnlen(e.text, sizeof sw->etherIP));
            std::memcpy(sw->entryCode, e.text2, 4);
            // The four bytes copied carry no terminator of their own; the fifth byte of the field
            // is kept for it.
            sw->entryCode[4] = '\0';
            read.push_back(sw);
        }
        if (result == 0)
            switches->splice(switches->end(), read);
        else
            dropAll(read, read.begin());
    }
    // Reached on success, on a refused list and on lack of memory alike.
    rpc->xdr_free(reinterpret_cast<xdrproc_t>(xdr_ie_list_result), &list);
    if (result == 0) TOPO_EXIT("GetAllSwitchesRPC");
    return result;
}

int ZIRE_Topology::GetAllISLsRPC(std::list<ZIRE_ISL*>* isls) {
    TOPO_ENTER("GetAllISLsRPC");
    auto* rpc = dynamic_cast<Fabric_Connection_Impl_RPC*>(rpcConnection);
    if (rpc == nullptr) return ERR_NO_CONNECTION;
    if (isls == nullptr || !isls->empty()) return ERR_BAD_LIST;

    route_info_result_t answer;
    std::memset(&answer, 0, sizeof answer);
    if (rpc->route_info_1(nullptr, &answer) != RPC_SUCCESS) return ERR_RPC_FAILED;
    if (answer.status != 0) {
        int code = toZireError(answer.status);
        rpc->xdr_free(reinterpret_cast<xdrproc_t>(xdr_route_info_result_t), &answer);
        return code;
    }
    // The text is copied so that the answer can be released before parsing starts; the exits of
    // the parse loop then have no RPC memory to care for.
    std::string text;
    try {
        // The counted characters are not NUL-terminated; the text ends at the
        // first NUL among them.
        text.assign(answer.info.info_val != nullptr ? answer.info.info_val : "",
                    strnlen(answer.info.info_val != nullptr ? answer.info.info_val : "", answer.info.info_len));
    } catch (std::bad_alloc const&) {
        rpc->xdr_free(reinterpret_cast<xdrproc_t>(xdr_route_info_result_t), &answer);
        return ERR_NO_MEMORY;
    }
    rpc->xdr_free(reinterpret_cast<xdrproc_t>(xdr_route_info_result_t), &answer);

    // Tokens separated by white space, each one link. A token that does not
    // read as a link means the answer is not what it should be: none of its
    // links is kept.
    std::list<ZIRE_ISL*> read;
    int result = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        // Trailing white space ends here instead of producing an empty token, which would be
        // rejected as malformed. An empty text gives no links and result 0.
        if (pos >= text.size()) break;
        size_t end = pos;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        std::string token = text.substr(pos, end - pos);
        pos = end;
        ZIRE_ISL* isl = new (std::nothrow) ZIRE_ISL();
        if (isl == nullptr) {
            result = ERR_NO_MEMORY;
            break;
        }
        if (!readLinkToken(token, *isl)) {
            // This record is not in the list yet, so dropAll below would not reach it.
            delete isl;
            trace("malformed link token: ", "GetAllISLsRPC", token.c_str(), __LINE__);
            result = ERR_SWITCH_STATUS;
            break;
        }
        read.push_back(isl);
    }
    if (result != 0) {
        dropAll(read, read.begin());
        return result;
    }
    isls->splice(isls->end(), read);
    TOPO_EXIT("GetAllISLsRPC");
    return 0;
}

// ---- web pages ---------------------------------------------------------------------

int ZIRE_Topology::GetALLSwitchesHTTP(std::list<ZIRE_Switch*>* switches) {
    TOPO_ENTER("GetALLSwitchesHTTP");
    std::list<std::string>* lines = nullptr;
    int rc = pageLines(webConnection, switches, SWITCH_PAGE, &lines);
    if (rc != 0) return rc;
    // The record being filled between a begin and an end marker; it belongs to this method until
    // it is pushed into the caller's list.
    ZIRE_Switch* open = nullptr;
    for (std::string& line : *lines) {
        trace("output : ", "GetALLSwitchesHTTP", line.c_str(), __LINE__);
        int kind = ParseFabricInfo(line, open);
        if (kind == 1) {
            delete open;  // a block left open is not complete
            open = new (std::nothrow) ZIRE_Switch();
            // Records completed before this point stay in the caller's list.
            if (open == nullptr) return ERR_NO_MEMORY;
        } else if (kind == -1 && open != nullptr) {
            // An end marker with no open record is ignored.
            switches->push_back(open);
            open = nullptr;
        }
    }
    // A last block whose end marker is missing is kept, whereas one interrupted by a new begin
    // marker was deleted above.
    if (open != nullptr) switches->push_back(open);
    TOPO_EXIT("GetALLSwitchesHTTP");
    return 0;
}

int ZIRE_Topology::ParseFabricInfo(std::string& line, ZIRE_Switch* open) {
    TOPO_ENTER("ParseFabricInfo");
    trace("line is : ", "ParseFabricInfo", line.c_str(), __LINE__);
    if (line.empty()) return 0;
    if (line.find("--BEGIN SWITCH") != std::string::npos) return 1;
    if (line.find("--END SWITCH") != std::string::npos) return -1;
    // Lines outside a block have no record to fill; the marker tests come first because a begin
    // marker arrives while none is open.
    if (open == nullptr) return 0;

    enum Field { Wwn, Name, EtherIP, EtherMask, FcIP, FcMask, Gateway, Type, Domain, Fcs };
    static const struct {
        char const* key;
        Field field;
    } keys[] = {{"worldname", Wwn},       {"switchname", Name},  {"switchetherIP", EtherIP}, {"switchetherMsk", EtherMask},
                {"switchfcIP", FcIP},     {"switchfcMsk", FcMask}, {"switchgwIP", Gateway}, {"switchType", Type},
                {"domainid", Domain},     {"fcs", Fcs}};
    // The first key of the table found anywhere in the line decides, and a line sets at most one
    // field. The order therefore matters: "switchname=fcs1" is read as a name because "fcs" comes
    // last. A new key that may occur inside another line's text belongs after that line's key.
    for (auto const& k : keys) {
        size_t pos = line.find(k.key);
        if (pos == std::string::npos) continue;
        std::string value = valueAfter(line, pos, std::strlen(k.key));
        char const* p = value.data();
        char const* end = p + value.size();
        int number = 0;
        switch (k.field) {
        case Wwn: {
            WorldName name(const_cast<char*>(value.c_str()), true);
            std::memcpy(open->wwn, name.value, 8);
            break;
        }
        case Name: copyField(open->switchName, sizeof open->switchName, value); break;
        case EtherIP: copyField(open->etherIP, sizeof open->etherIP, value); break;
        case EtherMask: copyField(open->etherMask, sizeof open->etherMask, value); break;
        case FcIP: copyField(open->fcIP, sizeof open->fcIP, value); break;
        case FcMask: copyField(open->fcMask, sizeof open->fcMask, value); break;
        case Gateway: copyField(open->gatewayIP, sizeof open->gatewayIP, value); break;
        case Type:
            // Text without a leading number leaves the -1 in place; "34.1" is read as 34.
            if (scanInt(p, end, number)) open->switchType = number;
            break;
        case Domain:
            if (scanInt(p, end, number)) open->domainId = number;
            break;
        case Fcs:
            // Any other text sets 0, and a value holding both words counts as primary.
            open->fcsRole = value.find("Primary") != std::string::npos     ? 1
                            : value.find("Secondary") != std::string::npos ? 2
                                                                            : 0;
            break;
        }
        // Ends the search through the keys, not the switch above.
        break;
    }
    TOPO_EXIT("ParseFabricInfo");
    return 0;
}

int ZIRE_Topology::GetAllISLsHTTP(std::list<ZIRE_ISL*>* isls) {
    TOPO_ENTER("GetAllISLsHTTP");
    // Reading and parsing the page together end within the page read's own
    // time limit: a page that takes longer counts as one that could not be read.
    int const limitMs = HTTPSettings::getExchangeTimeoutMillis();
    // A limit of 0 or less means no deadline. The clock starts before the page is requested, so
    // with a limit of 5000 ms a read taking 4000 leaves 1000 for parsing.
    m_hasDeadline = limitMs > 0;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::list<std::string>* lines = nullptr;
    int rc = pageLines(webConnection, isls, DOMAIN_PAGE, &lines);
    if (rc == 0) {
        int domain = -1;
        for (std::string& line : *lines) {
            if (deadlinePassed()) break;
            trace("output : ", "GetAllISLsHTTP", line.c_str(), __LINE__);
            // Only a positive result is a new domain; marker codes and 0 leave the current one.
            // After "DomainID=7", the links of later "linkinfo" lines get srcDomain 7 until
            // another domain line follows.
            int r = ParseFabricInfo2(line, domain, isls);
            if (r > 0) domain = r;
        }
        // Tested again after the loop because ParseISLs may have stopped inside the last line,
        // leaving a partial list that must not pass as complete.
        if (deadlinePassed()) {
            trace("output : ", "GetAllISLsHTTP", "the page's time limit passed: no link is kept", __LINE__);
            dropAll(*isls, isls->begin());
            rc = HTTP_ERR_RECEIVE;
        }
    }
    // Cleared so that a later direct call of ParseISLs is not cut short by an old deadline.
    m_hasDeadline = false;
    TOPO_EXIT("GetAllISLsHTTP");
    return rc;
}

bool ZIRE_Topology::deadlinePassed() const {
    // The steady clock keeps the limit unaffected by changes to the system time.
    return m_hasDeadline && std::chrono::steady_clock::now() > m_deadline;
}

int ZIRE_Topology::ParseFabricInfo2(std::string& line, int domain, std::list<ZIRE_ISL*>* isls) {
    TOPO_ENTER("ParseFabricInfo2");
    trace("line is :", "ParseFabricInfo2", line.c_str(), __LINE__);
    if (line.find("--BEGIN DOMAIN") != std::string::npos) return -1;
    if (line.find("--END DOMAIN") != std::string::npos) return -2;
    int result = 0;
    size_t pos;
    if ((pos = line.find("DomainID")) != std::string::npos) {
        std::string value = valueAfter(line, pos, 8);
        char const* p = value.data();
        // Starts from the current domain, so a line without a readable number hands the same
        // domain back and changes nothing.
        int number = domain;
        scanInt(p, p + value.size(), number);
        result = number;
    } else if ((pos = line.find("DomainReachable")) != std::string::npos) {
        std::string value = valueAfter(line, pos, 15);
        char const* p = value.data();
        int number = domain;
        scanInt(p, p + value.size(), number);
        // GetAllISLsHTTP treats -3 like 0, so links listed for an unreachable domain are still
        // read.
        result = number == 0 ? -3 : 0;
    } else if ((pos = line.find("linkinfo")) != std::string::npos) {
        std::string value = valueAfter(line, pos, 8);
        ParseISLs(value, domain, isls);
    }
    TOPO_EXIT("ParseFabricInfo2");
    return result;
}

int ZIRE_Topology::ParseISLs(std::string& text, int domain, std::list<ZIRE_ISL*>* isls) {
    TOPO_ENTER("ParseISLs");
    if (text.empty() || isls == nullptr) return 0;
    // The links are read in place, one after the other, and no more are kept
    // than the fabric can hold: a longer list (a broken or hostile page) is
    // read no further.
    char const* const begin = text.data();
    // Both pointers refer into text, which must stay unmodified until the loop has ended.
    char const* const end = begin + text.size();
    char const* p = begin;
    int count = 0;
    while (p < end) {
        // The size includes links from earlier lines, so the cap of 239 * 256 = 61184 holds for
        // the whole list and not for each call.
        if (isls->size() >= MAX_LINKS) {
            trace("line is :", "ParseISLs", "the fabric's most links are read: the rest of the list is dropped",
                  __LINE__);
            break;
        }
        // The clock is read once per 1024 links to keep the loop cheap, first when 1023 have been
        // read. The partial result is dropped by GetAllISLsHTTP.
        if ((count & 1023) == 1023 && deadlinePassed()) break;
        char const* cut = static_cast<char const*>(std::memchr(p, ';', static_cast<size_t>(end - p)));
        // Bounding the scan at the separator keeps a short link from taking numbers of the next
        // one.
        char const* linkEnd = cut == nullptr ? end : cut;
        ZIRE_ISL* isl = new (std::nothrow) ZIRE_ISL();
        if (isl == nullptr) break;
        isl->srcDomain = domain;
        int* fields[6] = {&isl->dstDomain, &isl->srcPort, &isl->dstPort, &isl->linkAttr1, &isl->linkAttr2, &isl->linkAttr3};
        // The count is not used: a short or empty link still gives a record. For domain 7,
        // "3,1,2;4,5,6,7,8,9" gives a link from 7 to 3 with ports 1 and 2 and attributes -1, then
        // one from 7 to 4 with all fields set.
        scanCommaInts(p, linkEnd, fields, 6);
        isls->push_back(isl);
        ++count;
        p = cut == nullptr ? end : cut + 1;  // a ";" at the very end starts no link
    }
    // One erase at the end avoids shifting the remaining text for each link; what was not read
    // stays in text.
    text.erase(0, static_cast<size_t>(p - begin));
    TOPO_EXIT("ParseISLs");
    return count;
}
