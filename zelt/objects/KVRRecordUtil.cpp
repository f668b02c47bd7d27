/*
 * Lays out and fills the one block of memory in which a record and its lists live. Callers reserve
 * every part first, which only adds up offsets, then allocate once, turn the offsets into pointers
 * with at() and release the block at the end. A block that was not released is freed by the
 * destructor. PairLists keeps to the same order: its reserve belongs before allocate, its fill
 * after it.
 */
#include "zelt/objects/KVRRecordUtil.h"

#include <cstring>
#include <limits>

#include "foundation/ObjID.h"
#include "foundation/sdd.h"

namespace kvr {

std::string oidText(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

void setOid(OID_t& oid, std::string const& text, uint32_t session) {
    std::memset(oid.oid, 0, sizeof oid.oid);
    // Copying at most one byte less than the field leaves the last zero in place, so the text is
    // always terminated.
    std::memcpy(oid.oid, text.data(), std::min(text.size(), sizeof oid.oid - 1));
    oid.sessionId = session;
}

void fillOids(OID_t* list, std::vector<std::string> const& texts, uint32_t session) {
    for (size_t i = 0; i < texts.size(); ++i) setOid(list[i], texts[i], session);
}

bool isNPortOID(std::string const& text) {
    if (text.size() < 4) return false;
    return ObjID(0, text).getOIDType() == ORV_OBJTYPE_NPORT;
}

RecordBlock::~RecordBlock() {
    if (base_ != nullptr) orvFreeObject(base_);
}

size_t RecordBlock::reserve(size_t bytes) {
    const size_t align = alignof(void*) > alignof(uint64_t) ? alignof(void*) : alignof(uint64_t);
    // Rounds the offset up to the alignment: with an alignment of 8 and 13 bytes reserved so far,
    // the next part starts at 16.
    size_t offset = (size_ + align - 1) / align * align;
    size_ = offset + bytes;
    return offset;
}

bool RecordBlock::allocate() {
    // The allocator takes an int, so a larger size would be altered by the cast below.
    if (size_ > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    base_ = static_cast<char*>(orvLibMemAlloc(static_cast<int>(size_)));
    return base_ != nullptr;
}

void* RecordBlock::release() {
    void* b = base_;
    // Clearing the pointer keeps the destructor from freeing what the caller now owns.
    base_ = nullptr;
    return b;
}

void PairLists::reserve(sdd* matrix, RecordBlock& block) {
    matrix->setGetAll("setInitiatorSet", initiators_);
    matrix->setGetAll("setTargetSet", targets_);
    iList_ = block.reserve((initiators_.size() + 1) * sizeof(OID_t));
    tList_ = block.reserve((targets_.size() + 1) * sizeof(OID_t));
    text_ = block.reserve(cells() + 1);
}

}  // namespace kvr
