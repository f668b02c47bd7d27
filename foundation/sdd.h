// sdd: the attribute container every managed object is built on.
//
// A container holds named typed attributes, named ordered sets of texts and
// named vectors of texts, plus the version object (SanElement) that builds the
// object's API record. It takes no lock: its users hold their session's lock.
// Keys, set members and vector elements order as byte strings (unsigned bytes,
// a prefix first).
#ifndef FOUNDATION_SDD_H
#define FOUNDATION_SDD_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/WWNBytes.h"

class SanElement;

// Type codes of the attribute stores.
enum : uint32_t {
    SDD_TYPE_STRING = 2002,
    SDD_TYPE_WWN = 2003,
    SDD_TYPE_USHORT = 2004,
    SDD_TYPE_SHORT = 2005,
    SDD_TYPE_ULONG = 2006,      // unsigned 32-bit
    SDD_TYPE_ULONGLONG = 2009,  // unsigned 64-bit
    SDD_TYPE_POINTER = 2010,
    SDD_TYPE_BYTES = 2011,
    SDD_TYPE_DOUBLE = 2012,
};

constexpr std::size_t SDD_VALUE_AREA = 256;

// A text that keeps up to INLINE bytes (an object identifier of a type and a
// WWN, with an index or without, as nearly every set member and object key
// is) in itself and a longer one on the heap: a module's ports, a port's
// parent and the session's key of an object cost no allocation of their own.
// It takes 32 bytes: the first says the size of a text kept in the others,
// or that the text is on the heap (its size and address kept after it).
class SddText {
public:
    static constexpr std::size_t INLINE = 31;

    SddText() noexcept {}
    explicit SddText(std::string_view text) { assign(text); }
    SddText(SddText const &other) { assign(other.view()); }
    SddText(SddText &&other) noexcept { take(other); }
    SddText &operator=(SddText const &other)
    {
        if (this != &other) {
            SddText copy(other);
            release();
            take(copy);
        }
        return *this;
    }
    SddText &operator=(SddText &&other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~SddText() { release(); }

    std::string_view view() const
    {
        if (m_bytes[0] != FAR)
            return std::string_view(reinterpret_cast<char const *>(m_bytes + 1), m_bytes[0]);
        return std::string_view(farText(), farSize());
    }
    // Replaces the text in place (the text may be a view of this one).
    void set(std::string_view text);

private:
    static constexpr unsigned char FAR = 0xff;  // the text is on the heap
    static constexpr std::size_t SIZE_AT = 8;   // where a text on the heap has its size
    static constexpr std::size_t TEXT_AT = 16;  // and its address

    bool far() const { return m_bytes[0] == FAR; }
    std::size_t farSize() const
    {
        std::size_t size;
        std::memcpy(&size, m_bytes + SIZE_AT, sizeof size);
        return size;
    }
    char *farText() const
    {
        char *text;
        std::memcpy(&text, m_bytes + TEXT_AT, sizeof text);
        return text;
    }
    void assign(std::string_view text);
    void release() noexcept;
    void take(SddText &other) noexcept;

    alignas(8) unsigned char m_bytes[32] = {};
};
static_assert(sizeof(SddText) == 32, "a text takes 32 bytes");

// One attribute. A store overwrites the type code and its own part only; the
// other parts keep what earlier stores under the same key left.
//
// The value area holds up to 256 bytes, zeros where nothing was stored. The
// first eight bytes are kept in the record itself; only a byte-array store
// longer than that gives the record the whole area (on the heap, its address
// then kept where those eight bytes were), so the many scalar, WWN and
// pointer attributes of an object model stay small: a record takes 48 bytes.
struct __atval {
    uint32_t type = 0;
    uint16_t byteLength = 0;          // written by byte-array stores only (at most 256)
private:
    bool m_widened = false;           // m_inline holds the address of the whole area
public:
    SddText text;                     // written by text stores only (an identifier in itself)

    static constexpr std::size_t INLINE_AREA = 8;

    __atval() noexcept {}
    __atval(__atval const &) = delete;
    __atval &operator=(__atval const &) = delete;
    ~__atval() { release(); }
    // Empties the record: no type, no text, a zero area of its own.
    void reset() noexcept;

    // The value area: INLINE_AREA bytes, or SDD_VALUE_AREA once widened.
    unsigned char const *value() const { return m_widened ? wide() : m_inline; }
    unsigned char *value() { return m_widened ? wide() : m_inline; }
    std::size_t valueRoom() const { return m_widened ? SDD_VALUE_AREA : INLINE_AREA; }
    // The area with room for n bytes (at most SDD_VALUE_AREA), keeping what it held.
    unsigned char *valueFor(std::size_t n);

private:
    unsigned char *wide() const
    {
        unsigned char *area;
        std::memcpy(&area, m_inline, sizeof area);
        return area;
    }
    void release() noexcept;

    alignas(8) unsigned char m_inline[INLINE_AREA] = {};
};
static_assert(sizeof(__atval) == 48, "a record takes 48 bytes");
static_assert(sizeof(unsigned char *) <= __atval::INLINE_AREA, "the record's own area holds an address");

// Orders these texts and plain ones alike as byte strings.
struct SddTextLess {
    using is_transparent = void;
    static std::string_view text(SddText const &member) { return member.view(); }
    static std::string_view text(std::string_view text) { return text; }
    template <typename A, typename B>
    bool operator()(A const &a, B const &b) const
    {
        return text(a) < text(b);
    }
};

inline bool operator==(SddText const &a, SddText const &b) { return a.view() == b.view(); }

// An ordered set of texts. A set of one member (a parent, most often) keeps
// it in itself, a set of up to SMALL members in one sorted vector (a
// module's ports), a larger one in a tree; the vector and the tree are made
// when a second member comes, so that a set takes 48 bytes.
class __setval {
public:
    static constexpr std::size_t SMALL = 256;

    void insert(std::string_view member);
    // Room for n more members where they stay in the sorted vector.
    void reserve(std::size_t n);
    void erase(std::string_view member);
    void clear();
    bool contains(std::string_view member) const;
    std::size_t size() const { return m_single ? 1 : m_many ? m_many->small.size() + m_many->more.size() : 0; }
    // The first member after the text (in byte order): false when none is.
    bool next(std::string_view after, std::string &member) const;
    // The member's place in order, or -1.
    int indexOf(std::string_view member) const;
    // Calls f(member) for every member in order, member a std::string_view.
    template <typename F>
    void forEach(F &&f) const
    {
        if (m_single)
            f(m_one.view());
        if (!m_many)
            return;
        for (SddText const &member : m_many->small)
            f(member.view());
        for (SddText const &member : m_many->more)
            f(member.view());
    }

private:
    // At most one of the three forms holds members.
    struct Many {
        std::vector<SddText> small;                  // sorted, at most SMALL
        std::set<SddText, SddTextLess> more;
    };
    bool m_single = false;            // the one member is m_one
    SddText m_one{std::string_view()};
    std::unique_ptr<Many> m_many;     // made when needed
    bool large() const { return m_many && !m_many->more.empty(); }
    bool smallEmpty() const { return !m_many || m_many->small.empty(); }
    Many &many()
    {
        if (!m_many)
            m_many.reset(new Many());
        return *m_many;
    }
};
static_assert(sizeof(__setval) == 48, "a set takes 48 bytes");

// A named vector: its elements keep identifier texts in themselves (see
// SddText), so that a container's list of members costs no allocation per
// member.
struct __vecval {
    std::vector<SddText> elements;
};

// A map made on first use, and an empty one to read while there is none.
template <typename Map>
Map &sddMade(std::unique_ptr<Map> &map)
{
    if (!map)
        map.reset(new Map());
    return *map;
}

template <typename Map>
Map const &sddOrEmpty(std::unique_ptr<Map> const &map)
{
    static Map const empty;
    return map ? *map : empty;
}

class sdd {
public:
    // Position in one named vector for the cursor walk. Changing that vector
    // invalidates the position; a stale one never reads outside the vector.
    typedef std::size_t VecIterator;

    sdd();
    ~sdd();
    sdd(sdd const &) = delete;
    sdd &operator=(sdd const &) = delete;

    bool inDestruction() const { return m_inDestruction; }

    // Attribute stores; each does nothing once destruction has started.
    void add(std::string_view key, std::string value);        // cleaned text
    void add(std::string_view key, std::string_view value);   // cleaned text
    void add(std::string_view key, char const *value);        // text (null: empty)
    // A text kept byte for byte, uncleaned: a name by which the switch knows
    // an object, which every request made from the object must carry as is.
    void addExact(std::string_view key, std::string_view value);
    void add(std::string_view key, __wwn value);
    void add(std::string_view key, void *value);              // kept, not owned
    void add(std::string_view key, char const *bytes, int count);  // at most 256 bytes
    void add(std::string_view key, unsigned short value);
    void add(std::string_view key, short value);
    void add(std::string_view key, uint32_t value);
    void add(std::string_view key, unsigned long value);      // stored as 32 bits
    void add(std::string_view key, unsigned long long value);
    void add(std::string_view key, double value);

    // Attribute reads: true when the key has a record (whatever was stored
    // last), false otherwise with the output untouched. A null output gives
    // false.
    bool exists(std::string_view key) const;
    void *get(std::string_view key);                   // the value area, or null
    bool get(std::string_view key, unsigned short *value) const;
    bool get(std::string_view key, short *value) const;
    bool get(std::string_view key, void **value) const;
    bool get(std::string_view key, uint32_t *value) const;
    bool get(std::string_view key, unsigned long *value) const;  // the 32-bit value
    bool get(std::string_view key, unsigned long long *value) const;
    bool get(std::string_view key, double *value) const;
    bool get(std::string_view key, std::string &value) const;
    // Copies the stored bytes; buffer must hold 256 bytes.
    bool get(std::string_view key, char *buffer, int *count) const;
    // The record itself, or null (for the XML dump and for tests).
    __atval const *record(std::string_view key) const;

    // Named ordered sets of texts.
    void addSet(std::string_view key, std::string member);
    void addSet(std::string_view key, sdd *other);            // the other's "OID"
    // addSet(key, others[i]) for each of the count others, in order.
    void addSet(std::string_view key, sdd *const *others, std::size_t count);
    void deleteSet(std::string_view key, std::string member);
    void deleteSet(std::string_view key, sdd *other);
    void clearSet(std::string_view key);                      // the set remains
    void eraseSet(std::string_view key);                      // the same as clearSet
    bool setExists(std::string_view key) const;
    bool setExists(std::string_view key, std::string const &member) const;
    bool setExists(std::string_view key, sdd *other) const;
    int setSize(std::string_view key) const;
    bool getIndex(std::string_view key, std::string const &member, int *index) const;
    bool setNext(std::string_view key, std::string &value) const;
    bool setGetAll(std::string_view key, std::list<std::string> &values) const;
    bool setGetAll(std::string_view key, std::vector<std::string> &values) const;

    // Named vectors of texts, in the order appended.
    void addVec(std::string_view key, std::string element);
    void appendVec(std::string_view key, std::string_view element);  // the same, from any text
    void addVec(std::string_view key, sdd *other);
    void deleteVec(std::string_view key, std::string element);   // first equal element
    void deleteVec(std::string_view key, sdd *other);
    void clearVec(std::string_view key);                         // the vector remains
    // clearVec, then addVec of each element in order; a vector that already
    // holds exactly these elements is left as it is (nothing is copied).
    void setVec(std::string_view key, std::vector<std::string_view> const &elements);
    bool vecExists(std::string_view key) const;
    bool vecExists(std::string_view key, std::string const &element) const;
    bool vecExists(std::string_view key, sdd *other) const;
    bool vecNext(std::string_view key, std::string &value) const;
    bool getIteratorStart(std::string_view key, VecIterator *cursor) const;
    bool vecNext(std::string_view key, std::string &value, VecIterator *cursor) const;

    // The first records of an object just made, with no attribute yet:
    // "OID" (the text, cleaned), then "WWN" when wwn is not null, then
    // "ObjType" when type is not null; the same as those three add calls.
    void addIdentity(std::string_view oid, __wwn const *wwn, unsigned short const *type);

    // True when "OID" is at least 20 characters and its 16 WWN digits are
    // not all zeros.
    bool isValidOID() const;

    SanElement *getVerObj() const { return m_verObj; }
    // Replaces the pointer; the one replaced is not destroyed here.
    void setVerObj(SanElement *verObj) { m_verObj = verObj; }

    // Text dumps (see sddXml.cpp). Append only.
    void emit_xml(std::string &out, bool encoded);
    void emit_xml_hierarchy(std::string &out, bool encoded);
    void print();

    // Where attribute, set and vector accesses begin and end. They take no
    // lock: the session's lock covers the container.
    void lockAttrReader() {}
    void lockAttrWriter() {}
    void unlockAttrReader() {}
    void unlockAttrWriter() {}
    void lockSetReader() {}
    void lockSetWriter() {}
    void unlockSetReader() {}
    void unlockSetWriter() {}

    // Set by a user of the container to make the next XML dump write nothing;
    // the dump clears it.
    uint32_t skipNextEmit;

    // Text cleaning of the text store: tab to blank, bytes below 32 and above
    // 127 dropped, blanks trimmed at both ends; input read up to its first NUL.
    static std::string cleanAttrValue(char const *text);

    // Appends text as the value of an XML attribute: the markup characters
    // & < > " ' as entity references, tab, line feed and carriage return as
    // character references, every other control byte as "?". The dumps write
    // every value, set member and vector element this way; code that builds a
    // ready-made attribute text for a vector element escapes its values with it.
    static void appendXmlValue(std::string &out, char const *text, std::size_t length);
    static void appendXmlValue(std::string &out, std::string const &text)
    {
        appendXmlValue(out, text.data(), text.size());
    }

private:
    __atval *storeRecord(std::string_view key, uint32_t type);
    __setval const *findSet(std::string_view key) const;
    __vecval const *findVec(std::string_view key) const;
    static bool otherOID(sdd *other, std::string &oid);
    void emitDump(std::string &out, bool encoded, bool hierarchy);

    // Calls f(key, record) for every attribute in key order.
    template <typename F>
    void forEachAttr(F &&f) const;

    // The first attributes stored live in the container itself, in the
    // order stored, and the others in the map's nodes; a record stays where
    // it was put until the container goes, so a pointer to a value stays
    // good while other attributes are added. Most objects of a fabric's model
    // (ports, their counters) have no more attributes than fit here and so
    // cost no allocation for them.
    static constexpr std::size_t FIRST_ATTRS = 4;
    // A name kept in the container itself: attribute and set names are
    // short, and one longer than LONGEST goes to the maps.
    struct ShortKey {
        static constexpr std::size_t LONGEST = 15;
        static bool fits(std::string_view key) { return key.size() <= LONGEST; }
        void assign(std::string_view key)
        {
            size = static_cast<unsigned char>(key.size());
            if (!key.empty())
                std::memcpy(text, key.data(), key.size());
        }
        std::string_view view() const { return std::string_view(text, size); }
        bool is(std::string_view key) const
        {
            // Names are short: compared in line, with no call.
            if (key.size() != size)
                return false;
            for (std::size_t i = 0; i < size; ++i)
                if (text[i] != key[i])
                    return false;
            return true;
        }

        unsigned char size = 0;
        char text[LONGEST];
    };
    struct FirstAttr {
        ShortKey key;
        __atval record;
    };
    FirstAttr m_first[FIRST_ATTRS];
    // The first set made lives in the container as well (a port's parent,
    // for one), the others in the map's nodes.
    ShortKey m_firstSetKey;
    __setval m_firstSet;
    // The set under key, made when missing.
    __setval &setFor(std::string_view key);
    __setval *findSetToChange(std::string_view key);
    // Calls f(key, set) for every set in key order.
    template <typename F>
    void forEachSet(F &&f) const;
    // Held in the map nodes themselves: one allocation per attribute, set or
    // vector (besides the texts they hold). Each map is made with its first
    // entry: most objects need none of them.
    std::unique_ptr<std::map<std::string, __atval, std::less<>>> m_attrs;
    std::unique_ptr<std::map<std::string, __setval, std::less<>>> m_sets;
    std::unique_ptr<std::map<std::string, __vecval, std::less<>>> m_vecs;
    SanElement *m_verObj;
    unsigned char m_firstCount = 0;
    bool m_firstSetUsed = false;
    bool m_inDestruction;
};

#endif
