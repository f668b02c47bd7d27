// The zoning objects of the defined zone database of firmware 4.1 that a
// query selects, with their members, in the database's order: read from the
// database's text as a whole (zoningObjectsOf), or from the switch's stream
// of it while the stream still arrives (ZoneDbStreamReader), to the same
// objects. A member's kind comes from its text first (MemberKind); a member
// whose text gives none is typed by the database's names (NameSets).
#ifndef ZONING_ZONEDBOBJECTS_H
#define ZONING_ZONEDBOBJECTS_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rpc/ReplyElementVisitor.h"
#include "zoning/ZireCall.h"
#include "zoning/ZoneDbText.h"

namespace zire {

// The kinds of the database's names, for members that are neither a WWN nor
// a domain and port pair. Made on the first such member, from views of the
// entries' own names (which outlive it), in one open-addressing table. Zone
// sets are no members: their names are left out.
class NameSets {
public:
    explicit NameSets(std::vector<ZoneDbEntry> const& entries) : entries_(entries) {}
    // The kind of object the member names (an alias before a standard, a QL
    // and an FA zone of the same name); Undefined when it names none.
    EnumMemberType named(char const* member);

private:
    struct Slot {
        char const* name = nullptr;  // null: empty
        uint32_t kinds = 0;
    };
    Slot& slotOf(std::string_view name);
    void make();
    std::vector<ZoneDbEntry> const& entries_;
    bool made_ = false;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// Whether a query (1 zone sets, 3 aliases, 9 the whole database, 11 the zones
// of all kinds) takes an object of that kind.
bool selects(EnumZoningObjectType query, EnumZoningObjectType kind);

// A member's kind as its text gives it (Undefined: the database's names type
// it). May throw.
using MemberKind = std::function<EnumMemberType(char const* member)>;

// The objects of the database that the query selects (caller: the vector
// delete of ZIRE_ZoningAccess_Ifc).
ZIRE_ObjectVector* zoningObjectsOf(ZoneDbText const& db, EnumZoningObjectType query, MemberKind const& kind);

// Reads the stream of the defined database (the bytes of procedure 37's
// answer) as it is decoded, entry by entry as each arrives whole, into the
// objects the query selects: the work is done while the switch still sends
// the rest. It reads only streams whose text would read back into the same
// entries (no "|" in a name or a member list, no ":" in a name); for any
// other stream, one that breaks off or has no end byte, and a failure of
// its own, it answers none, and the stream is read as a whole instead,
// which gives what such a stream gives. Each try of the call starts it
// afresh.
class ZoneDbStreamReader : public ReplyElementVisitor {
public:
    ZoneDbStreamReader(EnumZoningObjectType query, MemberKind kind) : query_(query), kind_(std::move(kind)) {}

    xdrproc_t elementRoutine() const override;
    bool takesRuns() const noexcept override { return true; }
    void sendBegins(void const*) noexcept override { restart(0); }
    void element(char const* element, u_int index, u_int count) noexcept override {
        elements(element, index, 1, count);
    }
    void elements(char const* first, u_int index, u_int n, u_int count) noexcept override;

    // The objects of the stream of `length` bytes just decoded (caller: the
    // vector delete), when it read the whole of it up to its end byte and
    // found at least one entry; null otherwise. Throws std::bad_alloc.
    ZIRE_ObjectVector* finish(size_t length);

private:
    void restart(size_t count) noexcept;
    void read(unsigned char const* data, size_t available);
    void take(unsigned char kind, std::string_view name, std::string_view members);

    EnumZoningObjectType query_;
    MemberKind kind_;
    Objects out_;
    // The entries that name an alias or a zone, for the member kinds the
    // database's names give; their names are kept in names_ (no more than
    // the stream's bytes).
    std::vector<ZoneDbEntry> named_;
    std::unique_ptr<char[]> names_;
    size_t namesUsed_ = 0;
    // Members whose text gave no kind: typed by the names once all are read.
    std::vector<ZIRE_ZoningMemberObject*> untyped_;
    std::string member_;
    size_t count_ = 0;    // the stream's length, as its array gives it
    size_t arrived_ = 0;  // the bytes decoded so far, from the first on
    size_t at_ = 0;       // the bytes read, as whole entries or filler
    // Of the entry at at_ not yet whole: where its name's NUL is (0: not
    // found yet), and the bytes from its start on that hold no NUL it looks for.
    size_t nameEnd_ = 0;
    size_t searched_ = 0;
    bool entries_ = false;
    bool ended_ = false;  // the end byte was read
    bool failed_ = false;
};

}  // namespace zire

#endif
