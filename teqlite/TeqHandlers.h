// The command handlers of the XML command interface built so far. Each reads
// its arguments from the request (below its root element), calls the exported
// function of its command, writes its payload into the answer and returns the
// export's API error code.
#ifndef TEQLITE_TEQHANDLERS_H
#define TEQLITE_TEQHANDLERS_H

#include <cstdint>
#include <memory>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include <orvane/orvapi.h>

namespace teq {

// A record, list or text the library handed out, released with orvFreeObject.
struct LibraryRelease {
    void operator()(void *block) const { orvFreeObject(block); }
};
template <class T>
using LibraryBlock = std::unique_ptr<T, LibraryRelease>;

}  // namespace teq

// Library start and fabric identities.
// InitializeOrvane with the value of every IPAddress element (empty ones
// skipped), or with no list when there is none. Writes nothing: the
// dispatcher writes the fault of a non-zero result.
int32_t TEQInitializeOrvane(xercesc::DOMElement *root);
// One "\n<FabricReference OID=... IPAddress=... />\n" per fabric, or the fault.
int32_t TEQGetFabricIdentities(std::string &out);

// Proxy switches, discovery and the library's life cycle. Each writes its own
// fault blocks.
int32_t TEQInitializeOrvaneAPI(xercesc::DOMElement *root, std::string &out);
int32_t TEQShutdownOrvaneAPI(xercesc::DOMElement *root, std::string &out);
// One call per OrvAPI_ProxyEntry element; a failing entry gets its fault
// piece and does not stop the others; the last failure's code.
int32_t TEQAppendProxyEntry(xercesc::DOMElement *root, std::string &out);
int32_t TEQRemoveProxyEntry(xercesc::DOMElement *root, std::string &out);
int32_t TEQListProxyEntries(xercesc::DOMElement *root, std::string &out);
int32_t TEQDiscoverFabrics(xercesc::DOMElement *root, std::string &out);

// Sessions. Each writes its own fault blocks; a password is never written.
// EstablishFabricSession answers "<Fabric OID=.. SessionID=.. />".
int32_t TEQEstablishFabricSession(xercesc::DOMElement *root, std::string &out);
int32_t TEQCloseFabricSession(xercesc::DOMElement *root, std::string &out);
int32_t TEQCloseFabricSessions(std::string &out);
// The session line (after the fault of 500 when the fabric has no
// inter-switch link).
int32_t TEQEstablishSession(xercesc::DOMElement *root, std::string &out);
int32_t TEQEstablishFabricSessionEx(xercesc::DOMElement *root, std::string &out);
int32_t TEQCloseSession(xercesc::DOMElement *root, std::string &out);
int32_t TEQCloseSessions(std::string &out);

// Object listings: "<Objects>" the records "</Objects>", nested (children in
// their parents) or flat; a list holding error records (-221) follows its
// fault block; the failures of GetObjectsByType and GetObjects echo the
// request first.
int32_t TEQGetAllObjects(std::string &out, bool enc, bool dictionary);
int32_t TEQGetObjectsByType(xercesc::DOMElement *root, std::string &out, bool enc);
int32_t TEQGetObjects(xercesc::DOMElement *root, std::string &out, bool enc);
int32_t TEQGetAllObjectsBySession(xercesc::DOMElement *root, std::string &out, bool enc, bool dictionary);
int32_t TEQGetAllObjectsResponse(std::string &out, ObjTypeGeneric **list, bool enc, bool dictionary);
int32_t TEQGetObjectsByTypeResponse(std::string &out, ObjTypeGeneric **list, uint16_t type, bool enc);
int32_t TEQGetObjectsResponse(std::string &out, ObjTypeGeneric **list, bool enc);

// Signatures, synchronisation and tracing.
int32_t TEQGetFabricSignature(xercesc::DOMElement *root, std::string &out);
int32_t TEQSyncSession(xercesc::DOMElement *root, std::string &out);
int32_t TEQCompareFabricSignatures(xercesc::DOMElement *root, std::string &out);
int32_t TEQStartTracing(xercesc::DOMElement *root, std::string &out);
int32_t TEQStopTracing(xercesc::DOMElement *root, std::string &out);
int32_t TEQTrace(xercesc::DOMElement *root, std::string &out);

// Identifiers and routes. WWNtoOID, PortPairToRouteOID and
// GetLegalRouteTableEntries write their own fault blocks; OIDtoWWN answers a
// text too short to read with a Fault element holding its ErrorMsg.
int32_t TEQWWNtoOID(xercesc::DOMElement *root, std::string &out);
int32_t TEQOIDtoWWN(xercesc::DOMElement *root, std::string &out);
int32_t TEQPortPairToRouteOID(xercesc::DOMElement *root, std::string &out);
int32_t TEQGetLegalRouteTableEntries(xercesc::DOMElement *root, std::string &out);

// Identifier encoders ("<Object OID=.. SessionID=.. />") and decoders (the
// parts as elements). EncodeKTClassOID and DecodeKTClassOID write their own
// fault blocks.
int32_t TEQEncodeDomainPortRef(xercesc::DOMElement *root, std::string &out);
int32_t TEQDecodeDomainPortRef(xercesc::DOMElement *root, std::string &out);
int32_t TEQEncodeSwitchPortGroupOID(xercesc::DOMElement *root, std::string &out);
int32_t TEQDecodeSwitchPortGroupOID(xercesc::DOMElement *root, std::string &out);
int32_t TEQEncodeKTClassOID(xercesc::DOMElement *root, std::string &out);
int32_t TEQDecodeKTClassOID(xercesc::DOMElement *root, std::string &out);
int32_t TEQEncodeKTClassAreaOID(xercesc::DOMElement *root, std::string &out);
int32_t TEQDecodeKTClassAreaOID(xercesc::DOMElement *root, std::string &out);
int32_t TEQEncodeKTThresholdEntryOID(xercesc::DOMElement *root, std::string &out);
int32_t TEQDecodeKTThresholdEntryOID(xercesc::DOMElement *root, std::string &out);

// Events: no payload but GetEvents' "<EventList>" of Event elements.
int32_t TEQRegisterForEvents(xercesc::DOMElement *root);
int32_t TEQUnRegisterForEvents(xercesc::DOMElement *root);
int32_t TEQGetEvents(xercesc::DOMElement *root, std::string &out);

// Threshold settings (a refused setting echoed before the fault), one static
// route entry (its own fault block) and configuration key lists.
int32_t TEQModifyObject(xercesc::DOMElement *root, std::string &out);
int32_t TEQSetRouteTableEntry(xercesc::DOMElement *root, std::string &out);
int32_t TEQConfigurationPrefix(xercesc::DOMElement *root, std::string &out);
// True for an optional minus sign followed by one or more decimal digits only.
bool isDigitStr(char const *text);

// Configuration transfers (a refused download echoed before the fault) and
// firmware downloads; HBAFirmwareDownload writes its own fault block.
int32_t TEQConfigUpload(xercesc::DOMElement *root, std::string &out);
int32_t TEQConfigDownload(xercesc::DOMElement *root, std::string &out);
int32_t TEQFirmwareDownloadDirect(xercesc::DOMElement *root, std::string &out);
int32_t TEQFirmwareDownloadSelf(xercesc::DOMElement *root, std::string &out);
int32_t TEQHBAFirmwareDownload(xercesc::DOMElement *root, std::string &out);

// Changing objects, each with its own fault block and nothing else on
// success: one attribute written on every ObjectReference's object (the
// value converted for the attribute's tag); members added to or removed from
// a set-valued attribute (one per TeqAttribute; texts for a platform's
// management addresses, identifiers otherwise); the objects of every
// non-empty ObjectReference deleted.
int32_t TEQAddAttributes(xercesc::DOMElement *root, std::string &out);
int32_t TEQAddSetMember(xercesc::DOMElement *root, std::string &out);
int32_t TEQRemoveSetMember(xercesc::DOMElement *root, std::string &out);
int32_t TEQDeleteObjects(xercesc::DOMElement *root, std::string &out);
// The object of the request's definition created below its fabric; answers
// "<ObjectReference SessionID="0x.." >identifier</ObjectReference>" with no
// line feed.
int32_t TEQCreateFabricObject(xercesc::DOMElement *root, std::string &out);
// True when a zoning object of ObjectSpecs' ObjName exists in the zone
// database of the ObjectReference (its reference written first). A request
// without a name and an export's failure write their fault block first.
bool TEQZoningObjectNameExists(xercesc::DOMElement *root, std::string &out);

#endif
