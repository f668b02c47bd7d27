// Member reference objects: a domain-and-port reference (0xF000) and the WWN
// references (0xFFF7 untyped, 0xFFF8, 0xFFF9 unknown). They are never stored
// in a session and make no switch call: creating one composes its identifier
// from the caller's values, and reading one composes its record from the
// identifier text alone.
#include "zelt/zoning/ZoningUtil.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/WWNUtil.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningTrace.h"

namespace {

char const* const kDomainPortOp = "Creating DomainPortRef";
char const* const kWwnOp = "Creating Object WWN";

// The identifier text up to its NUL, at most the 47 characters the field holds.
std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid - 1)); }

void copyText(OID_t& to, std::string const& text, uint32_t sessionId) {
    std::memset(&to, 0, sizeof to);
    std::memcpy(to.oid, text.data(), std::min(text.size(), sizeof to.oid - 1));
    to.sessionId = sessionId;
}

}  // namespace

int ZoningUtil::CreateFullZoneDBObject_DomainPortRef(ObjTypeGeneric* request, OID_t* newOid) {
    if (request == nullptr || newOid == nullptr) return ORV_ERR_INVALID_PARAMETER;
    auto const* ref = reinterpret_cast<ObjTypeDomainPortRefObject const*>(request);
    zoningTrace(true, kDomainPortOp, [&] {
        return "InputObject: DomainId=" + std::to_string(ref->DomainId) + " PortId=" + std::to_string(ref->PortId);
    }, __LINE__);
    if (ref->DomainId < 0 || ref->DomainId > 239 || ref->PortId < 0 || ref->PortId > 255) return ORV_ERR_INVALID_PARAMETER;
    char text[32];
    std::snprintf(text, sizeof text, "%04x%02x%02x%02x%02x%02x%02x%02x%02x", 0xF000u, static_cast<unsigned>(ref->DomainId),
                  static_cast<unsigned>(ref->PortId), 0u, 0u, 0u, 0u, 0u, 0u);
    // Only the text and its terminator are written: the rest of the field and
    // the session id stay as the caller had them.
    std::memcpy(newOid->oid, text, 21);
    zoningTrace(false, kDomainPortOp, [&] { return std::string("CreatedDomainPortRefOid=") + text; }, __LINE__);
    return 0;
}

int ZoningUtil::CreateFullZoneDBObject_WWN(ObjTypeGeneric* request, OID_t* newOid) {
    if (request == nullptr || newOid == nullptr) return ORV_ERR_INVALID_PARAMETER;
    auto* ref = reinterpret_cast<ObjTypeWWNObject*>(request);
    zoningTrace(true, kWwnOp, "", __LINE__);
    // Any WWN is accepted, the all-zero one included; the request's type
    // becomes the identifier's.
    char text[32];
    unsigned char const* w = ref->WWN;
    std::snprintf(text, sizeof text, "%04x%02x%02x%02x%02x%02x%02x%02x%02x", static_cast<unsigned>(ref->objType), w[0], w[1],
                  w[2], w[3], w[4], w[5], w[6], w[7]);
    std::memset(newOid, 0, sizeof *newOid);
    std::memcpy(newOid->oid, text, 20);
    zoningTrace(false, kWwnOp, [&] { return std::string("CreatedObjectWWNOid=") + text; }, __LINE__);
    return 0;
}

int ZoningUtil::BuildSuperficialObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ORV_ERR_INVALID_PARAMETER;
    std::string const text = textOf(oid);
    zoningTrace(true, "BuildSuperficialObject", [&] { return "TargetOid=" + text; }, __LINE__);
    int const read = oidTypeOf(text.c_str());
    unsigned short const type = read < 0 ? 0 : static_cast<unsigned short>(read);
    // The record carries the id of the session this helper works for (the
    // caller holds that session while it is read), never the id inside the
    // identifier.
    uint32_t const sessionId = session_ != nullptr ? static_cast<uint32_t>(session_->GetSessionID()) : 0;
    ObjTypeGeneric* record = nullptr;
    if (type == 0xF000) {
        int domain = 0;
        int port = 0;
        OID_t decoded;
        copyText(decoded, text, oid.sessionId);
        int const rc = DecodeDomainPortRef(decoded, &domain, &port);
        if (rc != 0) return rc;
        auto* ref = static_cast<ObjTypeDomainPortRefObject*>(orvLibMemAlloc(sizeof(ObjTypeDomainPortRefObject)));
        if (ref == nullptr) return ORV_ERR_NO_MEMORY;
        ref->objType = type;
        copyText(ref->oid, text, sessionId);
        ref->DomainId = domain;
        ref->PortId = port;
        record = reinterpret_cast<ObjTypeGeneric*>(ref);
    } else if (type == 0xFFF7 || type == 0xFFF8 || type == 0xFFF9) {
        auto* ref = static_cast<ObjTypeWWNObject*>(orvLibMemAlloc(sizeof(ObjTypeWWNObject)));
        if (ref == nullptr) return ORV_ERR_NO_MEMORY;
        ref->objType = type;
        copyText(ref->oid, text, sessionId);
        // Digit pairs that do not parse leave their bytes 0.
        __wwn wwn;
        std::memset(&wwn, 0, sizeof wwn);
        OID_t source;
        copyText(source, text, 0);
        WWNUtil::OIDtoWWN(source, &wwn);
        std::memcpy(ref->WWN, &wwn, sizeof ref->WWN);
        record = reinterpret_cast<ObjTypeGeneric*>(ref);
    } else {
        return ORV_ERR_INVALID_PARAMETER;
    }
    *out = record;
    zoningTrace(false, "BuildObject(BuildSuperficialObject)", "", __LINE__);
    return 0;
}
