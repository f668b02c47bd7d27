// A port's reading children: statistics, error counters (of a switch port or
// of an N-port through the switch port it is attached to) and availability.
#include <cstring>
#include <string>

#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/NameServerCalls.h"
#include "switchcalls/PlatformCalls.h"
#include "switchcalls/SettingsCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/NodeElements.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/PortStatsElements.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"

using namespace objmodel;

namespace {

const int ERR_INVALID_PORT = -7;
const int ERR_INVALID_PORTSTATS = -8;
const int ERR_INVALID_PORTERRORS = -9;
const int ERR_INVALID_SESSION = -222;

const unsigned short TYPE_PORT_AVAILABILITY = ORV_OBJTYPE_PORT_AVAILABILITY;
const unsigned short PORT_TYPE_N = 324;
const unsigned short PORT_TYPE_NL = 325;

// Copies the two halves unscaled, for counters that are already in the unit the record reports.
CNT64_t counter(c64_t const& word) { return CNT64_t{word.hi, word.lo}; }

// A counter of 4-byte words as bytes: the 64-bit value times 4, modulo 2^64.
CNT64_t bytes(c64_t const& words) {
    // The top two bits of lo move into the bottom of hi, and the top two bits of hi drop out. For
    // hi 0 and lo 0x40000001, hi becomes 1 and lo becomes 4, which is 0x40000001 times 4.
    return CNT64_t{static_cast<uint32_t>((words.hi << 2) | (words.lo >> 30)), static_cast<uint32_t>(words.lo << 2)};
}

// Frees a switch reply on every path.
struct ReplyGuard {
    // The guard copies the pointer when it is built, so it must be declared after the call that
    // fills the reply. Built earlier it would hold null and free nothing.
    void* reply = nullptr;
    ~ReplyGuard() {
        if (reply != nullptr) freeMemoryObject(reply);
    }
};

}  // namespace

// A null counter is ignored. Every type other than TYPE_PORT_ERRORS gets the statistics class, so
// the caller must pass one of the two counter types.
void completePortCounter(sdd* counter, Session* session, unsigned short type, std::string const& portOid) {
    if (counter == nullptr) return;
    // Both counter builds reach their port through the object's parent and answer ERR_INVALID_PORT
    // when there is none.
    counter->addSet("setParent", portOid);
    if (type == TYPE_PORT_ERRORS)
        bindIfNone<PortErrors_2_3>(counter, session, 0);
    else
        bindIfNone<PortStats_2_3>(counter, session, 0);
}

// ---- statistics ------------------------------------------------------------------------

int PortStats_2_3::CopyPortStats(ObjTypePortStats** out, ms_resp_pstats* reply) {
    // With a null reply *out stays as it was; past this check it is null until the record is
    // complete.
    if (out == nullptr || reply == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    auto* r = static_cast<ObjTypePortStats*>(orvLibMemAlloc(sizeof(ObjTypePortStats)));
    if (r == nullptr) return ERR_NO_MEMORY;
    r->objType = TYPE_PORT_STATS;
    r->PortStatsReset = 0;
    r->RateSamplePeriod = static_cast<uint16_t>(reply->sample_period);
    c64_t const* c = reply->counters;
    // The position in this table is the index of the reply counter, so the order is the mapping:
    // entry 0 takes counter 0 and entry 23 takes counter 23. Moving an entry puts a value in the
    // wrong field without any compile error.
    CNT64_t* fields[] = {&r->RateTxFrame,       &r->RateRxFrame,         &r->RateTxPeakFrame,
                         &r->RateRxPeakFrame,   &r->RateTxByte,          &r->RateRxByte,
                         &r->RateTxPeakByte,    &r->RateRxPeakByte,      &r->CntTxByte,
                         &r->CntRxByte,         &r->CntTxFrame,          &r->CntRxFrame,
                         &r->CntBBCreditZero,   &r->CntInputBuffersFull, &r->CntFBSYFrames,
                         &r->CntPBSYFrames,     &r->CntFRJTFrames,       &r->CntPRJTFrames,
                         &r->CntRxClass1Frames, &r->CntRxClass2Frames,   &r->CntRxClass3Frames,
                         &r->CntRxClass3Discards, &r->CntRxMcastFrames,  &r->CntTxMcastFrames};
    // This compares only the number of entries with the number of reply counters; it cannot detect
    // a wrong order.
    static_assert(sizeof fields / sizeof fields[0] == sizeof reply->counters / sizeof reply->counters[0],
                  "one record field per reply counter");
    // Counters 4 to 9 are the byte counters, which the switch keeps in 4-byte words.
    for (size_t k = 0; k < sizeof fields / sizeof fields[0]; ++k)
        *fields[k] = (k >= 4 && k <= 9) ? bytes(c[k]) : counter(c[k]);
    *out = r;
    return 0;
}

int PortStats_2_3::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    return guardedBuild(out, [&]() -> int {
        std::string text = kvr::oidText(oid);
        sdd* object = FindObject(text);
        if (object == nullptr) return ERR_INVALID_PORTSTATS;
        void* handle = nullptr;
        int rc = GetCnxHdl(object, &handle);
        if (rc != 0) return rc;
        sdd* port = parentOf(*this, object);
        // A missing parent and a parent without a WWN end in the same ERR_INVALID_PORT.
        void const* wwn = port == nullptr ? nullptr : port->get("WWN");
        if (wwn == nullptr) return ERR_INVALID_PORT;
        ms_resp_pstats* reply = nullptr;
        rc = portGetPstats(static_cast<_CONX_DESCRIPTOR*>(handle), static_cast<unsigned char const*>(wwn), &reply);
        // The guard stands before the status check so that a reply delivered together with an
        // error code is freed too.
        ReplyGuard guard{reply};
        if (rc != 0) return errTranslation(rc);
        // A call that succeeds without delivering a reply is reported as a failed connection.
        if (reply == nullptr) return ERR_CONX_FAILED;
        ObjTypePortStats* record = nullptr;
        rc = CopyPortStats(&record, reply);
        if (rc != 0) return rc;
        // CopyPortStats leaves the identifier open because it knows only the reply, so it is
        // filled in here before the record is handed out.
        kvr::setOid(record->oid, text, GetSessionID());
        *out = reinterpret_cast<ObjTypeGeneric*>(record);
        return 0;
    });
}

// ---- error counters ------------------------------------------------------------------------

int PortErrors_2_3::CopyPortErrors(ObjTypePortErrors** out, ms_resp_perrs* reply) {
    if (out == nullptr || reply == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    auto* r = static_cast<ObjTypePortErrors*>(orvLibMemAlloc(sizeof(ObjTypePortErrors)));
    if (r == nullptr) return ERR_NO_MEMORY;
    r->objType = TYPE_PORT_ERRORS;
    r->PortErrorsReset = 0;
    c64_t const* c = reply->counters;
    // The reply gives receive before transmit for link resets and offline
    // sequences; the record transmit first. Counters 17 and 18 are not used.
    r->CntTxLinkResets = counter(c[1]);
    r->CntRxLinkResets = counter(c[0]);
    r->CntTxOfflineSequences = counter(c[3]);
    r->CntRxOfflineSequences = counter(c[2]);
    // Entry k takes counter 4 + k. The 13 entries cover counters 4 (CntLinkFailures) to 16
    // (CntTooManyRdys), so adding or removing one in the middle shifts all that follow.
    CNT64_t* inOrder[] = {&r->CntLinkFailures,       &r->CntInvalidCRCErrors,   &r->CntInvalidTxWords,
                          &r->CntPrimeSeqProtoErrors, &r->CntSignalLosses,       &r->CntSyncLosses,
                          &r->CntInvalidOrderedSets,  &r->CntRxFramesTooLong,    &r->CntRxTruncFrames,
                          &r->CntAddressIdErrors,     &r->CntDelimiterErrors,    &r->CntRxEncodingDisparityErr,
                          &r->CntTooManyRdys};
    for (size_t k = 0; k < sizeof inOrder / sizeof inOrder[0]; ++k) *inOrder[k] = counter(c[4 + k]);
    r->CntRxEncOutFrames = counter(c[19]);
    r->CntMcastTimedOuts = counter(c[20]);
    r->CntRxLCs = counter(c[21]);
    *out = r;
    return 0;
}

int PortErrors_2_3::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    *out = nullptr;
    return guardedBuild(out, [&]() -> int {
        std::string text = kvr::oidText(oid);
        sdd* object = FindObject(text);
        if (object == nullptr) return ERR_INVALID_PORTERRORS;
        // The parent is resolved before the handle because here the handle is looked up for the
        // port, whereas the statistics build looks it up for the counter object itself.
        sdd* port = parentOf(*this, object);
        if (port == nullptr) return ERR_INVALID_PORT;
        void* h = nullptr;
        int rc = GetCnxHdl(port, &h);
        if (rc != 0) return rc;
        _CONX_DESCRIPTOR* handle = static_cast<_CONX_DESCRIPTOR*>(h);
        void const* wwn = port->get("WWN");
        if (wwn == nullptr) return ERR_INVALID_PORT;
        // Starting at 0 sends a port whose type is not filled in down the switch port branch.
        unsigned short portType = 0;
        port->get("PortType", &portType);
        // Declared outside the branches so that both share the guard and the checks after them.
        // The early returns inside the N-port branch happen before portGetPerrs has run, so no
        // error reply is held at that point.
        ms_resp_perrs* reply = nullptr;
        if (portType == PORT_TYPE_N || portType == PORT_TYPE_NL) {
            // An N-port: the counters of the switch port it is attached to,
            // for the device with the N-port's port identifier.
            std::string attached = firstSetMember(port, "setAttchPort");
            // An N-port without an attachment skips the lookup and ends in ERR_INVALID_PORT below.
            sdd* switchPort = attached.empty() ? nullptr : FindObject(attached);
            void const* switchPortWWN = switchPort == nullptr ? nullptr : switchPort->get("WWN");
            if (switchPortWWN == nullptr) return ERR_INVALID_PORT;
            // The device index starts as the N-port's RNID count; a port
            // identifier from the name server replaces it.
            int32_t device = 0;
            // The cast gives null when the port has no level object or one of another class; the
            // index then stays 0.
            if (auto const* level = dynamic_cast<NPort_2_2 const*>(port->getVerObj()))
                device = static_cast<int32_t>(level->GetRNIDCount());
            void* id = nullptr;
            // The name server is asked with the N-port's own WWN, while the counters below are
            // asked with the switch port's WWN.
            rc = snsGetPortIdByPortName(handle, static_cast<unsigned char const*>(wwn), &id);
            ReplyGuard idGuard{id};
            if (rc != 0) return errTranslation(rc);
            // Copies the first four bytes as they lie in memory, without needing the reply to be
            // aligned. A successful call without an identifier keeps the RNID count.
            if (id != nullptr) std::memcpy(&device, id, sizeof device);
            rc = portGetPerrs(handle, static_cast<unsigned char const*>(switchPortWWN), device, &reply);
        } else {
            // The port is asked about itself, so -1 stands in place of a device index.
            rc = portGetPerrs(handle, static_cast<unsigned char const*>(wwn), -1, &reply);
        }
        ReplyGuard guard{reply};
        if (rc != 0) return errTranslation(rc);
        if (reply == nullptr) return ERR_CONX_FAILED;
        ObjTypePortErrors* record = nullptr;
        rc = CopyPortErrors(&record, reply);
        if (rc != 0) return rc;
        kvr::setOid(record->oid, text, GetSessionID());
        *out = reinterpret_cast<ObjTypeGeneric*>(record);
        return 0;
    });
}

// ---- availability ------------------------------------------------------------------------------

int PortAvailability::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    Session* session = GetSession();
    if (session == nullptr) return ERR_INVALID_SESSION;
    return guardedBuild(out, [&]() -> int {
        // The WWN comes straight from the identifier, so this build needs neither an object lookup
        // nor a parent, unlike the two counter builds.
        __wwn wwn{};
        WWNUtil::OIDtoWWN(oid, &wwn);
        PortAvailabilityReply* reply = nullptr;
        int rc = portAvailabilityInfo(session->GetConxHandle(), wwn.bytes, &reply);
        ReplyGuard guard{reply};
        if (rc != 0 || reply == nullptr) {
            *out = nullptr;
            // The switch's own code takes precedence; ERR_CONX_FAILED is used only when the call
            // succeeded without a reply.
            return rc != 0 ? errTranslation(rc) : ERR_CONX_FAILED;
        }
        auto* r = static_cast<ObjTypePortAvailability*>(orvLibMemAlloc(sizeof(ObjTypePortAvailability)));
        if (r == nullptr) return ERR_NO_MEMORY;
        r->objType = TYPE_PORT_AVAILABILITY;
        r->oid = oid;  // the caller's identifier, its session id included
        // Forces a terminator into the last byte, so reading the copied identifier as text stops
        // inside the array even if the caller filled it completely.
        r->oid.oid[sizeof r->oid.oid - 1] = '\0';
        // The owner is the port itself: the same WWN, but under the port type instead of the
        // availability type.
        WWNUtil::WWNtoOID(WWNAddress(wwn.bytes), &r->Owner, TYPE_PORT);
        r->Owner.sessionId = GetSessionID();
        r->NumberOfFailures = reply->value;
        // The reply's order is offline, up, down; the indexes must follow it.
        r->TotalOfflineTime = reply->counters[0];
        r->TotalUpTime = reply->counters[1];
        r->TotalDownTime = reply->counters[2];
        *out = reinterpret_cast<ObjTypeGeneric*>(r);
        return 0;
    });
}
