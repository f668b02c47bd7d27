// The XML commands that convert identifiers and read routing choices:
// WWN and identifier both ways, the route between two ports, the legal exits
// towards another switch, and the encoders and decoders of domain-port
// references, switch port groups and threshold-monitoring identifiers.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/ApiErrorNames.h"
#include "foundation/AttributeUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/WWNBytes.h"
#include "teqlite/KtNaming.h"
#include "teqlite/TeqAnswerParts.h"
#include "teqlite/TeqDomReader.h"
#include "teqlite/TeqHandlers.h"
#include "teqlite/XmlText.h"

using namespace xercesc;

namespace {

char const *const kMiscSource = "orvaneacc/teqlite/teqdfwmisc";
int32_t const ERR_INVALID_PARAMETER = -3;

void emitFault(std::string &out, int32_t rc)
{
    emitApiError(out, static_cast<uint32_t>(rc));
}

// An identifier built from a text (at most its first 47 characters) and a
// session id.
OID_t identifier(std::string const &text, uint32_t session)
{
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    teq::copyOIDText(oid, text);
    oid.sessionId = session;
    return oid;
}

// A number of the request: a whole decimal number that fits an int, or
// false (the exports judge its range, as they do for C callers).
bool decimal(std::string const &text, int &value)
{
    return teq::numberOf(text, INT32_MIN, INT32_MAX, value);
}

// "<Object OID="text" SessionID="0x.." />\n".
void appendObject(std::string &out, OID_t const &oid)
{
    out += "<Object";
    teq::appendAttribute(out, "OID", teq::oidText(oid).c_str());
    out += " SessionID=\"";
    out += teq::hexText(oid.sessionId);
    out += "\" />\n";
}

void appendSwitchElement(std::string &out, OID_t const &switchOID)
{
    teq::appendIdentifierElement(out, "SwitchOID", switchOID);
    out += '\n';
}

void appendNumberElement(std::string &out, char const *name, int value)
{
    char text[96];
    std::snprintf(text, sizeof text, "<%s>%d</%s>\n", name, value, name);
    out += text;
}

// "<KTClass>name</KTClass>\n" (and the same for the area), a code without a
// name as "INVALID CLASS NAME".
void appendClassElement(std::string &out, KTClass_t code)
{
    std::string name;
    if (KTClassNaming(code, name) != 0)
        name = "INVALID CLASS NAME";
    out += "<KTClass>" + name + "</KTClass>\n";
}

void appendAreaElement(std::string &out, KTArea_t code)
{
    std::string name;
    if (KTAreaNaming(code, name) != 0)
        name = "INVALID CLASS NAME";
    out += "<KTArea>" + name + "</KTArea>\n";
}

// The identifier a decoder reads: the ObjectReference element's text (at most
// 47 characters) and session id; false when the text is empty.
bool decoderInput(DOMElement *root, OID_t &oid)
{
    DOMElement *element = teq::fetchNodeByName(root, "ObjectReference");
    std::string const text = teq::localText(teq::extractText(element));
    if (text.empty())
        return false;
    oid = identifier(text, teq::extractSessionID(element));
    return true;
}

// The switch of a threshold-monitoring encoder: the SwitchOID element's first
// 20 characters (type and WWN) and session id; false for a shorter text.
bool switchInput(DOMElement *root, OID_t &oid)
{
    DOMElement *element = teq::fetchNodeByName(root, "SwitchOID");
    std::string const text = teq::localText(teq::extractText(element));
    if (text.size() < 20)
        return false;
    oid = identifier(text.substr(0, 20), teq::extractSessionID(element));
    return true;
}

// A value text of the request (the first element of the name with a text,
// unchanged).
std::string valueText(DOMElement *root, char const *name)
{
    return teq::localText(teq::extractText(root, name));
}

}  // namespace

// ---------------------------------------------------------------- WWNs and routes

int32_t TEQWWNtoOID(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQWWNtoOID", teq::kCommandSource);
    int32_t rc = ERR_INVALID_PARAMETER;
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    if (DOMElement *args = teq::fetchNodeByName(root, "WWNtoOIDArgs")) {
        std::string const wwn = teq::fetchAttrValue(args, "wwn");
        if (wwn.size() > 22) {
            __wwn bytes;
            unPrettyWWN(wwn.c_str(), &bytes);
            std::string const typeText = teq::fetchAttrValue(args, "type");
            char const *digits = typeText.c_str();
            if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
                digits += 2;
            uint16_t const type = static_cast<uint16_t>(teq::lowBitsOfNumber(digits, 16) & 0xffffu);
            rc = WWNtoOID(bytes.bytes, type, &oid);
        }
    }
    if (rc == 0) {
        teq::appendIdentifierElement(out, "ObjectReference", oid);
        out += '\n';
    } else {
        emitFault(out, rc);
    }
    return rc;
}

int32_t TEQOIDtoWWN(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQOIDtoWWN", teq::kCommandSource);
    DOMElement *args = teq::fetchNodeByName(root, "OIDtoWWNArgs");
    if (args == nullptr)
        return ERR_INVALID_PARAMETER;
    std::string const text = teq::fetchAttrValue(args, "OID");
    if (text.size() <= 19) {
        // The request's text comes back escaped, so the answer stays well-formed.
        out += "<Fault>\n<ErrorMsg>Input string is too short:";
        teq::appendElementText(out, text);
        out += "</ErrorMsg>\n</Fault>\n";
        return 0;
    }
    // Four hexadecimal digits of the type, then two for each WWN byte; the
    // first character that does not fit ends the reading.
    uint32_t type = 0;
    unsigned char bytes[8] = {0};
    std::size_t pos = 0;
    bool reading = true;
    for (; reading && pos < 4; ++pos) {
        int const d = StringUtil::hexDigit(text[pos]);
        if (d < 0)
            reading = false;
        else
            type = type * 16 + static_cast<uint32_t>(d);
    }
    for (int i = 0; reading && i < 8; ++i) {
        int const high = StringUtil::hexDigit(text[4 + 2 * i]);
        int const low = StringUtil::hexDigit(text[5 + 2 * i]);
        if (high < 0 || low < 0)
            break;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    if (type == 0)
        return ERR_INVALID_PARAMETER;
    char *wwn = nullptr;
    WWNtoStr(bytes, &wwn);
    teq::LibraryBlock<char> held(wwn);
    char typeText[16];
    std::snprintf(typeText, sizeof typeText, "%x", type);
    out += "<ObjectReference>\n<WWN>";
    if (wwn != nullptr)
        teq::appendElementText(out, wwn, std::strlen(wwn));
    out += "</WWN>\n<ObjType>";
    out += typeText;
    out += "</ObjType>\n</ObjectReference>\n";
    return 0;
}

int32_t TEQPortPairToRouteOID(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQPortPairToRouteOID", teq::kCommandSource);
    // A request without its port pair is refused like any other missing
    // argument, so that the caller learns of it.
    DOMElement *pair = teq::requiredElement(root, "PortPairReference", out, ERR_INVALID_PARAMETER);
    if (pair == nullptr)
        return ERR_INVALID_PARAMETER;
    uint32_t const session = teq::extractSessionID(pair);
    OID_t source = identifier(teq::fetchAttrValue(pair, "source"), session);
    OID_t dest = identifier(teq::fetchAttrValue(pair, "dest"), session);
    OID_t route;
    std::memset(&route, 0, sizeof route);
    int32_t const rc = PortPairToRouteOID(&source, &dest, &route);
    if (rc == 0)
        teq::appendIdentifierElement(out, "ObjectReference", route);
    else
        emitFault(out, rc);
    return rc;
}

int32_t TEQGetLegalRouteTableEntries(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQGetLegalRouteTableEntries", teq::kCommandSource);
    OID_t ends[2];
    char const *const names[2] = {"Switch", "DestSwitch"};
    for (int i = 0; i < 2; ++i) {
        DOMElement *element = teq::fetchNodeByName(root, names[i]);
        std::string const text = teq::localText(teq::extractText(element));
        if (text.empty()) {
            emitFault(out, ERR_INVALID_PARAMETER);
            return ERR_INVALID_PARAMETER;
        }
        ends[i] = identifier(text, teq::extractSessionID(element));
    }
    if (std::strncmp(ends[0].oid, ends[1].oid, sizeof ends[0].oid - 1) == 0) {
        emitFault(out, ERR_INVALID_PARAMETER);  // a route needs two switches
        return ERR_INVALID_PARAMETER;
    }
    RouteTableEntries_t entries;
    std::memset(&entries, 0, sizeof entries);
    int32_t const rc = GetLegalRouteTableEntries(&ends[0], &ends[1], &entries);
    teq::LibraryBlock<void> held(entries.entries);
    if (rc != 0) {
        emitFault(out, rc);
        return rc;
    }
    if (entries.count <= 0 || entries.entries == nullptr) {
        out += "<Fault>No entry found</Fault>\n";
        return 0;
    }
    // Every entry the library found is listed, however many.
    for (int32_t i = 0; i < entries.count; ++i) {
        char *wwn = nullptr;
        WWNtoStr(entries.entries[i], &wwn);
        teq::LibraryBlock<char> text(wwn);
        out += "<ObjectReference>";
        if (wwn != nullptr)
            teq::appendElementText(out, wwn, std::strlen(wwn));
        out += "</ObjectReference>\n";
    }
    return 0;
}

// ---------------------------------------------------------------- encoders and decoders

int32_t TEQEncodeDomainPortRef(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQEncodeDomainPortRef", kMiscSource);
    std::string const domain = valueText(root, "Domain");
    std::string const port = valueText(root, "Port");
    int domainNumber = 0, portNumber = 0;
    if (!decimal(domain, domainNumber) || !decimal(port, portNumber))
        return ERR_INVALID_PARAMETER;
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    int32_t const rc = EncodeDomainPortRef(domainNumber, portNumber, &oid);
    if (rc == 0)
        appendObject(out, oid);
    return rc;
}

int32_t TEQDecodeDomainPortRef(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQDecodeDomainPortRef", kMiscSource);
    OID_t oid;
    if (!decoderInput(root, oid))
        return ERR_INVALID_PARAMETER;
    int domain = 0, port = 0;
    int32_t const rc = DecodeDomainPortRef(oid, &domain, &port);
    if (rc == 0) {
        appendNumberElement(out, "Domain", domain);
        appendNumberElement(out, "Port", port);
    }
    return rc;
}

int32_t TEQEncodeSwitchPortGroupOID(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQEncodeSwitchPortGroupOID", kMiscSource);
    DOMElement *reference = teq::fetchNodeByName(root, "ObjectReference");
    std::string text = teq::localText(teq::extractText(reference));
    if (text.size() > 20)
        text.resize(20);
    OID_t switchOID = identifier(text, teq::extractSessionID(reference));
    DOMElement *group = teq::fetchNodeByName(root, "PortGroup");
    if (group == nullptr)
        return ERR_INVALID_PARAMETER;
    std::string const start = teq::fetchAttrValue(group, "startPort");
    std::string const end = teq::fetchAttrValue(group, "endPort");
    int first = 0, last = 0;
    if (!decimal(start, first) || !decimal(end, last))
        return ERR_INVALID_PARAMETER;
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    int32_t const rc = EncodeSwitchPortGroupOID(switchOID, first, last, &oid);
    if (rc == 0)
        appendObject(out, oid);
    return rc;
}

int32_t TEQDecodeSwitchPortGroupOID(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQDecodeSwitchPortGroupOID", kMiscSource);
    OID_t oid;
    if (!decoderInput(root, oid))
        return ERR_INVALID_PARAMETER;
    OID_t switchOID;
    std::memset(&switchOID, 0, sizeof switchOID);
    int start = 0, end = 0;
    int32_t const rc = DecodeSwitchPortGroupOID(oid, &switchOID, &start, &end);
    if (rc == 0) {
        appendSwitchElement(out, switchOID);
        appendNumberElement(out, "StartPort", start);
        appendNumberElement(out, "EndPort", end);
    }
    return rc;
}

namespace {

// The three threshold-monitoring encoders: the switch, the class, for the
// longer forms the area and for an entry its index; every one required.
int32_t encodeKT(DOMElement *root, std::string &out, int parts)
{
    OID_t switchOID;
    if (!switchInput(root, switchOID))
        return ERR_INVALID_PARAMETER;
    std::string const klass = valueText(root, "KTClass");
    std::string const area = parts >= 2 ? valueText(root, "KTArea") : std::string("-");
    std::string const index = parts >= 3 ? valueText(root, "Index") : std::string("-");
    int entry = 0;
    if (klass.empty() || area.empty() || index.empty() || (parts >= 3 && !decimal(index, entry)))
        return ERR_INVALID_PARAMETER;
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    KTClass_t const classCode = CharToClass(klass.c_str());
    int32_t rc;
    if (parts == 1)
        rc = EncodeKTClassOID(&switchOID, classCode, &oid);
    else if (parts == 2)
        rc = EncodeKTClassAreaOID(&switchOID, classCode, CharToArea(area.c_str()), &oid);
    else
        rc = EncodeKTThresholdEntryOID(&switchOID, classCode, CharToArea(area.c_str()), entry, &oid);
    if (rc == 0)
        appendObject(out, oid);
    return rc;
}

}  // namespace

int32_t TEQEncodeKTClassOID(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQEncodeKTClassOID", kMiscSource);
    int32_t const rc = encodeKT(root, out, 1);
    emitFault(out, rc);  // this command writes its own fault block
    return rc;
}

int32_t TEQEncodeKTClassAreaOID(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQEncodeKTClassAreaOID", kMiscSource);
    return encodeKT(root, out, 2);
}

int32_t TEQEncodeKTThresholdEntryOID(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQEncodeKTThresholdEntryOID", kMiscSource);
    return encodeKT(root, out, 3);
}

namespace {

// The three threshold-monitoring decoders: the switch and the class, for the
// longer forms the area and for an entry its index.
int32_t decodeKT(DOMElement *root, std::string &out, int parts)
{
    OID_t oid;
    if (!decoderInput(root, oid))
        return ERR_INVALID_PARAMETER;
    OID_t switchOID;
    std::memset(&switchOID, 0, sizeof switchOID);
    KTClass_t klass = -1;
    KTArea_t area = -1;
    int index = 0;
    int32_t rc;
    if (parts == 1)
        rc = DecodeKTClassOID(&oid, &switchOID, &klass);
    else if (parts == 2)
        rc = DecodeKTClassAreaOID(&oid, &switchOID, &klass, &area);
    else
        rc = DecodeKTThresholdEntryOID(&oid, &switchOID, &klass, &area, &index);
    if (rc != 0)
        return rc;
    appendSwitchElement(out, switchOID);
    appendClassElement(out, klass);
    if (parts >= 2)
        appendAreaElement(out, area);
    if (parts >= 3)
        appendNumberElement(out, "Index", index);
    return 0;
}

}  // namespace

int32_t TEQDecodeKTClassOID(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQDecodeKTClassOID", kMiscSource);
    int32_t const rc = decodeKT(root, out, 1);
    emitFault(out, rc);  // this command writes its own fault block
    return rc;
}

int32_t TEQDecodeKTClassAreaOID(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQDecodeKTClassAreaOID", kMiscSource);
    return decodeKT(root, out, 2);
}

int32_t TEQDecodeKTThresholdEntryOID(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQDecodeKTThresholdEntryOID", kMiscSource);
    return decodeKT(root, out, 3);
}
