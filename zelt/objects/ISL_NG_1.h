// The inter-switch links of a session's fabric (object type 64). The
// topology reader reports each link as two ends of a domain and a port; the
// domains are resolved to switch WWNs and the ends put in one order (the
// smaller WWN first; a link that loops back to one switch takes the report's
// second end first), so that the reports of one link from both of its ends
// give one identifier: "0040", first WWN, second WWN, first port and second
// port ("%04x" each). One level class serves every object-model level.
//
// The link object keeps "SwitchPort1", "SwitchPort2" (port identifiers of
// the two ends), "ISLLinkCost", "ISLLinkCount", "ISLLinkType", "OwnerOID"
// and "setParent" (the fabric); the fabric keeps the links in "setISLSet".
// Links that vanish leave the fabric's set but stay in the session's store;
// their record then answers -17.
#ifndef ZELT_OBJECTS_ISL_NG_1_H
#define ZELT_OBJECTS_ISL_NG_1_H

#include <list>
#include <string>

#include <orvane/orvapi.h>

#include "zelt/objects/LogSanElement.h"

class Session;
class ZIRE_ISL;
class ZIRE_Switch;

class ISL_NG_1 : public LogSanElement {
public:
    explicit ISL_NG_1(Session* session) : LogSanElement(session) {}

    // Refreshes the link's attributes from the switches and builds its
    // ObjTypeISL: 0; -17 when the session holds no such link (*out untouched)
    // or the link is no longer reported or its switches cannot be read (*out
    // null); -2 without memory.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // The same with the owner identifier given (the session's fabric).
    int BuildObject(OID_t* owner, OID_t* oid, ObjTypeGeneric** out);

    // Rebuilds the links of the session's fabric and its "setISLSet": 0 (also
    // for a fabric of fewer than two switches); -222 without a session, or a
    // session closed or without its connection; -12 without a fabric object;
    // or the code of the topology read (1: the web pages failed too). No
    // exception leaves it.
    static int buildTopology(Session* session);

    // The topology of the session's fabric into two empty lists (the caller
    // cleans them): 0; 500 when the switches' RPC list holds fewer than two;
    // -21 without a session, fabric object or handle; -4 without an RPC
    // connection; -90 without an HTTP connection; 1 when the web-page reads
    // failed. A closed session's connection exception (-222) passes.
    static int readTopology(Session* session, std::list<ZIRE_ISL*>& isls, std::list<ZIRE_Switch*>& switches);
};

class IslUtil {
public:
    // Destroy every element and set it to null; the list nodes stay. 0.
    static int cleanIslList(std::list<ZIRE_ISL*>* isls);
    static int cleanSwitchList(std::list<ZIRE_Switch*>* switches);
};

#endif
