/*
 * Builds, checks and takes apart identifiers held as hexadecimal text: four digits of type, then
 * sixteen more, and four further ones for a port group. Encoders print into a local buffer before
 * touching the output, while decoders check type and format before reading digit pairs at fixed
 * offsets. Results are 0 or a negative code, and outputs are written only once the arguments have
 * passed. A call refused for its arguments leaves an entering trace without the matching exit.
 */
#include "zelt/session/OrvApiUtil.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>

#include "foundation/ObjID.h"
#include "foundation/StringUtil.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "foundation/ApiTrace.h"
#include "foundation/SanElement.h"
#include "zelt/session/Session.h"
#include "zelt/session/InitializationMgr.h"

namespace {

char const* const kSource = "orvaneacc/zelt/OrvApiUtil";

void enter(char const* method) { zelt::apiTrace(zelt::CAT_EXT_API, "Entering ", method, kSource); }
void leave(char const* method) { zelt::apiTrace(zelt::CAT_EXT_API, "Exiting ", method, kSource); }

// The bound keeps the count inside the array when the text fills it without a terminator.
size_t textLength(OID_t const& oid) { return strnlen(oid.oid, sizeof oid.oid); }

// The type in the first four characters, read up to the first character that
// is not hexadecimal; 0 when the first one is not.
unsigned int oidType(OID_t const& oid) {
    unsigned int type = 0;
    OIDUtil::scanTypeAndWWN(oid.oid, 4, &type, nullptr);
    return type;
}

// Two hexadecimal digits the caller has checked.
int hexPair(char const* p) { return StringUtil::hexDigit(p[0]) * 16 + StringUtil::hexDigit(p[1]); }

void writeText(OID_t* out, char const* text) {
    // Clearing the whole array first and leaving its last byte out of the copy means the text is
    // terminated and nothing of a longer earlier one remains.
    std::memset(out->oid, 0, sizeof out->oid);
    std::strncpy(out->oid, text, sizeof out->oid - 1);
}

}  // namespace

bool checkOIDFormat(OID_t const* oid) {
    if (oid == nullptr) return false;
    int n = 0;
    // A character that is not hexadecimal refuses the text wherever it stands before the end, even
    // behind the twenty required digits.
    for (; n < 47 && oid->oid[n] != '\0'; ++n)
        if (!std::isxdigit(static_cast<unsigned char>(oid->oid[n]))) return false;
    return n >= 20;
}

int oidTypeOf(char const* text) {
    if (text == nullptr) return -1;
    int type = 0;
    for (int i = 0; i < 4; ++i) {
        // The terminator is no hexadecimal digit either, so a text shorter than four characters
        // returns here before anything past its end is read. "0014" gives 1 * 16 + 4 = 20.
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return -1;
        type = type * 16 + StringUtil::hexDigit(text[i]);
    }
    return type;
}

std::string objTypeToString(int type) {
    switch (type) {
    case 10: return "Zone";
    case 11: return "ZoneSet";
    case 15: return "Platform";
    case 20: return "ZoneAlias";
    case 22: return "ZoneMember";
    case 35: return "SwitchGroup";
    case 49: return "DefinedPolicy";
    case 0xf000: return "DomainPortRef";
    case 0xfff7: return "UntypedWWN";
    case 0xfff9: return "UnknownWWN";
    default: return "Invalid Type";
    }
}

int GetCnxHdl(sdd* object, void** handle) {
    if (object == nullptr || handle == nullptr) return -3;
    SanElement* element = object->getVerObj();
    if (element == nullptr) return -3;
    Session* session = element->GetSession();
    if (session == nullptr) return -222;
    *handle = session->GetConxHandle();
    return 0;
}

void OIDListCleanUp(std::list<OID_t*>& list) {
    // The list must own its identifiers and name each one once, since a repeated pointer would be
    // deleted twice.
    for (OID_t* p : list) delete p;
    list.clear();
}

extern "C" {

int WWNtoOID(unsigned char* pWWN, unsigned short usType, OID_t* pOID) {
    enter("WWNtoOID");
    if (pWWN == nullptr || usType == 0 || pOID == nullptr) return -3;
    WWNUtil::WWNtoOID(WWNAddress(pWWN), pOID, usType);
    leave("WWNtoOID");
    return 0;
}

int OrvAPI_WWNtoOIDInSession(unsigned long ulSessionID, unsigned char* pWWN, unsigned short usType, OID_t* pOID) {
    enter("OrvApi_WWNtoOIDInSession");
    int rc = WWNtoOID(pWWN, usType, pOID);
    if (rc != 0) return rc;
    // The session is kept in 32 bits; higher bits of a wider unsigned long are dropped.
    pOID->sessionId = static_cast<uint32_t>(ulSessionID);
    leave("OrvApi_WWNtoOIDInSession");
    return 0;
}

int WWNtoStr(unsigned char* pWWN, char** ppcText) {
    enter("WWNtoStr");
    if (pWWN == nullptr || ppcText == nullptr) return -3;
    char text[32];
    unsigned char const* w = pWWN;
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5],
                  w[6], w[7]);
    // Eight digit pairs and seven colons make 23 characters, 24 with the terminator, which the
    // copy below includes. The block passes to the caller.
    char* block = static_cast<char*>(orvLibMemAlloc(24));
    if (block == nullptr) return -2;
    std::memcpy(block, text, 24);
    *ppcText = block;
    leave("WWNtoStr");
    return 0;
}

int EncodeSwitchPortGroupOID(OID_t switchOID, int iFirstPort, int iLastPort, OID_t* pGroupOID) {
    // Tested before the trace and the arguments, so -98 takes precedence over -3 and such a call
    // leaves no trace entry.
    if (!InitializationMgr::isInitialized()) return -98;
    enter("EncodeSwitchPortGroupOID");
    // Each port is held in two hexadecimal digits: larger ports are refused.
    if (oidType(switchOID) != 2 || iFirstPort < 0 || iFirstPort > iLastPort || iLastPort > 255 ||
        pGroupOID == nullptr || textLength(switchOID) < 20)
        return -3;
    char text[32];
    // Replaces the switch's type with fffa and keeps its sixteen digits, which the length check
    // has guaranteed. Ports 4 and 31 append "041f", putting them at offsets 20 and 22 and making
    // 24 characters in all.
    std::snprintf(text, sizeof text, "fffa%.16s%02x%02x", switchOID.oid + 4, iFirstPort, iLastPort);
    writeText(pGroupOID, text);
    pGroupOID->sessionId = switchOID.sessionId;
    leave("EncodeSwitchPortGroupOID");
    return 0;
}

int DecodeSwitchPortGroupOID(OID_t groupOID, OID_t* pSwitchOID, int* piFirstPort, int* piLastPort) {
    if (!InitializationMgr::isInitialized()) return -98;
    enter("DecodeSwitchPortGroupOID");
    // The exact length and the format check together ensure that the four port digits exist and
    // are hexadecimal, as hexPair requires.
    if (pSwitchOID == nullptr || piFirstPort == nullptr || piLastPort == nullptr || oidType(groupOID) != 0xfffa ||
        textLength(groupOID) != 24 || !checkOIDFormat(&groupOID))
        return -3;
    *piFirstPort = hexPair(groupOID.oid + 20);
    *piLastPort = hexPair(groupOID.oid + 22);
    char text[32];
    // Reverses the encoding: the sixteen digits get back type 2, the only one
    // EncodeSwitchPortGroupOID accepts.
    std::snprintf(text, sizeof text, "0002%.16s", groupOID.oid + 4);
    writeText(pSwitchOID, text);
    pSwitchOID->sessionId = groupOID.sessionId;
    leave("DecodeSwitchPortGroupOID");
    return 0;
}

int EncodeDomainPortRef(int iDomain, int iPort, OID_t* pRefOID) {
    if (!InitializationMgr::isInitialized()) return -98;
    enter("EncodeDomainPortRef");
    if (pRefOID == nullptr || iDomain < 0 || iDomain > 239 || iPort < 0 || iPort > 255) return -3;
    char text[32];
    // Domain 10 and port 255 give "f0000aff000000000000". The zeros fill the text up to twenty
    // characters, the fewest checkOIDFormat lets through.
    std::snprintf(text, sizeof text, "f000%02x%02x000000000000", iDomain, iPort);
    // Clears the session along with the text, so the reference belongs to no session, and supplies
    // the terminator that the twenty-byte copy leaves out.
    std::memset(pRefOID, 0, sizeof *pRefOID);
    std::memcpy(pRefOID->oid, text, 20);
    leave("EncodeDomainPortRef");
    return 0;
}

int DecodeDomainPortRef(OID_t refOID, int* piDomain, int* piPort) {
    if (!InitializationMgr::isInitialized()) return -98;
    enter("DecodeDomainPortRef");
    // Passing the format check means at least twenty digits, so offsets 4 to 7 can be read. Digits
    // after those are not compared with the zeros the encoder writes.
    if (piDomain == nullptr || piPort == nullptr || oidType(refOID) != 0xf000 || !checkOIDFormat(&refOID)) return -3;
    *piDomain = hexPair(refOID.oid + 4);
    *piPort = hexPair(refOID.oid + 6);
    leave("DecodeDomainPortRef");
    return 0;
}

}  // extern "C"
