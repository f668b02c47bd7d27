// The FICON cache entries: one record of the switches each, the identifier
// it is known by, and its conversion into the record handed to callers.
#include <cstdio>
#include <cstring>

#include "ficon/FICONKinds.h"
#include "foundation/TimeText.h"
#include "foundation/WWNUtil.h"
#include "switchcalls/ErrTranslation.h"

using namespace ficon_detail;

namespace {

std::string typeAndWwn(unsigned short type, void const* wwn) {
    __wwn w;
    std::memcpy(w.bytes, wwn, 8);
    std::string key;
    WWNUtil::keyFromTypeWWN(type, w, key);
    return key;
}

void ownerOf(OID_t& owner, unsigned short type, void const* wwn) {
    std::memset(&owner, 0, sizeof owner);
    setOidText(owner, typeAndWwn(type, wwn));
}

// Two lower-case hexadecimal digits per byte.
void hexText(char* out, size_t size, unsigned char const* bytes, size_t n) {
    size_t at = 0;
    // Each step needs room for two digits and the NUL. With size 17 the eighth byte starts at 14,
    // and 14 + 2 < 17 still holds, so 8 bytes fit exactly; what does not fit is dropped in whole
    // bytes. With no bytes nothing is written, not even a NUL.
    for (size_t i = 0; i < n && at + 2 < size; ++i) at += std::snprintf(out + at, size - at, "%02x", bytes[i]);
}

// A fixed-width text of the switch: at most its width, the rest zero.
template <size_t N>
void copyFixed(char (&field)[N], char const* source) {
    // A source shorter than N is padded with zeros; one that fills N leaves no NUL, so readers
    // must bound the field by its width, as toString does.
    std::strncpy(field, source, N);
}

// A record text: the entry's fixed-width text, a NUL right after the width,
// and the width as its length.
void toString(String_t& out, char const* field, size_t width) {
    // Clearing first supplies the NUL, so text must be wider than width. The length is the width
    // even for a shorter text: "ab" with width 3 gives "ab" and length 3.
    std::memset(out.text, 0, sizeof out.text);
    std::memcpy(out.text, field, strnlen(field, width));
    out.length = static_cast<uint32_t>(width);
}

// The node descriptor of either RNID wire record.
template <class Wire>
void takeNode(FICONManager::NodeDescriptor& d, Wire const& r) {
    copyFixed(d.type, r.type_number);
    copyFixed(d.model, r.model_number);
    copyFixed(d.manufacturer, r.manufacturer);
    copyFixed(d.plant, r.plant);
    copyFixed(d.sequence, r.sequence_number);
    // Two raw bytes become four digits, which is why writeNode hands on the tag with width 4.
    hexText(d.tag, sizeof d.tag, reinterpret_cast<unsigned char const*>(r.tag), 2);
}

// The node descriptor into either RNID record.
template <class Record>
void writeNode(Record* r, FICONManager::NodeDescriptor const& d) {
    toString(r->Type, d.type, 6);
    toString(r->Model, d.model, 3);
    toString(r->Manufacturer, d.manufacturer, 3);
    toString(r->ManufacturerPlant, d.plant, 2);
    toString(r->Sequence, d.sequence, 12);
    toString(r->Tag, d.tag, 4);
}


// Head and both identifiers of a record, with the asking session's id.
template <class Record>
Record* newRecord(unsigned short type, FICONManager::Entry const& entry, unsigned long sessionId) {
    auto* r = static_cast<Record*>(orvLibMemAlloc(static_cast<int>(sizeof(Record))));
    if (r == nullptr) return nullptr;
    r->objType = type;
    // assignOid copies the text alone, so each identifier needs its session id set separately.
    FICONManager::assignOid(r->oid, entry.m_id);
    r->oid.sessionId = static_cast<uint32_t>(sessionId);
    FICONManager::assignOid(r->Owner, entry.m_owner);
    r->Owner.sessionId = static_cast<uint32_t>(sessionId);
    return r;
}

// Reads the entry's kind again for its WWN and takes the record that carries
// the entry's own identifier; without one the entry stays as it was.
template <class Kind>
int refreshEntry(typename Kind::Entry& entry, void* handle) {
    typename Kind::Head* answer = nullptr;
    int rc = readKind<Kind>(handle, reinterpret_cast<char*>(entry.m_wwn), &answer);
    if (rc == 0 && answer != nullptr) {
        // The callback cannot stop the walk over the records, so the flag keeps a second match
        // from replacing the first.
        bool taken = false;
        forEachRecord<Kind>(answer, [&](char const*, typename Kind::Wire const& record) {
            if (taken) return;
            OID_t id;
            // The WWN alone may not single out a record: RLIR identifiers of one WWN differ only
            // by time stamp and transaction id, so the full text is compared.
            Kind::Entry::identifier(record, id);
            if (std::strncmp(id.oid, entry.m_id.oid, sizeof id.oid) != 0) return;
            entry.update(record);
            taken = true;
        });
    }
    // The release depends on the pointer and not on rc, so an answer that comes with an error code
    // is freed too.
    if (answer != nullptr) freeMemoryObject(answer);
    return errTranslation(rc);
}

// The common start of a conversion: a refresh of an entry not yet valid.
template <class Kind>
int convert(typename Kind::Entry& entry, unsigned long sessionId, void* handle, typename Kind::Record** out,
            typename Kind::Record*& record) {
    record = nullptr;
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    // A valid entry is answered from its stored values; only one not yet updated asks the switch.
    // The refresh must come before newRecord, which copies the owner that update sets.
    if (!entry.m_valid) {
        int rc = entry.refresh(handle);
        if (rc != 0) return rc;
    }
    record = newRecord<typename Kind::Record>(Kind::TYPE, entry, sessionId);
    if (record == nullptr) return ERR_NO_MEMORY;
    *out = record;
    return 0;
}

// Prepares an entry whose data has not been read: the identifier and WWN are enough for refresh to
// find the record, and the owner stays empty until update sets it.
void placeholder(FICONManager::Entry& e, OID_t const& id, char const* wwn) {
    FICONManager::assignOid(e.m_id, id);
    e.m_id.sessionId = 0;
    std::memset(&e.m_owner, 0, sizeof e.m_owner);
    if (wwn != nullptr) std::memcpy(e.m_wwn, wwn, 8);
}

}  // namespace

void FICONManager::assignOid(OID_t& target, OID_t const& source) {
    // Keeps the last byte free, so the target ends in a NUL however long the source is; the zero
    // fill removes the rest of a longer former text. The session id is not touched.
    std::size_t const length = strnlen(source.oid, sizeof target.oid - 1);
    std::memcpy(target.oid, source.oid, length);
    std::memset(target.oid + length, 0, sizeof target.oid - length);
}

FICONManager::Entry::Entry(OID_t const& id, unsigned char const* wwn, bool valid) : m_valid(valid) {
    std::memset(&m_id, 0, sizeof m_id);
    std::memset(&m_owner, 0, sizeof m_owner);
    std::memset(m_wwn, 0, sizeof m_wwn);
    assignOid(m_id, id);
    if (wwn != nullptr) std::memcpy(m_wwn, wwn, 8);
}

FICONManager::Entry::~Entry() = default;

// ---- node RNID ----------------------------------------------------------------------

void FICONManager::RNIDEntry::identifier(rnid_entry_t const& r, OID_t& out) {
    std::memset(&out, 0, sizeof out);
    char hex[33] = {};
    // Two WWNs make 32 digits: the second call starts on the first one's NUL, and 17 bytes remain,
    // just enough for 16 digits and a NUL. With the type's four digits the identifier has 36
    // characters.
    hexText(hex, sizeof hex, r.wwn1, 8);
    hexText(hex + 16, sizeof hex - 16, r.wwn3, 8);
    std::snprintf(out.oid, sizeof out.oid, "%04x%s", ORV_OBJTYPE_ELS_NODE_RNID, hex);
}

FICONManager::RNIDEntry::RNIDEntry(OID_t const& id, rnid_entry_t const& record) : Entry(id, record.wwn1, true) {
    update(record);
}

// Not valid yet, so the first toExternalObj asks the switch.
FICONManager::RNIDEntry::RNIDEntry(OID_t const& id, char const* wwn) : Entry(id, nullptr, false) {
    placeholder(*this, id, wwn);
}

// Sets the owner and the values but leaves m_id and m_wwn alone, so an entry keeps its key through
// a refresh.
void FICONManager::RNIDEntry::update(rnid_entry_t const& r) {
    ownerOf(m_owner, 26, r.wwn1);
    m_options = r.v2;
    // The casts fix the bytes as signed whether or not plain char is: 0xFF is taken as -1.
    m_protocol = static_cast<signed char>(r.flags);
    m_class = static_cast<signed char>(r.param1);
    m_flag = static_cast<signed char>(r.param3);
    takeNode(m_node, r);
    m_valid = true;
}

int FICONManager::RNIDEntry::refresh(void* handle) { return refreshEntry<RnidKind>(*this, handle); }

int FICONManager::RNIDEntry::toExternalObj(unsigned long sessionId, void* handle, ObjTypeELSNodeRNID** out) {
    ObjTypeELSNodeRNID* r = nullptr;
    // On success convert has already stored the record in out, and r is the same block, so the
    // fields set below reach the caller.
    int rc = convert<RnidKind>(*this, sessionId, handle, out, r);
    if (rc != 0) return rc;
    r->Options = m_options;
    r->Protocol = m_protocol;
    r->Class = m_class;
    r->Flag = m_flag;
    writeNode(r, m_node);
    return 0;
}

int FICONManager::RNIDEntry::updateReference(RefSetMap& references) const {
    // An owner can have several node records, so they collect in a set; adding the same one twice
    // changes nothing.
    references[oidText(m_owner)].insert(oidText(m_id));
    return 0;
}

// ---- switch RNID ----------------------------------------------------------------------

void FICONManager::SwitchRNIDEntry::identifier(api_switch_rnid_entry_t const& r, OID_t& out) {
    std::memset(&out, 0, sizeof out);
    setOidText(out, typeAndWwn(ORV_OBJTYPE_ELS_SWITCH_RNID, r.wwn));
}

FICONManager::SwitchRNIDEntry::SwitchRNIDEntry(OID_t const& id, api_switch_rnid_entry_t const& record)
    : Entry(id, reinterpret_cast<unsigned char const*>(record.wwn), true) {
    update(record);
}

FICONManager::SwitchRNIDEntry::SwitchRNIDEntry(OID_t const& id, char const* wwn) : Entry(id, nullptr, false) {
    placeholder(*this, id, wwn);
}

void FICONManager::SwitchRNIDEntry::update(api_switch_rnid_entry_t const& r) {
    ownerOf(m_owner, 2, r.wwn);
    m_flag = static_cast<signed char>(r.flags);
    // Three bytes give the six digits that toExternalObj hands on.
    hexText(m_nodeParams, sizeof m_nodeParams, reinterpret_cast<unsigned char const*>(r.params), 3);
    takeNode(m_node, r);
    m_valid = true;
}

int FICONManager::SwitchRNIDEntry::refresh(void* handle) { return refreshEntry<SwitchRnidKind>(*this, handle); }

int FICONManager::SwitchRNIDEntry::toExternalObj(unsigned long sessionId, void* handle, ObjTypeELSSwitchRNID** out) {
    ObjTypeELSSwitchRNID* r = nullptr;
    int rc = convert<SwitchRnidKind>(*this, sessionId, handle, out, r);
    if (rc != 0) return rc;
    r->Flag = m_flag;
    toString(r->NodeParameters, m_nodeParams, 6);
    writeNode(r, m_node);
    return 0;
}

// ---- LIRR ----------------------------------------------------------------------------

void FICONManager::LIRREntry::identifier(lirr_entry_t const& r, OID_t& out) {
    std::memset(&out, 0, sizeof out);
    // The same WWN, wwn2, serves for the identifier, the stored WWN and the owner; a refresh asks
    // with the stored one and then matches the identifier.
    setOidText(out, typeAndWwn(ORV_OBJTYPE_ELS_LIRR, r.wwn2));
}

FICONManager::LIRREntry::LIRREntry(OID_t const& id, lirr_entry_t const& record) : Entry(id, record.wwn2, true) {
    update(record);
}

FICONManager::LIRREntry::LIRREntry(OID_t const& id, char const* wwn) : Entry(id, nullptr, false) {
    placeholder(*this, id, wwn);
}

void FICONManager::LIRREntry::update(lirr_entry_t const& r) {
    ownerOf(m_owner, 26, r.wwn2);
    m_word = r.v2;
    m_valid = true;
}

int FICONManager::LIRREntry::refresh(void* handle) { return refreshEntry<LirrKind>(*this, handle); }

int FICONManager::LIRREntry::toExternalObj(unsigned long sessionId, void* handle, ObjTypeELSLIRR** out) {
    ObjTypeELSLIRR* r = nullptr;
    int rc = convert<LirrKind>(*this, sessionId, handle, out, r);
    if (rc != 0) return rc;
    // Only the lowest bit counts: 5 gives 1, 6 gives 0.
    r->Conditional = m_word & 1u;
    return 0;
}

int FICONManager::LIRREntry::updateReference(RefMap& references) const {
    std::string owner = oidText(m_owner);
    // A placeholder not yet read has no owner and is left out. The map holds one identifier per
    // owner, so a later entry replaces an earlier one.
    if (!owner.empty()) references[owner] = oidText(m_id);
    return 0;
}

// ---- RLIR ----------------------------------------------------------------------------

void FICONManager::RLIREntry::identifier(rlir_entry_t const& r, OID_t& out) {
    std::memset(&out, 0, sizeof out);
    char hex[17] = {};
    // Sixteen digits and the NUL fill the buffer. With four digits of type and eight each for v[3]
    // and v[1] the identifier has 36 characters.
    hexText(hex, sizeof hex, r.wwn2, 8);
    // The time stamp comes before the transaction id.
    std::snprintf(out.oid, sizeof out.oid, "%04x%s%08x%08x", ORV_OBJTYPE_ELS_RLIR, hex, r.v[3], r.v[1]);
}

FICONManager::RLIREntry::RLIREntry(OID_t const& id, rlir_entry_t const& record) : Entry(id, record.wwn2, true) {
    update(record);
}

FICONManager::RLIREntry::RLIREntry(OID_t const& id, char const* wwn) : Entry(id, nullptr, false) {
    placeholder(*this, id, wwn);
}

void FICONManager::RLIREntry::update(rlir_entry_t const& r) {
    ownerOf(m_owner, 26, r.wwn2);
    m_format = static_cast<signed char>(r.c1);
    m_linkFailureType = static_cast<signed char>(r.c2);
    m_transactionId = r.v[1];
    m_timeStamp = r.v[3];
    m_vendorPort = r.v[0];
    m_valid = true;
}

int FICONManager::RLIREntry::refresh(void* handle) { return refreshEntry<RlirKind>(*this, handle); }

int FICONManager::RLIREntry::toExternalObj(unsigned long sessionId, void* handle, ObjTypeELSRLIR** out) {
    ObjTypeELSRLIR* r = nullptr;
    int rc = convert<RlirKind>(*this, sessionId, handle, out, r);
    if (rc != 0) return rc;
    r->Format = m_format;
    r->LinkFailureType = m_linkFailureType;
    r->TransactionID = m_transactionId;
    // A refresh can end without error and without a matching record, which leaves the entry
    // invalid; the time text is written only for a stamp that came from the switch.
    if (m_valid) orvTimeText(static_cast<long>(m_timeStamp), r->TimeStamp, true);
    r->VendorSpecificPortNumber = m_vendorPort;
    return 0;
}

int FICONManager::RLIREntry::updateReference(RefSetMap& references) const {
    // Several RLIR records can share one owner, so they collect in a set, unlike the single
    // identifier kept for LIRR.
    references[oidText(m_owner)].insert(oidText(m_id));
    return 0;
}
