/*
 * Stores named attributes, sorted string sets and ordered string vectors for one object. Attribute
 * stores go through storeRecord, except in the addIdentity shortcut, and reads go through record;
 * both look at a few places inside the container before the map. Sets work alike with one built-in
 * set, and SddText keeps short texts without a heap block. The destructor raises m_inDestruction
 * first, which turns later stores into no-ops, then empties attributes, sets and vectors, and
 * deletes m_verObj last.
 */
#include "foundation/sdd.h"

#include <algorithm>
#include <tuple>
#include <cstring>

#include "foundation/SanElement.h"

namespace {

// The value a set or vector map holds under key, or null.
template <typename Map>
auto findValue(Map const &map, std::string_view key) -> decltype(&map.begin()->second)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Appends the members of set to values; false when there is no set.
template <typename Container>
bool copyMembers(__setval const *set, Container &values)
{
    if (set == nullptr)
        return false;
    set->forEach([&](std::string_view member) { values.emplace_back(member.data(), member.size()); });
    return true;
}

}  // namespace

sdd::sdd() : skipNextEmit(0), m_verObj(nullptr), m_inDestruction(false) {}

sdd::~sdd()
{
    // Raised before anything is released: the stores test it, so code that reaches this container
    // during the clean-up cannot build new records or sets in it.
    m_inDestruction = true;
    lockAttrWriter();
    for (std::size_t i = 0; i < m_firstCount; ++i)
        m_first[i].record.reset();
    m_firstCount = 0;
    m_attrs.reset();
    unlockAttrWriter();
    lockSetWriter();
    m_firstSetUsed = false;
    m_firstSet.clear();
    m_sets.reset();
    m_vecs.reset();
    unlockSetWriter();
    SanElement *verObj = m_verObj;
    // Emptied before the delete, so a look at m_verObj while that object is being destroyed finds
    // null.
    m_verObj = nullptr;
    delete verObj;
}

namespace {

// True when cleaning would leave the text as it is: no byte to drop or
// change and no blank at either end.
bool alreadyClean(std::string_view text)
{
    if (text.empty())
        return true;
    if (text.front() == ' ' || text.back() == ' ')
        return false;
    // A NUL, a tab, a control or a high byte, eight bytes at a time, as
    // every identifier and name stored passes through here: a byte below 32
    // sets its top bit in (word - 0x20 a byte) & ~word, one above 127 has its
    // own top bit set.
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t tops = 0x8080808080808080ull;
    uint64_t bad = 0;
    std::size_t i = 0;
    // 'A' is 0x41, and 0x41 - 0x20 = 0x21 leaves the top bit clear. A tab is 0x09: the subtraction
    // wraps to 0xE9, whose top bit survives the & with ~0x09. A borrow can spill into the next
    // byte, but it starts only at a byte below 32, so the answer for the whole word stays right.
    auto test = [&](std::size_t at) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        bad |= (word | ((word - 32 * ones) & ~word)) & tops;
    };
    if (text.size() >= 8) {
        // For 20 bytes the words start at 0 and 8, and the closing test at 12 covers bytes 12 to
        // 19.
        for (; i + 8 <= text.size(); i += 8)
            test(i);
        // The last bytes as the last eight, some of them tested twice.
        if (i < text.size())
            test(text.size() - 8);
        return bad == 0;
    }
    // Bytes 32 to 127 become 0 to 95, while a smaller one wraps to a high value, as 9 does to 233.
    // The range has to match the one cleanAttrValue keeps.
    for (; i < text.size(); ++i)
        bad |= static_cast<unsigned char>(static_cast<unsigned char>(text[i]) - 32) > 95 ? 1u : 0u;
    return bad == 0;
}

} // namespace

std::string sdd::cleanAttrValue(char const *text)
{
    std::string result;
    if (text == nullptr)
        return result;
    result.reserve(std::strlen(text));
    for (unsigned char const *p = reinterpret_cast<unsigned char const *>(text); *p != 0; ++p) {
        unsigned char c = *p;
        // Comes before the range test, which would otherwise drop the tab and join the words on
        // either side of it.
        if (c == '\t')
            c = ' ';
        if (c < 32 || c > 127)
            continue;
        // Blanks are skipped only while nothing has been kept, so runs of blanks inside the text
        // survive. A dropped control byte does not count as kept, and a blank after it is still a
        // leading one.
        if (c == ' ' && result.empty())
            continue;
        result.push_back(static_cast<char>(c));
    }
    std::size_t end = result.size();
    while (end > 0 && result[end - 1] == ' ')
        --end;
    result.resize(end);
    return result;
}

// Gives room for n bytes, where n may be at most SDD_VALUE_AREA, the size of the block made here.
// Once wide, a record stays wide for smaller values too, until it is released.
unsigned char *__atval::valueFor(std::size_t n)
{
    if (n > INLINE_AREA && !m_widened) {
        unsigned char *area = new unsigned char[SDD_VALUE_AREA]();
        std::memcpy(area, m_inline, INLINE_AREA);
        // The inline bytes were copied out first because the block's address is now written over
        // them.
        std::memcpy(m_inline, &area, sizeof area);
        m_widened = true;
    }
    return value();
}

void __atval::release() noexcept
{
    if (m_widened)
        delete[] wide();
    m_widened = false;
}

void __atval::reset() noexcept
{
    // Has to come before the memset below, which wipes the block's address out of m_inline.
    release();
    type = 0;
    byteLength = 0;
    text = SddText();
    std::memset(m_inline, 0, sizeof m_inline);
}

// Finds or creates the record for key and stamps its type; the caller fills in the value. Both
// places are searched before anything is added, so a key has one record and storing again reuses
// it. The text and byteLength of an earlier value are left alone here.
__atval *sdd::storeRecord(std::string_view key, uint32_t type)
{
    __atval *rec = const_cast<__atval *>(record(key));
    if (rec == nullptr && m_firstCount < FIRST_ATTRS && ShortKey::fits(key)) {
        FirstAttr &first = m_first[m_firstCount++];
        first.key.assign(key);
        rec = &first.record;
    }
    if (rec == nullptr)
        rec = &sddMade(m_attrs)
                   .emplace(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple())
                   .first->second;
    rec->type = type;
    return rec;
}

// ---- attribute stores ----

void sdd::add(std::string_view key, std::string value)
{
    add(std::move(key), std::string_view(value));
}

void sdd::add(std::string_view key, std::string_view value)
{
    if (m_inDestruction)
        return;
    lockAttrWriter();
    // Identifier texts and names are mostly clean already: kept as given.
    __atval *rec = storeRecord(key, SDD_TYPE_STRING);
    // A text with a NUL inside is not clean; it takes the other branch, where the C string ends it
    // at that NUL.
    if (alreadyClean(value))
        rec->text.set(value);
    else
        rec->text = SddText(cleanAttrValue(std::string(value).c_str()));
    unlockAttrWriter();
}

void sdd::addExact(std::string_view key, std::string_view value)
{
    if (m_inDestruction)
        return;
    lockAttrWriter();
    storeRecord(key, SDD_TYPE_STRING)->text.set(value);
    unlockAttrWriter();
}

void sdd::addIdentity(std::string_view oid, __wwn const *wwn, unsigned short const *type)
{
    if (m_inDestruction)
        return;
    // With m_firstCount at 0 none of the three short names is stored yet, since a short key takes
    // a first place while one is free; the map can then hold only keys too long for ShortKey. A
    // text that needs cleaning takes the ordinary path, as the shortcut stores it unchanged.
    if (m_firstCount != 0 || !alreadyClean(oid)) {
        add("OID", oid);
        if (wwn != nullptr)
            add("WWN", *wwn);
        if (type != nullptr)
            add("ObjType", *type);
        return;
    }
    // An empty container: the records go straight into its first places,
    // with no search for a record of the same name.
    FirstAttr *at = m_first;
    // Up to three places are used without a bound test, so FIRST_ATTRS must not go below 3.
    at->key.assign("OID");
    at->record.type = SDD_TYPE_STRING;
    at->record.text.set(oid);
    ++at;
    if (wwn != nullptr) {
        at->key.assign("WWN");
        at->record.type = SDD_TYPE_WWN;
        std::memcpy(at->record.valueFor(sizeof wwn->bytes), wwn->bytes, sizeof wwn->bytes);
        ++at;
    }
    if (type != nullptr) {
        at->key.assign("ObjType");
        at->record.type = SDD_TYPE_USHORT;
        std::memcpy(at->record.valueFor(sizeof *type), type, sizeof *type);
        ++at;
    }
    // Counted only once all are filled: if storing the text throws, the container still counts as
    // empty.
    m_firstCount = static_cast<unsigned char>(at - m_first);
}

void sdd::add(std::string_view key, char const *value)
{
    add(std::move(key), std::string(value != nullptr ? value : ""));
}

void sdd::add(std::string_view key, __wwn value)
{
    if (m_inDestruction)
        return;
    std::memcpy(storeRecord(key, SDD_TYPE_WWN)->valueFor(sizeof value.bytes), value.bytes, sizeof value.bytes);
}

void sdd::add(std::string_view key, void *value)
{
    if (m_inDestruction)
        return;
    // The address itself is the value; the object it points to is neither copied nor released
    // here.
    std::memcpy(storeRecord(key, SDD_TYPE_POINTER)->valueFor(sizeof value), &value, sizeof value);
}

void sdd::add(std::string_view key, char const *bytes, int count)
{
    if (m_inDestruction)
        return;
    __atval *rec = storeRecord(key, SDD_TYPE_BYTES);
    uint16_t n = 0;
    // A null pointer or a count of 0 or less still leaves a record, with byteLength 0. Longer
    // input is cut to SDD_VALUE_AREA, the most valueFor can give.
    if (bytes != nullptr && count > 0)
        n = static_cast<uint16_t>(std::min<int>(count, static_cast<int>(SDD_VALUE_AREA)));
    if (n > 0)
        std::memcpy(rec->valueFor(n), bytes, n);
    rec->byteLength = n;
}

void sdd::add(std::string_view key, unsigned short value)
{
    if (m_inDestruction)
        return;
    std::memcpy(storeRecord(key, SDD_TYPE_USHORT)->valueFor(sizeof value), &value, sizeof value);
}

void sdd::add(std::string_view key, short value)
{
    if (m_inDestruction)
        return;
    std::memcpy(storeRecord(key, SDD_TYPE_SHORT)->valueFor(sizeof value), &value, sizeof value);
}

void sdd::add(std::string_view key, uint32_t value)
{
    if (m_inDestruction)
        return;
    std::memcpy(storeRecord(key, SDD_TYPE_ULONG)->valueFor(sizeof value), &value, sizeof value);
}

void sdd::add(std::string_view key, unsigned long value)
{
    // Stored in the same 32-bit form that the unsigned long get reads back. Where long has 64 bits
    // the upper half is dropped: 4294967301 is stored as 5.
    add(std::move(key), static_cast<uint32_t>(value));
}

void sdd::add(std::string_view key, unsigned long long value)
{
    if (m_inDestruction)
        return;
    std::memcpy(storeRecord(key, SDD_TYPE_ULONGLONG)->valueFor(sizeof value), &value, sizeof value);
}

void sdd::add(std::string_view key, double value)
{
    if (m_inDestruction)
        return;
    std::memcpy(storeRecord(key, SDD_TYPE_DOUBLE)->valueFor(sizeof value), &value, sizeof value);
}

// ---- attribute reads ----

__atval const *sdd::record(std::string_view key) const
{
    for (std::size_t i = 0; i < m_firstCount; ++i)
        if (m_first[i].key.is(key))
            return &m_first[i].record;
    if (!m_attrs)
        return nullptr;
    auto it = m_attrs->find(key);
    return it == m_attrs->end() ? nullptr : &it->second;
}

bool sdd::exists(std::string_view key) const
{
    return record(key) != nullptr;
}

void *sdd::get(std::string_view key)
{
    __atval *rec = const_cast<__atval *>(record(key));
    // Points to the record's value area, not to its text, so the characters of a string attribute
    // are not reached this way.
    return rec == nullptr ? nullptr : rec->value();
}

namespace {
template <typename T>
bool readValue(__atval const *rec, T *out)
{
    if (rec == nullptr || out == nullptr)
        return false;
    static_assert(sizeof(T) <= __atval::INLINE_AREA, "a scalar fits the record's own area");
    // The recorded type is not compared, so the caller has to ask for the type that was stored.
    // The assertion keeps the copy inside a record that was never widened.
    std::memcpy(out, rec->value(), sizeof(T));
    return true;
}
} // namespace

bool sdd::get(std::string_view key, unsigned short *value) const { return readValue(record(key), value); }
bool sdd::get(std::string_view key, short *value) const { return readValue(record(key), value); }
bool sdd::get(std::string_view key, void **value) const { return readValue(record(key), value); }
bool sdd::get(std::string_view key, uint32_t *value) const { return readValue(record(key), value); }
bool sdd::get(std::string_view key, unsigned long long *value) const { return readValue(record(key), value); }
bool sdd::get(std::string_view key, double *value) const { return readValue(record(key), value); }

bool sdd::get(std::string_view key, unsigned long *value) const
{
    uint32_t v = 0;
    if (value == nullptr || !get(key, &v))
        return false;
    *value = v;
    return true;
}

bool sdd::get(std::string_view key, std::string &value) const
{
    __atval const *rec = record(key);
    if (rec == nullptr)
        return false;
    // Only the string stores fill text, yet the call answers true for an attribute of another type
    // as well.
    value.assign(rec->text.view().data(), rec->text.view().size());
    return true;
}

bool sdd::get(std::string_view key, char *buffer, int *count) const
{
    __atval const *rec = record(key);
    if (rec == nullptr || buffer == nullptr || count == nullptr)
        return false;
    // count is only written, so the caller's buffer has to hold whatever was stored, up to
    // SDD_VALUE_AREA bytes.
    uint32_t n = std::min<uint32_t>(rec->byteLength, static_cast<uint32_t>(rec->valueRoom()));
    *count = static_cast<int>(n);
    std::memcpy(buffer, rec->value(), n);
    return true;
}

// ---- sets ----

void SddText::assign(std::string_view text)
{
    // Does not release a block already held, so it suits only a text that owns none; set replaces
    // an existing one. Byte 0 tells the two forms apart: it is the length of a text kept in place,
    // or FAR with size and address stored behind it. A length in place must therefore never equal
    // FAR.
    if (text.size() > INLINE) {
        char *far = new char[text.size()];
        std::memcpy(far, text.data(), text.size());
        std::size_t size = text.size();
        m_bytes[0] = FAR;
        std::memcpy(m_bytes + SIZE_AT, &size, sizeof size);
        std::memcpy(m_bytes + TEXT_AT, &far, sizeof far);
        return;
    }
    // An empty view may carry a null pointer, which memcpy must not be given even for 0 bytes.
    if (!text.empty())
        std::memcpy(m_bytes + 1, text.data(), text.size());
    m_bytes[0] = static_cast<unsigned char>(text.size());
}

void SddText::set(std::string_view text)
{
    if (!far() && text.size() <= INLINE) {
        // The text may be a view into these same bytes, so the ranges can overlap and memcpy would
        // not do.
        if (!text.empty())
            std::memmove(m_bytes + 1, text.data(), text.size());
        m_bytes[0] = static_cast<unsigned char>(text.size());
        return;
    }
    // Copied before the release, as the text may view the block about to go; a throwing new also
    // leaves the old text in place.
    SddText copy(text);
    release();
    take(copy);
}

void SddText::release() noexcept
{
    if (far())
        delete[] farText();
    m_bytes[0] = 0;
}

void SddText::take(SddText &other) noexcept
{
    // Takes over the other's block along with the raw bytes, so anything this text owned must be
    // released before. The other is then marked empty, or both would own the same block.
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    other.m_bytes[0] = 0;
}

namespace {

// The first member of a sorted run at or after the text.
template <typename It>
It lowerBound(It first, It last, std::string_view text)
{
    return std::lower_bound(first, last, text, SddTextLess());
}

}  // namespace

// Keeps members unique and sorted in one of three forms: a single text in m_one, a sorted vector
// of up to SMALL, and beyond that the ordered set more. Inserting "b" into an empty set puts it in
// m_one; "a" then moves it into small and is placed in front of it.
void __setval::insert(std::string_view member)
{
    if (m_single) {
        if (member == m_one.view())
            return;
        std::vector<SddText> &small = many().small;
        small.reserve(2);
        small.push_back(std::move(m_one));
        m_single = false;
    } else if (smallEmpty() && !large()) {
        m_one.set(member);
        m_single = true;
        return;
    }
    Many &set = many();
    // Members live in more or in small, not in both: while more holds any, nothing is added to
    // small.
    if (!set.more.empty()) {
        if (set.more.find(member) == set.more.end())
            set.more.insert(SddText(member));
        return;
    }
    std::vector<SddText> &small = set.small;
    // Members mostly come in order (a module's ports): those go at the end.
    if (small.size() < SMALL && (small.empty() || small.back().view() < member)) {
        small.emplace_back(member);
        return;
    }
    auto at = lowerBound(small.begin(), small.end(), member);
    if (at != small.end() && at->view() == member)
        return;
    small.insert(at, SddText(member));
    if (small.size() <= SMALL)
        return;
    // The vector now holds SMALL + 1 members. They move over in ascending order, which makes the
    // end the right hint for each, and small is then emptied so that no member is held twice.
    for (SddText &m : small)
        set.more.insert(set.more.end(), std::move(m));
    small.clear();
    small.shrink_to_fit();
}

void __setval::reserve(std::size_t n)
{
    if (large())
        return;
    // n counts the members still to come. A total above SMALL reserves nothing, since a set of
    // that size is kept in more.
    std::size_t total = (m_single ? 1 : m_many ? m_many->small.size() : 0) + n;
    if (total <= SMALL && total > (m_many ? m_many->small.capacity() : 0))
        many().small.reserve(total);
}

void __setval::erase(std::string_view member)
{
    if (m_single) {
        if (member == m_one.view()) {
            m_single = false;
            m_one = SddText(std::string_view());
        }
        return;
    }
    if (!m_many)
        return;
    if (large()) {
        auto it = m_many->more.find(member);
        if (it != m_many->more.end())
            m_many->more.erase(it);
        return;
    }
    std::vector<SddText> &small = m_many->small;
    auto at = lowerBound(small.begin(), small.end(), member);
    if (at != small.end() && at->view() == member)
        small.erase(at);
}

void __setval::clear()
{
    m_single = false;
    m_one = SddText(std::string_view());
    m_many.reset();
}

bool __setval::contains(std::string_view member) const
{
    if (m_single)
        return member == m_one.view();
    if (!m_many)
        return false;
    if (large())
        return m_many->more.find(member) != m_many->more.end();
    std::vector<SddText> const &small = m_many->small;
    auto at = lowerBound(small.begin(), small.end(), member);
    return at != small.end() && at->view() == member;
}

// Finds the smallest member greater than after, which need not be a member itself, so a walk goes
// on even if the last one returned was erased. With "a" and "c", an after of "b" gives "c". An
// empty after gives the first non-empty member, because the comparison is strict.
bool __setval::next(std::string_view after, std::string &member) const
{
    if (m_single) {
        if (!(after < m_one.view()))
            return false;
        member.assign(m_one.view().data(), m_one.view().size());
        return true;
    }
    if (!m_many)
        return false;
    if (large()) {
        auto it = m_many->more.upper_bound(after);
        if (it == m_many->more.end())
            return false;
        member.assign(it->view().data(), it->view().size());
        return true;
    }
    std::vector<SddText> const &small = m_many->small;
    auto it = std::upper_bound(small.begin(), small.end(), after, SddTextLess());
    if (it == small.end())
        return false;
    member.assign(it->view().data(), it->view().size());
    return true;
}

// The position in sorted order, which shifts when a smaller member comes or goes: "c" is at 1
// beside "a", and at 2 once "b" is inserted.
int __setval::indexOf(std::string_view member) const
{
    if (m_single)
        return member == m_one.view() ? 0 : -1;
    if (!m_many)
        return -1;
    if (!large()) {
        std::vector<SddText> const &small = m_many->small;
        auto at = lowerBound(small.begin(), small.end(), member);
        return at != small.end() && at->view() == member ? static_cast<int>(at - small.begin()) : -1;
    }
    int i = 0;
    for (SddText const &m : m_many->more) {
        if (m.view() == member)
            return i;
        ++i;
    }
    return -1;
}

// Sets and vectors refer to another container by this text alone and keep no pointer to it.
bool sdd::otherOID(sdd *other, std::string &oid)
{
    return other != nullptr && other->get("OID", oid);
}

__setval const *sdd::findSet(std::string_view key) const
{
    if (m_firstSetUsed && m_firstSetKey.is(key))
        return &m_firstSet;
    if (!m_sets)
        return nullptr;
    return findValue(*m_sets, key);
}

__setval *sdd::findSetToChange(std::string_view key)
{
    return const_cast<__setval *>(findSet(key));
}

// An existing set is looked for first, so a key does not end up in both the built-in set and the
// map. The built-in one goes to the first new key short enough for ShortKey.
__setval &sdd::setFor(std::string_view key)
{
    if (__setval *set = findSetToChange(key))
        return *set;
    if (!m_firstSetUsed && ShortKey::fits(key)) {
        m_firstSetUsed = true;
        m_firstSetKey.assign(key);
        return m_firstSet;
    }
    auto &sets = sddMade(m_sets);
    auto it = sets.find(key);
    if (it == sets.end())
        it = sets.emplace(std::string(key), __setval()).first;
    return it->second;
}

void sdd::addSet(std::string_view key, std::string member)
{
    if (m_inDestruction)
        return;
    setFor(key).insert(member);
}

void sdd::addSet(std::string_view key, sdd *other)
{
    // The other's identifier is read in place: the set keeps its own copy.
    __atval const *oid = other == nullptr ? nullptr : other->record("OID");
    if (m_inDestruction || oid == nullptr)
        return;
    setFor(key).insert(oid->text.view());
}

void sdd::addSet(std::string_view key, sdd *const *others, std::size_t count)
{
    if (m_inDestruction)
        return;
    // The set is found once and sized once for all of them.
    __setval *set = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        __atval const *oid = others[i] == nullptr ? nullptr : others[i]->record("OID");
        if (oid == nullptr)
            continue;
        // Made at the first usable identifier, so a list without one leaves no empty set behind.
        // count - i is the most that can still come, this one included.
        if (set == nullptr) {
            set = &setFor(key);
            set->reserve(count - i);
        }
        set->insert(oid->text.view());
    }
}

void sdd::deleteSet(std::string_view key, std::string member)
{
    if (m_inDestruction)
        return;
    if (__setval *set = findSetToChange(key))
        set->erase(member);
}

void sdd::deleteSet(std::string_view key, sdd *other)
{
    std::string oid;
    if (m_inDestruction || !otherOID(other, oid))
        return;
    deleteSet(std::move(key), std::move(oid));
}

void sdd::clearSet(std::string_view key)
{
    // Empties the set but keeps its key, so setExists(key) stays true and setSize gives 0.
    if (__setval *set = findSetToChange(key))
        set->clear();
}

void sdd::eraseSet(std::string_view key)
{
    clearSet(std::move(key));
}

bool sdd::setExists(std::string_view key) const
{
    return !m_inDestruction && findSet(key) != nullptr;
}

bool sdd::setExists(std::string_view key, std::string const &member) const
{
    if (m_inDestruction)
        return false;
    __setval const *set = findSet(key);
    return set != nullptr && set->contains(member);
}

bool sdd::setExists(std::string_view key, sdd *other) const
{
    std::string oid;
    return otherOID(other, oid) && setExists(key, oid);
}

int sdd::setSize(std::string_view key) const
{
    __setval const *set = findSet(key);
    return set == nullptr ? 0 : static_cast<int>(set->size());
}

bool sdd::getIndex(std::string_view key, std::string const &member, int *index) const
{
    __setval const *set = findSet(key);
    if (index == nullptr || set == nullptr)
        return false;
    int at = set->indexOf(member);
    if (at < 0)
        return false;
    *index = at;
    return true;
}

bool sdd::setNext(std::string_view key, std::string &value) const
{
    __setval const *set = findSet(key);
    if (set == nullptr)
        return false;
    // The search key is a view of value, so the answer is built in a separate string and value
    // changes only on success.
    std::string member;
    if (!set->next(value, member))
        return false;
    value = std::move(member);
    return true;
}

bool sdd::setGetAll(std::string_view key, std::list<std::string> &values) const
{
    return copyMembers(findSet(key), values);
}

bool sdd::setGetAll(std::string_view key, std::vector<std::string> &values) const
{
    return copyMembers(findSet(key), values);
}

// ---- vectors ----

__vecval const *sdd::findVec(std::string_view key) const
{
    return m_vecs ? findValue(*m_vecs, key) : nullptr;
}

void sdd::addVec(std::string_view key, std::string element)
{
    appendVec(key, element);
}

void sdd::appendVec(std::string_view key, std::string_view element)
{
    if (m_inDestruction)
        return;
    auto &vecs = sddMade(m_vecs);
    auto it = vecs.find(key);
    if (it == vecs.end())
        it = vecs.emplace(std::string(key), __vecval()).first;
    // Elements stay in order of arrival and may repeat, unlike set members.
    it->second.elements.emplace_back(element);
}

void sdd::addVec(std::string_view key, sdd *other)
{
    std::string oid;
    if (m_inDestruction || !otherOID(other, oid))
        return;
    appendVec(key, oid);
}

void sdd::deleteVec(std::string_view key, std::string element)
{
    if (m_inDestruction || element.empty())
        return;
    if (!m_vecs)
        return;
    auto it = m_vecs->find(key);
    if (it == m_vecs->end())
        return;
    std::vector<SddText> &v = it->second.elements;
    // Removes the first match only; later equal elements stay.
    auto pos = std::find_if(v.begin(), v.end(), [&](SddText const &e) { return e.view() == element; });
    if (pos != v.end())
        v.erase(pos);
}

void sdd::deleteVec(std::string_view key, sdd *other)
{
    std::string oid;
    if (m_inDestruction || !otherOID(other, oid))
        return;
    deleteVec(std::move(key), std::move(oid));
}

void sdd::clearVec(std::string_view key)
{
    if (!m_vecs)
        return;
    auto it = m_vecs->find(key);
    if (it != m_vecs->end())
        it->second.elements.clear();
}

void sdd::setVec(std::string_view key, std::vector<std::string_view> const &elements)
{
    __vecval *held = nullptr;
    if (m_vecs) {
        auto it = m_vecs->find(key);
        if (it != m_vecs->end())
            held = &it->second;
    }
    // Without a vector yet, each element is appended, and an empty list creates none. During
    // destruction appendVec adds nothing.
    if (m_inDestruction || held == nullptr) {
        clearVec(key);
        for (std::string_view element : elements)
            appendVec(key, element);
        return;
    }
    std::vector<SddText> &now = held->elements;
    if (now.size() == elements.size() &&
        std::equal(now.begin(), now.end(), elements.begin(),
                   [](SddText const &a, std::string_view b) { return a.view() == b; }))
        return;
    // The texts already there are overwritten one by one, so elements must not be views of this
    // same vector: writing place 0 could change what a later view reads.
    now.resize(elements.size());
    for (size_t i = 0; i < elements.size(); ++i)
        now[i].set(elements[i]);
}

bool sdd::vecExists(std::string_view key) const
{
    return !m_inDestruction && findVec(key) != nullptr;
}

bool sdd::vecExists(std::string_view key, std::string const &element) const
{
    if (m_inDestruction || element.empty())
        return false;
    __vecval const *vec = findVec(key);
    return vec != nullptr && std::any_of(vec->elements.begin(), vec->elements.end(),
                                         [&](SddText const &e) { return e.view() == element; });
}

bool sdd::vecExists(std::string_view key, sdd *other) const
{
    std::string oid;
    return otherOID(other, oid) && vecExists(key, oid);
}

bool sdd::vecNext(std::string_view key, std::string &value) const
{
    __vecval const *vec = findVec(key);
    if (vec == nullptr || vec->elements.empty())
        return false;
    std::vector<SddText> const &v = vec->elements;
    if (value.empty()) {
        value.assign(v.front().view());
        return true;
    }
    // value is the only record of the position and the first equal element counts, so this walk
    // needs distinct elements; the form with a cursor keeps its place among repeats.
    auto pos = std::find_if(v.begin(), v.end(), [&](SddText const &e) { return e.view() == value; });
    if (pos == v.end() || pos + 1 == v.end())
        return false;
    value.assign((pos + 1)->view());
    return true;
}

bool sdd::getIteratorStart(std::string_view key, VecIterator *cursor) const
{
    if (cursor == nullptr || findVec(key) == nullptr)
        return false;
    *cursor = 0;
    return true;
}

bool sdd::vecNext(std::string_view key, std::string &value, VecIterator *cursor) const
{
    __vecval const *vec = findVec(key);
    if (cursor == nullptr || vec == nullptr)
        return false;
    std::vector<SddText> const &v = vec->elements;
    if (*cursor >= v.size())
        return false;
    // An empty value starts from the first element again, whatever position before the end the
    // cursor held.
    VecIterator pos = value.empty() ? 0 : *cursor;
    if (pos >= v.size())
        return false;
    value.assign(v[pos].view());
    *cursor = pos + 1;
    return true;
}

// ---- identity ----

bool sdd::isValidOID() const
{
    __atval const *rec = record("OID");
    // 20 characters are 4 type digits and 16 WWN digits. Only the length and a WWN other than all
    // "0" are tested, not whether the characters are hexadecimal digits.
    if (rec == nullptr || rec->text.view().size() < 20)
        return false;
    return rec->text.view().substr(4, 16) != "0000000000000000";
}
