// The object listing commands: every object of every session, the objects of
// one type, the objects of a list of references, and the whole object graph
// of one session. Each handler writes its own fault blocks; a list holding
// error records (-221) is written after its fault block.
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/ApiErrorNames.h"
#include "teqlite/TeqDomReader.h"
#include "teqlite/TeqHandlers.h"
#include "teqlite/XMLBuilder.h"
#include "teqlite/XmlText.h"

using namespace xercesc;

namespace {

int32_t const ERR_INVALID_PARAMETER = -3;
int32_t const ERR_NO_FABRIC = -12;
int32_t const ERR_CHECK_OBJECTS = -221;
int32_t const ERR_INVALID_SESSION = -222;

// Every record of a list, then the list.
void releaseList(ObjTypeGeneric **list)
{
    if (list == nullptr)
        return;
    for (ObjTypeGeneric **entry = list; *entry != nullptr; ++entry)
        orvFreeObject(*entry);
    orvFreeObject(list);
}

struct ListRelease {
    void operator()(ObjTypeGeneric **list) const { releaseList(list); }
};
typedef std::unique_ptr<ObjTypeGeneric *, ListRelease> OwnedList;

bool hasRecords(ObjTypeGeneric **list)
{
    return list != nullptr && list[0] != nullptr;
}

// "<Objects>\n" the list "</Objects>\n"; when an element cannot be formed
// (-2, no memory), the fault block of that code in place of the listing.
int emitObjects(std::string &out, ObjTypeGeneric **list, bool enc, bool nest)
{
    std::size_t const mark = out.size();
    out += "<Objects>\n";
    // The listing is written in place; one that cannot be formed leaves
    // nothing of itself behind.
    int const rc = XMLBuilder::FormXML(list, out, enc, nest);
    if (rc != 0) {
        out.resize(mark);
        emitApiError(out, static_cast<uint32_t>(rc));
        return rc;
    }
    out += "</Objects>\n";
    return 0;
}

// The "SessionID" value written in decimal, as the echo shows it.
std::string signedDecimal(uint32_t id)
{
    return std::to_string(static_cast<int32_t>(id));
}

// "OID=\"text\" SessionID=\"n\"" of the echo, which stands in element
// content: the text is escaped for content, so that no "]]>" or "<" of the
// caller's reference can end up raw in the answer.
void appendEchoIdentifier(std::string &out, OID_t const &oid)
{
    out += "OID=\"";
    teq::appendElementText(out, oid.oid, strnlen(oid.oid, ORV_OID_TEXT_LEN));
    out += "\" SessionID=\"";
    out += signedDecimal(oid.sessionId);
    out += '"';
}

// The object type of the request: the first ten characters of the text read
// as a signed decimal in the manner of atoi, its low 16 bits kept.
uint16_t objectTypeOf(std::string text)
{
    if (text.size() > 10)
        text.resize(10);
    return static_cast<uint16_t>(teq::lowBitsOfNumber(text.c_str(), 10));
}

}  // namespace

int32_t TEQGetAllObjectsResponse(std::string &out, ObjTypeGeneric **list, bool enc, bool dictionary)
{
    teq::XmlTraceScope trace("TEQGetAllObjectsResponse", teq::kCommandSource);
    return emitObjects(out, list, enc, !dictionary);
}

int32_t TEQGetObjectsByTypeResponse(std::string &out, ObjTypeGeneric **list, uint16_t type, bool enc)
{
    teq::XmlTraceScope trace("TEQGetObjectsByTypeResponse", teq::kCommandSource);
    return emitObjects(out, list, enc, type == 0xFFFF);
}

int32_t TEQGetObjectsResponse(std::string &out, ObjTypeGeneric **list, bool enc)
{
    teq::XmlTraceScope trace("TEQGetObjectsResponse", teq::kCommandSource);
    return emitObjects(out, list, enc, false);
}

int32_t TEQGetAllObjects(std::string &out, bool enc, bool dictionary)
{
    teq::XmlTraceScope trace("TEQGetAllObjects", teq::kCommandSource);
    ObjTypeGeneric **raw = nullptr;
    int32_t const rc = GetAllObjects(&raw);
    OwnedList list(raw);
    if (rc == 0 && hasRecords(raw))
        return TEQGetAllObjectsResponse(out, raw, enc, dictionary);
    emitApiError(out, static_cast<uint32_t>(rc));
    if (rc == ERR_CHECK_OBJECTS && raw != nullptr)
        TEQGetAllObjectsResponse(out, raw, enc, dictionary);
    return rc;
}

int32_t TEQGetObjectsByType(DOMElement *root, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("TEQGetObjectsByType", teq::kCommandSource);
    OID_t reference;
    std::memset(&reference, 0, sizeof reference);
    if (DOMElement *element = teq::fetchNodeByName(root, "ObjectReference"))
        reference = teq::textIdentifierOf(element);
    if (teq::fetchNodeByName(root, "ObjectType") == nullptr) {
        emitApiError(out, static_cast<uint32_t>(ERR_INVALID_PARAMETER));
        return ERR_INVALID_PARAMETER;
    }
    uint16_t const type = objectTypeOf(teq::localText(teq::extractText(root, "ObjectType")));
    ObjTypeGeneric **raw = nullptr;
    // The objects of one session are asked for: without the reference that
    // names its fabric the request is refused, never answered with the
    // objects of every open session. The session records (68) are the
    // sessions themselves and need none.
    int32_t const rc = reference.oid[0] == '\0' && type != ORV_OBJTYPE_SESSION
                           ? ERR_INVALID_PARAMETER
                           : GetObjectsByType(&reference, type, &raw);
    OwnedList list(raw);
    if (rc == 0 && raw != nullptr)
        return TEQGetObjectsByTypeResponse(out, raw, type, enc);
    out += "<OriginalRequest>\nGetObjectsByType:";
    appendEchoIdentifier(out, reference);
    out += "\n</OriginalRequest>\n";
    emitApiError(out, static_cast<uint32_t>(rc));
    if (rc == ERR_CHECK_OBJECTS && raw != nullptr)
        TEQGetObjectsByTypeResponse(out, raw, type, enc);
    return rc;
}

int32_t TEQGetObjects(DOMElement *root, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("TEQGetObjects", teq::kCommandSource);
    std::vector<DOMElement *> const references = teq::elementsByName(root, "ObjectReference");
    if (references.empty()) {
        emitApiError(out, static_cast<uint32_t>(ERR_INVALID_PARAMETER));
        return ERR_INVALID_PARAMETER;
    }
    std::vector<OID_t> oids(references.size() + 1);
    std::memset(oids.data(), 0, oids.size() * sizeof(OID_t));
    for (std::size_t i = 0; i < references.size(); ++i) {
        std::string text = teq::localText(teq::extractText(references[i]));
        std::size_t const start = text.find_first_not_of(' ');
        teq::copyOIDText(oids[i], start == std::string::npos ? std::string() : text.substr(start));
        oids[i].sessionId = teq::extractSessionID(references[i]);
    }
    ObjTypeGeneric **raw = nullptr;
    int32_t const rc = GetObjects(oids.data(), &raw);
    OwnedList list(raw);
    if (rc != 0) {
        out += "<OriginalRequest>\nGetObjects";
        for (std::size_t i = 0; i < references.size(); ++i) {
            out += "<Object ";
            appendEchoIdentifier(out, oids[i]);
            out += "/>\n";
        }
        out += "\n</OriginalRequest>\n";
        emitApiError(out, static_cast<uint32_t>(rc));
        if (rc != ERR_CHECK_OBJECTS)
            return rc;
    }
    if (raw != nullptr) {
        int32_t const written = TEQGetObjectsResponse(out, raw, enc);
        if (written != 0)
            return written;
    }
    return rc;
}

int32_t TEQGetAllObjectsBySession(DOMElement *root, std::string &out, bool enc, bool dictionary)
{
    teq::XmlTraceScope trace("TEQGetAllObjectsBySession", teq::kCommandSource);
    DOMElement *element = teq::requiredElement(root, "Session", out, ERR_INVALID_SESSION);
    if (element == nullptr)
        return ERR_INVALID_SESSION;
    OID_t session = teq::identifierOf(element);
    ObjTypeGeneric **raw = nullptr;
    int32_t const rc = OrvAPI_GetAllObjectsBySession(&session, &raw);
    OwnedList list(raw);
    if (!(rc == 0 && hasRecords(raw))) {
        emitApiError(out, static_cast<uint32_t>(rc));
        if (rc == ERR_CHECK_OBJECTS && raw == nullptr)
            return ERR_NO_FABRIC;
        if (rc != ERR_CHECK_OBJECTS)
            return rc;
    }
    int32_t const written = emitObjects(out, raw, enc, !dictionary);
    return written != 0 ? written : rc;
}
