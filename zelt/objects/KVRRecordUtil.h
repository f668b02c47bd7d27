// Helpers the performance-monitor objects share to build their records:
// one zero-filled block from the memory manager holding the fixed record
// and the lists and texts it points to, OID fields, and the API codes.
#ifndef ZELT_OBJECTS_KVRRECORDUTIL_H
#define ZELT_OBJECTS_KVRRECORDUTIL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/ApiErrorCodes.h"

class sdd;

namespace kvr {

using namespace apicode;

const int ERR_INVALID_ATTR = -34;
const int ERR_ACCESS_ERROR = -56;
const int ERR_NOT_MODIFIABLE = -77;
const int ERR_CROSS_SESSION = -225;
const int ERR_INVALID_FABRIC_OPCODE = -2301;
const int ERR_INVALID_MATRIX_OPCODE = -2302;
const int ERR_INVALID_INITIATOR = -2303;
const int ERR_INVALID_TARGET = -2304;
const int ERR_INVALID_MATRIX_MAP = -2305;
const int ERR_FABRIC_OP_FAIL = -2310;
const int ERR_NS_OP_FAIL_PORT_NOT_FOUND = -2320;

// The text of an identifier, at most its 48 characters.
std::string oidText(OID_t const& oid);
// Writes the text (cut to 47 characters) and the session id.
void setOid(OID_t& oid, std::string const& text, uint32_t session);
// Fills list[0..n) from the texts with the session id; list[n] stays zero.
void fillOids(OID_t* list, std::vector<std::string> const& texts, uint32_t session);
// True when the text's first four characters, read as a hexadecimal number,
// give 26 (an N-port).
bool isNPortOID(std::string const& text);

// A record block laid out part by part (each part aligned for pointers),
// then allocated zero-filled from the memory manager in one piece.
class RecordBlock {
public:
    ~RecordBlock();
    size_t reserve(size_t bytes);  // the part's offset
    bool allocate();
    template <class T>
    T* at(size_t offset) {
        return reinterpret_cast<T*>(base_ + offset);
    }
    // Hands the block over (null when none was allocated).
    void* release();

private:
    size_t size_ = 0;
    char* base_ = nullptr;
};

// The initiators and targets of a matrix as a record holds them: both lists
// (each ended by an entry of zeros) and a text of one character per pair,
// laid out behind the record's fixed part.
class PairLists {
public:
    // Reads the matrix's sets and reserves the lists and the text.
    void reserve(sdd* matrix, RecordBlock& block);
    size_t cells() const { return initiators_.size() * targets_.size(); }
    // Fills the record's counts and lists (with the session id) and answers
    // where the text goes (cells() characters and a NUL, zero-filled).
    template <class R>
    char* fill(RecordBlock& block, R* r, uint32_t session) {
        r->numInitiators = static_cast<uint32_t>(initiators_.size());
        r->initiators = block.at<OID_t>(iList_);
        fillOids(r->initiators, initiators_, session);
        r->numTargets = static_cast<uint32_t>(targets_.size());
        r->targets = block.at<OID_t>(tList_);
        fillOids(r->targets, targets_, session);
        return block.at<char>(text_);
    }

private:
    std::vector<std::string> initiators_;
    std::vector<std::string> targets_;
    size_t iList_ = 0, tList_ = 0, text_ = 0;
};

}  // namespace kvr

#endif
