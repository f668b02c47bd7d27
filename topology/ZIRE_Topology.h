// The topology reader: every switch and every inter-switch link of a fabric
// as its proxy switch sees them, handed out as plain records in lists the
// caller supplies and owns. Two flavours: over the switch RPC program (the
// stability query, the interconnect element list and the route information)
// and from the proxy switch's web pages "FabricInfo.html" and
// "FabricInfo2.html". The reader owns neither connection it is given.
//
// Result codes: 0 done; -2101 no connection of the needed flavour (or a null
// one given to a setter); -2009 the list is null or not empty; -2103 the list
// or route call failed at the RPC level; -2105 / -2104 / -2102 the switch
// answered -10361 / -10360 / any other status; -2102 also for link text that
// does not read as links (no link of that answer is kept); -2007 no memory;
// -209 the fabric was not reported stable within three stability queries;
// -36 the switch does not offer the stability query; -10200 the stability
// query failed at the RPC level. The web-page readers also give the page
// reader's own code.
#ifndef TOPOLOGY_ZIRE_TOPOLOGY_H
#define TOPOLOGY_ZIRE_TOPOLOGY_H

#include <chrono>
#include <cstddef>
#include <list>
#include <string>

class Fabric_Connection_Ifc;
class HTTPConnection;

class ZIRE_Switch {
public:
    ZIRE_Switch();
    virtual ~ZIRE_Switch();

    unsigned char wwn[8];
    char switchName[128];
    char etherIP[16];
    char etherMask[16];
    char fcIP[16];
    char fcMask[16];
    char gatewayIP[16];
    int switchType;  // -1 until read
    int domainId;    // -1 until read
    int fcsRole;     // 0 none, 1 primary, 2 secondary
    char entryCode[5];
};

class ZIRE_ISL {
public:
    ZIRE_ISL();
    virtual ~ZIRE_ISL();

    int srcDomain;
    int srcPort;
    int dstDomain;
    int dstPort;
    int linkAttr1;
    int linkAttr2;
    int linkAttr3;
};

// A WWN value read from the text form "xx:xx:xx:xx:xx:xx:xx:xx" (any one
// separator character after each of the first seven pairs; a character that
// is not a hexadecimal digit counts as 0; what a shorter text lacks counts as
// 0, and nothing beyond its end is read).
class WorldName {
public:
    WorldName();
    // parse: read text as WWN text; otherwise copy the first 8 bytes it
    // points to. Null leaves the value zero.
    WorldName(char* text, bool parse);
    virtual ~WorldName();

    void getWWN(char* out) const;
    static void unWWN(char* text, unsigned char* wwn);
    static int unHex(char* digits, int count);
    static int unNibble(char c);

    unsigned char value[8];
};

class ZIRE_Topology {
public:
    static const int ERR_NO_CONNECTION = -2101;
    static const int ERR_BAD_LIST = -2009;
    static const int ERR_RPC_FAILED = -2103;
    static const int ERR_STATUS_10361 = -2105;
    static const int ERR_STATUS_10360 = -2104;
    static const int ERR_SWITCH_STATUS = -2102;
    static const int ERR_NO_MEMORY = -2007;
    static const int ERR_FABRIC_UNSTABLE = -209;
    static const int ERR_NOT_SUPPORTED = -36;
    static const int ERR_STABILITY_RPC = -10200;

    // The most links a fabric can hold: every port of each of its domains
    // (239 domains of at most 256 ports).
    static constexpr std::size_t MAX_DOMAINS = 239;
    static constexpr std::size_t MAX_PORTS = 256;
    static constexpr std::size_t MAX_LINKS = MAX_DOMAINS * MAX_PORTS;

    static char const* const SWITCH_PAGE;  // "FabricInfo.html"
    static char const* const DOMAIN_PAGE;  // "FabricInfo2.html"

    ZIRE_Topology();
    virtual ~ZIRE_Topology();

    int SetRPCConnection(Fabric_Connection_Ifc* connection);
    int SetHTTPConnection(HTTPConnection* connection);
    int ClearHTTPConnection();

    int GetAllSwitchesRPC(std::list<ZIRE_Switch*>* switches);
    int GetAllISLsRPC(std::list<ZIRE_ISL*>* isls);
    int GetALLSwitchesHTTP(std::list<ZIRE_Switch*>* switches);
    int GetAllISLsHTTP(std::list<ZIRE_ISL*>* isls);

    // One line of the switch page against the open record (null: none open):
    // 1 begin marker, -1 end marker, 0 otherwise.
    int ParseFabricInfo(std::string& line, ZIRE_Switch* open);
    // One line of the domain page with the current domain: -1 begin marker,
    // -2 end marker, the domain of a DomainID line, -3 for DomainReachable 0,
    // 0 otherwise.
    int ParseFabricInfo2(std::string& line, int domain, std::list<ZIRE_ISL*>* isls);
    // One link list ("dst,srcPort,dstPort,a1,a2,a3;..."): appends one record
    // per link and gives their number; consumes the text it reads. The list
    // given never grows beyond MAX_LINKS: links beyond are not read.
    int ParseISLs(std::string& text, int domain, std::list<ZIRE_ISL*>* isls);

    // Translation of a non-zero switch status.
    int toZireError(long status);

    // Wait between two stability queries that found the fabric unstable, in
    // milliseconds (default 1000).
    static unsigned int stabilityWaitMs();
    static void setStabilityWaitMs(unsigned int ms);

    HTTPConnection* webConnection;
    Fabric_Connection_Ifc* rpcConnection;

private:
    // The end of the link page read in progress (GetAllISLsHTTP): its parsing
    // stops there, as the page read itself does.
    bool deadlinePassed() const;
    bool m_hasDeadline = false;
    std::chrono::steady_clock::time_point m_deadline;
};

#endif
