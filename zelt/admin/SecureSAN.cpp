/*
 * Builds the records handed out for security objects: capabilities, policy sets, single policies
 * and violation counters. Capabilities and policy sets are passed straight on to SecureManager,
 * while policies and counters are put together here. For these two, the object's attributes are
 * looked up by identifier, the switch is asked over the session's connection, and the answer is
 * copied into one RecordBlock that is released to the caller. A policy's text is split by the
 * helpers of SecurePolicyText and turned back into identifiers by OIDFormat. Both builders return
 * 0 on success and an error code otherwise.
 */
#include "zelt/admin/SecureSAN.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/AttributeUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SecurityCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/admin/SecurePolicyText.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/SecureManager.h"
#include "zelt/objects/SwitchChildren.h"
#include "zelt/session/Session.h"

namespace {

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_OBJ = -13;
const int ERR_NOT_FOUND = -21;
const int ERR_INVALID_SESSION = -222;
const unsigned short TYPE_ACTIVE_POLICY = 34;
const unsigned short TYPE_DEFINED_POLICY = 49;
const unsigned short TYPE_SECURITY_STATS = 50;

}  // namespace

int SCapabilities::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return SecureManager::instance()->getSecureCapabilities(GetSession(), oid,
                                                            reinterpret_cast<ObjTypeSecurityCapabilities**>(out));
}

int DefinedPolicySet::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    // The first argument picks the set: true here for the defined one, false in ActivePolicySet
    // for the active one.
    return SecureManager::instance()->getSecurePolicySet(true, GetSession(), oid,
                                                         reinterpret_cast<ObjTypeSecurityPolicySet**>(out));
}

int ActivePolicySet::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    return SecureManager::instance()->getSecurePolicySet(false, GetSession(), oid,
                                                         reinterpret_cast<ObjTypeSecurityPolicySet**>(out));
}

int SecurityPolicy::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    // Cleared before any check, so each error return below leaves the caller a null object.
    if (out != nullptr) *out = nullptr;
    std::string id = kvr::oidText(oid);
    sdd* object = FindObject(id);
    if (object == nullptr || out == nullptr) return ERR_INVALID_OBJ;
    unsigned short type = 0;
    object->get("ObjType", &type);
    std::string name, owner;
    object->get("PolicyName", name);
    object->get("OwnerOID", owner);
    Session* session = GetSession();
    if (session == nullptr) return ERR_INVALID_SESSION;
    if (type != TYPE_ACTIVE_POLICY && type != TYPE_DEFINED_POLICY) return ERR_INVALID_OBJ;

    // One request for the whole set, whichever policy is asked for; a failed
    // request leaves no text and so no policy.
    char* text = nullptr;
    // The last argument is 0 for the defined set and 1 for the active one, the reverse of the kind
    // numbers getPolicyWWN takes.
    if (getPolicySet(session->GetConxHandle(), &text, type == TYPE_DEFINED_POLICY ? 0 : 1) != 0) text = nullptr;
    int count = 0;
    char** entries = nullptr;
    if (text != nullptr) {
        // The entries are copies, so the switch's text can be freed right after the split.
        getPolicyStrSet(&count, text, &entries);
        freeMemoryObject(text);
    }
    // The policy's members as identifiers, all of them: the list is sized
    // from what they make (a port group member can make many identifiers).
    bool found = false;
    std::vector<std::string> members;
    for (int i = 0; i < count && !found; ++i) {
        std::vector<std::string> fields = secpolicy::splitFields(entries[i], ";");
        // The first field is the policy's name and must match exactly; the first matching entry
        // ends the search.
        if (fields.empty() || fields[0] != name) continue;
        found = true;
        for (size_t f = 1; f < fields.size(); ++f) {
            if (fields[f] == "EMPTY") continue;
            std::string ids;
            int groups = 0;
            OIDFormat(fields[f].c_str(), name, ids, &groups);
            if (groups > 0) {
                // OIDFormat appends port group identifiers without a separator, so they are cut
                // apart every 24 characters. A member "wwn(1,2,3,5)" makes the runs 1-3 and 5,
                // thus 48 characters and two list entries.
                for (size_t at = 0; at + 24 <= ids.size(); at += 24) members.push_back(ids.substr(at, 24));
            } else if (!ids.empty()) {
                members.push_back(ids);  // a free text longer than the field is cut inside it
            }
            // A member that makes no identifier (a port list without a port a
            // switch can have) is left out: an empty entry would end the list.
        }
    }
    // The count must be the one getPolicyStrSet gave, because the entry after the last is a static
    // text that must not be freed. With no entries the array is null and nothing happens.
    freePolicyStrSet(count, entries);
    if (!found) return ERR_NOT_FOUND;

    uint32_t sessionId = GetSessionID();
    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeSecurityPolicy));
    // One entry more than there are members, for the empty one that ends the list. A policy marked
    // "EMPTY" is still found and gets a list of just that entry.
    size_t list = block.reserve(sizeof(OID_t) * (members.size() + 1));
    size_t nameAt = block.reserve(name.size() + 1);
    // Every part has to be reserved before this call; the pointers are taken from the offsets only
    // afterwards.
    if (!block.allocate()) return ERR_NO_MEMORY;
    ObjTypeSecurityPolicy* r = block.at<ObjTypeSecurityPolicy>(fixed);
    r->objType = type;
    kvr::setOid(r->oid, id, sessionId);
    kvr::setOid(r->Owner, owner, sessionId);
    r->PolicyName = block.at<char>(nameAt);
    std::memcpy(r->PolicyName, name.c_str(), name.size() + 1);
    r->PolicyMemberSet = block.at<OID_t>(list);
    kvr::fillOids(r->PolicyMemberSet, members, sessionId);
    // Only the session id is written to the closing entry; its text has to stay empty, since
    // readers stop there.
    r->PolicyMemberSet[members.size()].sessionId = sessionId;
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}

int SecurityStats::BuildObject(OID_t oid, ObjTypeGeneric** out) { return BuildSecStatsObject(1, oid, out); }
int SecurityStats_3_0::BuildObject(OID_t oid, ObjTypeGeneric** out) { return BuildSecStatsObject(2, oid, out); }

// Form 1 asks for the basic counters, any other value for the extended ones.
int SecurityStats::BuildSecStatsObject(int form, OID_t oid, ObjTypeGeneric** out) {
    if (out != nullptr) *out = nullptr;
    Session* session = GetSession();
    if (session == nullptr) return ERR_NOT_FOUND;
    std::string id = kvr::oidText(oid);
    sdd* object = FindObject(id);
    if (object == nullptr || out == nullptr) return ERR_INVALID_OBJ;
    std::vector<std::string> parents;
    object->setGetAll("setParent", parents);
    // The first parent is taken as the switch. Without one the text is empty and the request goes
    // out with a WWN of zeros.
    std::string sw = parents.empty() ? std::string() : parents.front();
    unsigned char wwn[8] = {0};
    for (int i = 0; i < 8; ++i) {
        // Skips the four type digits, then takes two digits per byte: byte 0 from offset 4, byte 7
        // from offset 18. Bytes past the end of a shorter text stay 0.
        size_t at = 4 + 2 * static_cast<size_t>(i);
        if (at < sw.size()) wwn[i] = static_cast<unsigned char>(unHex(sw.c_str() + at, 2));
    }
    // Room for the extended form: words 0 to 11 are used by both forms, 12 to 20 only by the
    // extended one.
    uint32_t words[21] = {0};
    bool extended = form != 1;
    int rc = extended ? secGetCounter2(session->GetConxHandle(), 0, wwn, words)
                      : secGetCounter(session->GetConxHandle(), 0, wwn, words);
    if (rc != 0) return errTranslation(rc);
    kvr::RecordBlock block;
    size_t fixed = block.reserve(sizeof(ObjTypeSecurityStats));
    if (!block.allocate()) return ERR_NO_MEMORY;
    uint32_t sessionId = GetSessionID();
    ObjTypeSecurityStats* r = block.at<ObjTypeSecurityStats>(fixed);
    r->objType = TYPE_SECURITY_STATS;
    kvr::setOid(r->oid, id, sessionId);
    kvr::setOid(r->Switch, sw, sessionId);
    // The order of this table is the order of the counter words, from word 0 for Telnet to word 11
    // for logins, so moving an entry would put counts in the wrong fields.
    uint32_t* base[] = {&r->TelnetPolicyViolations,    &r->HTTPPolicyViolations,       &r->APIPolicyViolations,
                        &r->SNMPReadPolicyViolations,  &r->SNMPWritePolicyViolations,  &r->SESPolicyViolations,
                        &r->MSPolicyViolations,        &r->SerialPolicyViolations,     &r->FrontPanelPolicyViolations,
                        &r->SCCPolicyViolations,       &r->DCCPolicyViolations,        &r->LoginViolations};
    for (int i = 0; i < 12; ++i) *base[i] = words[i];
    if (extended) {
        r->ExtendedCounterFlags = 7;
        r->InvalidTimestamps = words[12];
        r->InvalidSignatures = words[13];
        r->InvalidCertificates = words[14];
        r->SLAPFailures = words[15];
        r->SLAPBadPackets = words[16];
        r->TimeServerOutofSynch = words[17];
        r->NoFCS = words[18];
        r->IncompatibleSecurityDB = words[19];
        r->InvalidCommand = words[20];
    }
    *out = static_cast<ObjTypeGeneric*>(block.release());
    return 0;
}
