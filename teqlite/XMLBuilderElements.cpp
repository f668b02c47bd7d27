// The elements of the object records: the dispatch by type code, the list
// renderer with its nesting of children into their parents, and one element
// writer per record type. Records are only read.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "teqlite/TeqDomReader.h"
#include "teqlite/XMLBuilder.h"
#include "teqlite/XMLElementText.h"
#include "teqlite/XmlText.h"

namespace {

using teq::kBuilderSource;
using teq::openElement;
using teq::singleReference;

ObjTypeGeneric const *head(void const *record)
{
    return static_cast<ObjTypeGeneric const *>(record);
}

// A list of 16-character address fields ended by an empty one; null is empty.
template <class F>
void eachAddress(char const (*list)[16], F f)
{
    if (list == nullptr)
        return;
    for (; list[0][0] != '\0'; ++list)
        f(list[0]);
}

enum class Place { None, FirstPass, SecondPass, Group, GroupError };

struct TypeRow {
    uint16_t code;
    char const *element;
    Place place;
    char const *placeholder;
};

// The element and the place in a nested list of every type code that has an
// element.
constexpr TypeRow kTypes[] = {
    {1, "Port", Place::FirstPass, "Port"},
    {2, "Switch", Place::FirstPass, "Switch"},
    {4, "Node", Place::FirstPass, "Owner"},
    {5, "Device", Place::FirstPass, "Device"},
    {7, "HBA", Place::FirstPass, "HBA"},
    {9, "Fabric", Place::Group, nullptr},
    {10, "Zone", Place::None, nullptr},
    {11, "ZoneSet", Place::None, nullptr},
    {15, "Platform", Place::None, nullptr},
    {17, "Route", Place::None, nullptr},
    {18, "PortStats", Place::None, nullptr},
    {19, "PortErrors", Place::None, nullptr},
    {20, "ZoneAlias", Place::None, nullptr},
    {21, "ZoningCapabilities", Place::FirstPass, "ZoningCapabilities"},
    {22, "ZoneMember", Place::None, nullptr},
    {23, "PortModule", Place::FirstPass, "PortModule"},
    {24, "FullZoneDB", Place::None, nullptr},
    {25, "ActiveZoneDB", Place::None, nullptr},
    {26, "NPort", Place::FirstPass, "AttchPort"},
    {32, "SecurityCapabilities", Place::None, nullptr},
    {33, "ActivePolicySet", Place::None, nullptr},
    {34, "ActivePolicy", Place::None, nullptr},
    {36, "KTClassArea", Place::None, nullptr},
    {37, "KTThresholdEntry", Place::None, nullptr},
    {38, "SwitchEnclosure", Place::SecondPass, "EnclosureObject"},
    {41, "ThresholdEvent", Place::None, nullptr},
    {48, "DefinedPolicySet", Place::None, nullptr},
    {49, "DefinedPolicy", Place::None, nullptr},
    {50, "SecurityStats", Place::None, nullptr},
    {51, "CP", Place::SecondPass, "CP"},
    {52, "WWNCard", Place::SecondPass, "WWNCard"},
    {53, "Blade", Place::SecondPass, "Blade"},
    {54, "PortAvailability", Place::None, nullptr},
    {55, "KTClass", Place::None, nullptr},
    {64, "ISL", Place::None, nullptr},
    {68, "Session", Place::None, nullptr},
    {69, "SNMPCfg", Place::None, nullptr},
    {70, "KtFruCfg", Place::None, nullptr},
    {81, "ELSNodeRNID", Place::None, nullptr},
    {82, "ELSLIRR", Place::None, nullptr},
    {83, "ELSRLIR", Place::None, nullptr},
    {84, "ELSSwitchRNID", Place::None, nullptr},
    {97, "DiagPortProfile", Place::None, nullptr},
    {112, "SwitchSupportLog", Place::None, nullptr},
    {113, "SwitchErrorLog", Place::None, nullptr},
    {114, "PortLog", Place::None, nullptr},
    {115, "FRULog", Place::None, nullptr},
    {116, "SwitchFSPFInterface", Place::None, nullptr},
    {117, "SwitchMemoryUsage", Place::None, nullptr},
    {118, "SwitchStatus", Place::None, nullptr},
    {119, "SwitchVoltageLevel", Place::None, nullptr},
    {120, "SwitchCoreFiles", Place::None, nullptr},
    {128, "KVRCapabilities", Place::None, nullptr},
    {129, "KVRMatrix", Place::None, nullptr},
    {130, "KVRMonitors", Place::None, nullptr},
    {131, "KVROpResults", Place::None, nullptr},
    {144, "SwitchGIF", Place::None, nullptr},
    {0xF000, "DomainPortRefObject", Place::None, nullptr},
    {0xFF00, "Error", Place::GroupError, nullptr},
    {0xFFF7, "WWNObject", Place::None, nullptr},
    {0xFFF8, "WWNObject", Place::None, nullptr},
    {0xFFF9, "WWNObject", Place::None, nullptr},
    {0xFFFB, "UndefinedZoningObject", Place::None, nullptr},
};

TypeRow const *rowOf(uint16_t code)
{
    // The rows are in the order of their codes.
    TypeRow const *const last = kTypes + sizeof kTypes / sizeof kTypes[0];
    TypeRow const *const row =
        std::lower_bound(kTypes, last, code, [](TypeRow const &r, uint16_t c) { return r.code < c; });
    return row != last && row->code == code ? row : nullptr;
}

constexpr int placeholderCount()
{
    int count = 0;
    for (TypeRow const &row : kTypes)
        count += row.placeholder != nullptr ? 1 : 0;
    return count;
}
static_assert(placeholderCount() <= 64, "a nested listing keeps the placeholder names it wants in 64 bits");

// The names of the reference elements records are placed into, by length,
// each with its number.
struct Placeholders {
    static constexpr std::size_t kLongest = 32;
    struct Name {
        std::string_view text;
        int number;
    };
    std::vector<Name> byLength[kLongest + 1];
    int count = 0;
    Placeholders()
    {
        for (TypeRow const &row : kTypes) {
            std::string_view const name = row.placeholder == nullptr ? std::string_view() : row.placeholder;
            if (!name.empty() && name.size() <= kLongest)
                byLength[name.size()].push_back({name, count++});
        }
    }
};

Placeholders const kPlaceholders;

// The number of the placeholder name, -1 when records are never placed into
// reference elements of this name.
int placeholderNumber(std::string_view name)
{
    if (name.size() > Placeholders::kLongest)
        return -1;
    for (Placeholders::Name const &candidate : kPlaceholders.byLength[name.size()])
        if (candidate.text[0] == name[0] && std::memcmp(candidate.text.data(), name.data(), name.size()) == 0)
            return candidate.number;
    return -1;
}

bool isPlaceholder(std::string_view name) { return placeholderNumber(name) >= 0; }

// The hash of a key text, eight bytes at a time; the slot of a table is
// taken from its low bits.
uint64_t keyHash(std::string_view text, uint64_t seed)
{
    uint64_t h = 0x9e3779b97f4a7c15ull ^ seed ^ (text.size() * 0xff51afd7ed558ccdull);
    char const *p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 29;
    }
    if (n > 0) {
        uint64_t word = 0;
        std::memcpy(&word, p, n);
        h = (h ^ word) * 0xc4ceb9fe1a85ec53ull;
    }
    h ^= h >> 32;
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 29);
}

// The search text of a reference element, "<name OID=\"oid\"", appended to key.
void appendReferenceKey(std::string &key, char const *name, char const *oid, std::size_t oidLength)
{
    key += '<';
    key += name;
    key.append(" OID=\"", 6);
    teq::appendAttrField(key, oid, oidLength);
    key += '"';
}

std::string referenceKey(std::string const &name, std::string const &oid)
{
    std::string key;
    appendReferenceKey(key, name.c_str(), oid.c_str(), oid.size());
    return key;
}

// One group of a nested listing while it is built, for the listings whose
// trees are deeper than DirectNesting (below) writes in place. Each element's text is
// written once, with the spans of the reference elements it holds; a child
// fills the first open reference with its key, in the order the group's
// text would have, and the group is written out in one walk. This gives the
// bytes of searching the whole group text for every child and rebuilding it
// around the child, in time linear in the listing instead of quadratic.
//
// The reference elements of an element are those its writers recorded as
// they emitted them (a text that merely looks like one is none): its key is
// the text from "<" to the double quote that ends the OID value
// ("<name OID=\"oid\""), and it runs to its ">" and the line feed after it,
// the span a search for the key would replace.
//
// The elements are written one after the other into blocks of text of
// moderate size, which the next group uses again; positions, not pointers,
// name them there, as a block moves when an element makes it grow. The open
// references are found by their key in a table of their own (hash, then the
// text itself).
class NestedGroup {
public:
    // The text an element is appended to, then added.
    std::string &stage()
    {
        if (blocks_.empty() || blocks_[block_].size() >= kBlockFill) {
            if (!blocks_.empty())
                ++block_;
            if (block_ == blocks_.size()) {
                blocks_.emplace_back();
                blocks_.back().reserve(kBlockSize);
            }
        }
        return blocks_[block_];
    }

    // Adds the element written at [begin, end of the stage), with the
    // reference elements recorded while it was written, at the top level,
    // after everything in the group.
    void append(std::size_t begin, std::vector<teq::ReferenceSpan> const &spans) { putOnTop(add(begin, spans)); }

    // Puts the element written at [begin, end of the stage) in place of the
    // first open reference element with key (the earliest in the group's
    // text), or at the top level when none is open.
    void place(std::string_view key, std::size_t begin, std::vector<teq::ReferenceSpan> const &spans)
    {
        int const child = add(begin, spans);
        int const target = takeFirstOpen(key);
        if (target < 0) {
            putOnTop(child);
            return;
        }
        Reference &ref = refs_[static_cast<std::size_t>(target)];
        ref.child = child;
        size_ -= ref.end - ref.begin;
        elements_[static_cast<std::size_t>(child)].parentRef = target;
        // Only now are the child's own references open: the search that
        // placed it ran over the group before the child was in it.
        openReferences(child);
    }

    // Appends the group's text to out and empties the group.
    void writeTo(std::string &out)
    {
        out.reserve(out.size() + size_);
        for (int root : top_) {
            std::size_t const r = static_cast<std::size_t>(root);
            stack_.push_back({r, elements_[r].firstRef, elements_[r].begin});
            while (!stack_.empty()) {
                Frame &f = stack_.back();
                Element const &e = elements_[f.element];
                char const *const text = blocks_[e.block].data();
                std::size_t const lastRef = e.firstRef + e.refCount;
                while (f.ref < lastRef && refs_[f.ref].child < 0)
                    ++f.ref;  // an open reference stays as it was written
                if (f.ref == lastRef) {
                    out.append(text + f.pos, e.end - f.pos);
                    stack_.pop_back();
                    continue;
                }
                Reference const &ref = refs_[f.ref];
                out.append(text + f.pos, ref.begin - f.pos);
                f.pos = ref.end;
                ++f.ref;
                std::size_t const child = static_cast<std::size_t>(ref.child);
                stack_.push_back({child, elements_[child].firstRef, elements_[child].begin});
            }
        }
        elements_.clear();
        refs_.clear();
        top_.clear();
        keys_.clear();
        std::fill(slots_.begin(), slots_.end(), -1);
        size_ = 0;
        for (std::string &b : blocks_)
            b.clear();
        block_ = 0;
    }

private:
    // An element is started in a block while it holds less than kBlockFill.
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kBlockFill = 56 * 1024;

    struct Element {
        std::size_t block;     // its text: [begin, end) of that block
        std::size_t begin;
        std::size_t end;
        std::size_t firstRef;  // its references are refs_[firstRef, firstRef + refCount), in text order
        std::size_t refCount;
        int parentRef;         // the reference it fills, or -1 at the top level
        std::size_t topIndex;  // its place at the top level
    };
    struct Reference {
        std::size_t begin;   // the span replaced by a child, in its element's block
        std::size_t end;
        std::size_t keyEnd;  // the key is [begin, keyEnd)
        std::size_t element;
        int child;           // the element filling it, or -1 while open
        int nextOpen;        // the next open reference with the same key, or -1
    };
    // A key some reference was opened with, and its open references.
    struct Key {
        uint64_t hash;
        std::size_t block;  // the key's text: that of its first reference
        std::size_t begin;
        std::size_t end;
        int open;           // the first of its open references, or -1
    };
    struct Frame {
        std::size_t element;
        std::size_t ref;
        std::size_t pos;
    };

    static uint64_t hashOf(std::string_view text) { return keyHash(text, 0); }

    void putOnTop(int element)
    {
        elements_[static_cast<std::size_t>(element)].topIndex = top_.size();
        top_.push_back(element);
        openReferences(element);
    }

    // The element's references are the recorded ones from begin on, those
    // some record is placed into: the others can never be filled and stay
    // as written.
    int add(std::size_t begin, std::vector<teq::ReferenceSpan> const &spans)
    {
        std::string const &block = blocks_[block_];
        size_ += block.size() - begin;
        std::size_t const id = elements_.size();
        std::size_t const firstRef = refs_.size();
        for (teq::ReferenceSpan const &span : spans)
            if (span.begin >= begin && isPlaceholder(std::string_view(span.name, span.nameLength)))
                refs_.push_back({span.begin, span.end, span.keyEnd, id, -1, -1});
        elements_.push_back({block_, begin, block.size(), firstRef, refs_.size() - firstRef, -1, 0});
        return static_cast<int>(id);
    }

    std::string_view textAt(std::size_t block, std::size_t begin, std::size_t end) const
    {
        return std::string_view(blocks_[block].data() + begin, end - begin);
    }

    // The key of that text and hash, -1 for none; slot is where it stands
    // in slots_, or the empty slot where it would.
    int findKey(std::string_view key, uint64_t hash, std::size_t &slot) const
    {
        std::size_t const mask = slots_.size() - 1;
        for (slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
            int const k = slots_[slot];
            if (k < 0)
                return -1;
            Key const &entry = keys_[static_cast<std::size_t>(k)];
            if (entry.hash == hash && textAt(entry.block, entry.begin, entry.end) == key)
                return k;
        }
    }

    void growSlots()
    {
        std::size_t const size = slots_.empty() ? 256 : 2 * slots_.size();
        slots_.assign(size, -1);
        std::size_t const mask = size - 1;
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            std::size_t slot = static_cast<std::size_t>(keys_[k].hash) & mask;
            while (slots_[slot] >= 0)
                slot = (slot + 1) & mask;
            slots_[slot] = static_cast<int>(k);
        }
    }

    void openReferences(int element)
    {
        Element const &e = elements_[static_cast<std::size_t>(element)];
        for (std::size_t r = e.firstRef; r < e.firstRef + e.refCount; ++r) {
            Reference &ref = refs_[r];
            std::string_view const key = textAt(e.block, ref.begin, ref.keyEnd);
            uint64_t const hash = hashOf(key);
            if (2 * (keys_.size() + 1) > slots_.size())
                growSlots();
            std::size_t slot = 0;
            int k = findKey(key, hash, slot);
            if (k < 0) {
                k = static_cast<int>(keys_.size());
                keys_.push_back({hash, e.block, ref.begin, ref.keyEnd, -1});
                slots_[slot] = k;
            }
            Key &entry = keys_[static_cast<std::size_t>(k)];
            ref.nextOpen = entry.open;
            entry.open = static_cast<int>(r);
        }
    }

    // The position of a reference in the group's text, from the top: the
    // top-level index of its outermost element, then the reference filled at
    // each level (references of one element are numbered in text order).
    void pathOf(std::size_t ref, std::vector<std::size_t> &path) const
    {
        path.clear();
        for (;;) {
            path.push_back(ref);
            Element const &e = elements_[refs_[ref].element];
            if (e.parentRef < 0) {
                path.push_back(e.topIndex);
                return;
            }
            ref = static_cast<std::size_t>(e.parentRef);
        }
    }

    bool earlier(std::size_t a, std::size_t b)
    {
        pathOf(a, pathA_);
        pathOf(b, pathB_);
        return std::lexicographical_compare(pathA_.rbegin(), pathA_.rend(), pathB_.rbegin(), pathB_.rend());
    }

    // Removes and returns the earliest open reference with key; -1 for none.
    int takeFirstOpen(std::string_view key)
    {
        if (slots_.empty())
            return -1;
        std::size_t slot = 0;
        int const k = findKey(key, hashOf(key), slot);
        if (k < 0)
            return -1;
        Key &entry = keys_[static_cast<std::size_t>(k)];
        int best = entry.open;
        if (best < 0)
            return -1;
        int bestPrev = -1;
        for (int prev = best, r = refs_[static_cast<std::size_t>(best)].nextOpen; r >= 0;
             prev = r, r = refs_[static_cast<std::size_t>(r)].nextOpen) {
            if (earlier(static_cast<std::size_t>(r), static_cast<std::size_t>(best))) {
                best = r;
                bestPrev = prev;
            }
        }
        int const after = refs_[static_cast<std::size_t>(best)].nextOpen;
        if (bestPrev >= 0)
            refs_[static_cast<std::size_t>(bestPrev)].nextOpen = after;
        else
            entry.open = after;
        return best;
    }

    std::vector<std::string> blocks_;
    std::size_t block_ = 0;  // the block being written
    std::vector<Element> elements_;
    std::vector<Reference> refs_;
    std::vector<int> top_;
    std::vector<Key> keys_;
    std::vector<int> slots_;  // open addressing over keys_, a power of two long
    std::size_t size_ = 0;    // the bytes writeTo appends
    std::vector<Frame> stack_;
    std::vector<std::size_t> pathA_;
    std::vector<std::size_t> pathB_;
};

}  // namespace

// ---------------------------------------------------------------- dispatch and lists

namespace {

// The writer of a record type, its element formed whole or not at all.
template <class R>
int formAs(int (*writer)(R const *, std::string &, bool), ObjTypeGeneric const *record, std::string &out, bool enc)
{
    return teq::formWhole(out, [&](std::string &element) {
        return writer(reinterpret_cast<R const *>(record), element, enc);
    });
}

}  // namespace

int XMLBuilder::FormXML(ObjTypeGeneric const *record, std::string &out, bool enc)
{
    if (record == nullptr)
        return -3;
    switch (record->objType) {
    case 1: return formAs(&FormXML_Port, record, out, enc);
    case 2: return formAs(&FormXML_Switch, record, out, enc);
    case 4: return formAs(&FormXML_Node, record, out, enc);
    case 5: return formAs(&FormXML_Device, record, out, enc);
    case 7: return formAs(&FormXML_HBA, record, out, enc);
    case 9: return formAs(&FormXML_Fabric, record, out, enc);
    case 10: return formAs(&FormXML_Zone, record, out, enc);
    case 11: return formAs(&FormXML_ZoneSet, record, out, enc);
    case 15: return formAs(&FormXML_Platform, record, out, enc);
    case 17: return formAs(&FormXML_Route, record, out, enc);
    case 18: return formAs(&FormXML_PortStats, record, out, enc);
    case 19: return formAs(&FormXML_PortErrors, record, out, enc);
    case 20: return formAs(&FormXML_ZoneAlias, record, out, enc);
    case 21: return formAs(&FormXML_ZoningCapabilities, record, out, enc);
    case 22: return formAs(&FormXML_ZoneMember, record, out, enc);
    case 23: return formAs(&FormXML_PortModule, record, out, enc);
    case 24: return formAs(&FormXML_FullZoneDB, record, out, enc);
    case 25: return formAs(&FormXML_ActiveZoneDB, record, out, enc);
    case 26: return formAs(&FormXML_NPort, record, out, enc);
    case 32: return formAs(&FormXML_SecurityCapabilities, record, out, enc);
    case 33: return formAs(&FormXML_ActivePolicySet, record, out, enc);
    case 34: return formAs(&FormXML_ActivePolicy, record, out, enc);
    case 36: return formAs(&FormXML_KTClassArea, record, out, enc);
    case 37: return formAs(&FormXML_KTThresholdEntry, record, out, enc);
    case 38: return formAs(&FormXML_SwitchEnclosure, record, out, enc);
    case 41: return formAs(&FormXML_ThresholdEvent, record, out, enc);
    case 48: return formAs(&FormXML_DefinedPolicySet, record, out, enc);
    case 49: return formAs(&FormXML_DefinedPolicy, record, out, enc);
    case 50: return formAs(&FormXML_SecurityStats, record, out, enc);
    case 51: return formAs(&FormXML_CP, record, out, enc);
    case 52: return formAs(&FormXML_WWNCard, record, out, enc);
    case 53: return formAs(&FormXML_Blade, record, out, enc);
    case 54: return formAs(&FormXML_PortAvailability, record, out, enc);
    case 55: return formAs(&FormXML_KTClass, record, out, enc);
    case 64: return formAs(&FormXML_ISL, record, out, enc);
    case 68: return formAs(&FormXML_Session, record, out, enc);
    case 69: return formAs(&FormXML_SNMPCfg, record, out, enc);
    case 70: return formAs(&FormXML_KtFruCfg, record, out, enc);
    case 81: return formAs(&FormXML_ELSNodeRNID, record, out, enc);
    case 82: return formAs(&FormXML_ELSLIRR, record, out, enc);
    case 83: return formAs(&FormXML_ELSRLIR, record, out, enc);
    case 84: return formAs(&FormXML_ELSSwitchRNID, record, out, enc);
    case 97: return formAs(&FormXML_DiagPortProfile, record, out, enc);
    case 112: return formAs(&FormXML_SwitchSupportLog, record, out, enc);
    case 113: return formAs(&FormXML_SwitchErrorLog, record, out, enc);
    case 114: return formAs(&FormXML_PortLog, record, out, enc);
    case 115: return formAs(&FormXML_FRULog, record, out, enc);
    case 116: return formAs(&FormXML_SwitchFSPFInterface, record, out, enc);
    case 117: return formAs(&FormXML_SwitchMemoryUsage, record, out, enc);
    case 118: return formAs(&FormXML_SwitchStatus, record, out, enc);
    case 119: return formAs(&FormXML_SwitchVoltageLevel, record, out, enc);
    case 120: return formAs(&FormXML_SwitchCoreFiles, record, out, enc);
    case 128: return formAs(&FormXML_KVRCapabilities, record, out, enc);
    case 129: return formAs(&FormXML_KVRMatrix, record, out, enc);
    case 130: return formAs(&FormXML_KVRMonitors, record, out, enc);
    case 131: return formAs(&FormXML_KVROpResults, record, out, enc);
    case 144: return formAs(&FormXML_SwitchGIF, record, out, enc);
    case 0xF000: return formAs(&FormXML_DomainPortRefObject, record, out, enc);
    case 0xFF00: return formAs(&FormXML_Error, record, out, enc);
    case 0xFFF7:
    case 0xFFF8:
    case 0xFFF9: return formAs(&FormXML_WWNObject, record, out, enc);
    case 0xFFFB: return formAs(&FormXML_UndefinedZoningObject, record, out, enc);
    default: return 0;
    }
}

namespace {
int formNested(ObjTypeGeneric *const *list, std::string &out, bool enc);
}  // namespace

int XMLBuilder::FormXML(ObjTypeGeneric *const *list, std::string &out, bool enc, bool nest)
{
    if (list == nullptr)
        return 0;
    // The listing is appended whole: an element that cannot be formed (-2)
    // leaves nothing of the listing behind.
    if (!nest) {
        std::size_t const mark = out.size();
        for (ObjTypeGeneric *const *entry = list; *entry != nullptr; ++entry) {
            int const rc = FormXML(*entry, out, enc);
            if (rc != 0) {
                out.resize(mark);
                return rc;
            }
        }
        return 0;
    }
    // Memory running out in the nesting itself gives -2 as well; either
    // leaves out as it was.
    return teq::formWhole(out, [&](std::string &whole) { return formNested(list, whole, enc); });
}

namespace {

// Installs a listener on the calling thread for its lifetime.
class InstallListener {
public:
    explicit InstallListener(teq::ReferenceListener *listener) : previous_(teq::threadReferenceListener())
    {
        teq::threadReferenceListener() = listener;
    }
    ~InstallListener() { teq::threadReferenceListener() = previous_; }
    InstallListener(InstallListener const &) = delete;
    InstallListener &operator=(InstallListener const &) = delete;

private:
    teq::ReferenceListener *previous_;
};

// Where a record of that row goes in a pass of the nested listing.
enum class Step { Skip, Top, Group, Place };

Step stepOf(TypeRow const *row, int pass)
{
    Place const place = row == nullptr ? Place::None : row->place;
    if (pass == 1 && place == Place::Group)
        return Step::Group;
    if (pass == 1 && place == Place::GroupError)
        return Step::Top;
    if ((pass == 1 && place == Place::FirstPass) || (pass == 2 && place == Place::SecondPass))
        return Step::Place;
    return Step::Skip;
}

// The nested listing written straight into its place, every record once.
//
// The listing's rules take the records in the order of their passes (a
// fabric record starting a new group) and put each placed record into the
// earliest reference element of its key among those open in its group, the
// references of the records before it, or at the top of the group when none
// is open. Put the other way round, which gives the same tree: a reference
// element, met in the order of the text, holds the earliest record of its
// key not yet placed that comes after the record the reference belongs to;
// the top of a group holds, in order, each of its records that no reference
// took. So the group is written from its first record on, and each time a
// writer has emitted a reference element that holds a record, the element
// gives way to the record's own, written there and then, and the writer goes
// on after it. Which records can fill a reference is known before any text
// is written: their keys come from the records alone.
//
// Records nested deeper than kDeepest, or a reference that does not end
// the text when it is told, make the listing be written through
// NestedGroup instead (kWriteStaged).
class DirectNesting final : public teq::ReferenceListener {
public:
    static constexpr int kWriteStaged = 1;

    DirectNesting(ObjTypeGeneric *const *list, bool enc) : enc_(enc)
    {
        std::size_t records = 0;
        while (list[records] != nullptr)
            ++records;
        entries_.reserve(records);
        // At least half again as many slots as records, so keys (one or
        // more records each) fill at most two thirds: the table never grows.
        std::size_t slots = 256;
        while (slots < records + records / 2)
            slots *= 2;
        slots_.assign(slots, Slot{0, kNone});
        writing_.reserve(kDeepest + 2);
        std::vector<std::pair<ObjTypeGeneric const *, TypeRow const *>> second;
        for (ObjTypeGeneric *const *entry = list; *entry != nullptr; ++entry) {
            // The records' heads are read here one after the other; the
            // records lie anywhere in memory.
            if (static_cast<std::size_t>(entry - list) + kHeadsAhead < records)
                __builtin_prefetch(entry[kHeadsAhead]);
            TypeRow const *const row = rowOf((*entry)->objType);
            if (stepOf(row, 2) == Step::Place)
                second.emplace_back(*entry, row);
            else
                add(*entry, row, 1);
        }
        for (auto const &[record, row] : second)
            add(record, row, 2);
        groups_.push_back(static_cast<uint32_t>(entries_.size()));
    }

    // Appends the listing to out: 0, a writer's failure, or kWriteStaged
    // (out then holds a part of the listing, which the caller takes back).
    int write(std::string &out)
    {
        text = &out;
        InstallListener const install(this);
        uint32_t groupBegin = 0;
        for (std::size_t g = 0; g < groups_.size() && state_ == 0; ++g) {
            group_ = static_cast<uint32_t>(g);
            for (uint32_t e = groupBegin; e < groups_[g] && state_ == 0; ++e)
                if (!entries_[e].placed) {
                    entries_[e].placed = true;
                    writeEntry(out, e);
                }
            groupBegin = groups_[g];
        }
        return state_;
    }

    bool listensFor(char const *name, std::size_t nameLength) const override
    {
        return wantedNumber(name, nameLength) >= 0;
    }

    // Unencoded, the identifier a reference is written with is the OID
    // escaped: the record it holds is known before it is written, and is
    // written in its place instead. Encoded attribute names make no
    // reference the listing's rules know; those and the rare identifiers
    // below take the way through the written text (referenceWritten).
    Before beforeReference(std::string &out, char const *name, std::size_t nameLength, OID_t const &oid,
                           bool enc) override
    {
        if (enc)
            return Before::Tell;
        if (state_ != 0)
            return Before::Write;
        int const number = wantedNumber(name, nameLength);
        if (number < 0)
            return Before::Write;
        std::string_view const written = asWritten(oid, escapedOid_);
        // A ">" in the identifier (left unescaped in attributes) ends the
        // element where the listing's rules see it end: that one takes the
        // way through the written text.
        if (std::memchr(written.data(), '>', written.size()) != nullptr)
            return Before::Tell;
        uint32_t const child = earliestAfter(written, number, writing_.back());
        if (child == kNone)
            return Before::Write;
        if (writing_.size() > kDeepest) {
            state_ = kWriteStaged;
            return Before::Write;
        }
        entries_[child].placed = true;
        writeEntry(out, child);
        return Before::Placed;
    }

    // The record the next reference will hold is fetched into the cache
    // while the one before it is written, and the table slot of the one
    // after that: records placed into references are written out of the
    // list's order, where each would otherwise wait for memory. Only a hint:
    // a record whose key merely hashes alike is fetched as well.
    void comingReferences(char const *name, std::size_t nameLength, OID_t const *coming, bool enc) override
    {
        if (enc || state_ != 0 || writing_.empty())
            return;
        int const number = wantedNumber(name, nameLength);
        if (number < 0)
            return;
        uint32_t const mask = static_cast<uint32_t>(slots_.size() - 1);
        // The slot after next is only fetched: its OID is taken as it
        // stands, which is how nearly every OID is written.
        if (coming[1].oid[0] != '\0') {
            std::string_view const later(coming[1].oid, strnlen(coming[1].oid, ORV_OID_TEXT_LEN));
            __builtin_prefetch(&slots_[hashOf(later, group_, number) & mask]);
        }
        uint32_t const hash = hashOf(asWritten(coming[0], escapedOid_), group_, number);
        uint32_t const first = probe(hash, [&](uint32_t e) { return entries_[e].number == number; });
        uint32_t const e = unplacedFrom(first, writing_.back());
        if (e == kNone)
            return;
        char const *const record = reinterpret_cast<char const *>(entries_[e].record);
        for (std::size_t line = 0; line < kFetchedBytes; line += 64)
            __builtin_prefetch(record + line);
    }

    void referenceWritten(std::string &out, std::size_t begin, char const *name, std::size_t nameLength) override
    {
        if (state_ != 0)
            return;
        int const number = wantedNumber(name, nameLength);
        if (number < 0)
            return;
        teq::ReferenceSpan span;
        if (!teq::referenceSpan(out, begin, name, nameLength, span))
            return;
        std::size_t const value = begin + 1 + nameLength + 6;  // after `<name OID="`
        std::string_view const oid(out.data() + value, span.keyEnd - 1 - value);
        uint32_t const child = earliestAfter(oid, number, writing_.back());
        if (child == kNone)
            return;
        if (span.end != out.size() || writing_.size() > kDeepest) {
            state_ = kWriteStaged;
            return;
        }
        entries_[child].placed = true;
        out.resize(span.begin);
        writeEntry(out, child);
    }

private:
    static constexpr std::size_t kDeepest = 48;
    static constexpr std::size_t kFetchedBytes = sizeof(ObjTypePort);  // the largest record of most listings
    static constexpr std::size_t kHeadsAhead = 8;
    static constexpr uint32_t kNone = UINT32_MAX;

    // A record of the listing. One placed by a key (a placeholder name and
    // its OID as a reference writes it, escaped) is found through slots_
    // by the first record of its key in its group; the others of that key
    // follow it through next, in the order of their passes.
    struct Entry {
        ObjTypeGeneric const *record;
        uint32_t next;    // the next record of its key, or kNone
        int8_t number;    // its placeholder name's, -1 for none
        bool escaped;     // its OID is written otherwise: see escaped_
        bool placed;
    };

    // The record in its pass.
    void add(ObjTypeGeneric const *record, TypeRow const *row, int pass)
    {
        Step const step = stepOf(row, pass);
        if (step == Step::Skip)
            return;
        if (step == Step::Group)
            groups_.push_back(static_cast<uint32_t>(entries_.size()));
        uint32_t const e = static_cast<uint32_t>(entries_.size());
        entries_.push_back({record, kNone, -1, false, false});
        if (step != Step::Place)
            return;
        Entry &entry = entries_.back();
        entry.number = static_cast<int8_t>(placeholderNumber(row->placeholder));
        wanted_ |= uint64_t(1) << entry.number;
        group_ = static_cast<uint32_t>(groups_.size());
        std::string written;
        std::string_view oid = asWritten(record->oid, written);
        if (oid.data() == written.data()) {
            entry.escaped = true;
            oid = escaped_.emplace(e, std::move(written)).first->second;
        }
        uint32_t const hash = hashOf(oid, group_, entry.number);
        uint32_t const first = find(oid, entry.number, hash);
        if (first == kNone) {
            uint32_t const mask = static_cast<uint32_t>(slots_.size() - 1);
            uint32_t slot = hash & mask;
            while (slots_[slot].entry != kNone)
                slot = (slot + 1) & mask;
            slots_[slot] = Slot{hash, e};
            return;
        }
        uint32_t last = first;
        while (entries_[last].next != kNone)
            last = entries_[last].next;
        entries_[last].next = e;
    }

    // The number of a placeholder name some record of the listing is placed
    // by, or -1.
    int wantedNumber(char const *name, std::size_t nameLength) const
    {
        int const number = placeholderNumber(std::string_view(name, nameLength));
        return number >= 0 && (wanted_ & (uint64_t(1) << number)) != 0 ? number : -1;
    }

    // The OID as a reference writes it: the text itself when it is plain,
    // else its escaped form, written into scratch.
    static std::string_view asWritten(OID_t const &oid, std::string &scratch)
    {
        std::string_view const text(oid.oid, strnlen(oid.oid, ORV_OID_TEXT_LEN));
        if (teq::attrTextIsPlain(text.data(), text.size()))
            return text;
        scratch.clear();
        teq::appendAttrField(scratch, text.data(), text.size());
        return scratch;
    }

    static uint32_t hashOf(std::string_view oid, uint32_t group, int number)
    {
        uint32_t const h = static_cast<uint32_t>(keyHash(oid, (uint64_t(group) << 8) | uint64_t(number)));
        return h == 0 ? 1 : h;
    }

    std::string_view writtenOid(uint32_t e) const
    {
        Entry const &entry = entries_[e];
        if (entry.escaped)
            return escaped_.find(e)->second;
        return std::string_view(entry.record->oid.oid, strnlen(entry.record->oid.oid, ORV_OID_TEXT_LEN));
    }

    // The first entry of a slot with that hash that is the one, or kNone.
    template <class Same>
    uint32_t probe(uint32_t hash, Same same) const
    {
        uint32_t const mask = static_cast<uint32_t>(slots_.size() - 1);
        for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
            uint32_t const e = slots_[slot].entry;
            if (e == kNone)
                return kNone;
            if (slots_[slot].hash == hash && same(e))
                return e;
        }
    }

    // The first record of this group with that key, or kNone.
    uint32_t find(std::string_view oid, int number, uint32_t hash) const
    {
        return probe(hash, [&](uint32_t e) {
            return entries_[e].number == number && groupOf(e) == group_ && writtenOid(e) == oid;
        });
    }

    // From record e of a key on, the first not yet placed after entry owner;
    // kNone for none.
    uint32_t unplacedFrom(uint32_t e, uint32_t owner) const
    {
        while (e != kNone && (e <= owner || entries_[e].placed))
            e = entries_[e].next;
        return e;
    }

    uint32_t groupOf(uint32_t e) const
    {
        return static_cast<uint32_t>(std::upper_bound(groups_.begin(), groups_.end(), e) - groups_.begin());
    }

    // The earliest record of the key, not yet placed, after entry owner;
    // kNone for none.
    uint32_t earliestAfter(std::string_view oid, int number, uint32_t owner) const
    {
        return unplacedFrom(find(oid, number, hashOf(oid, group_, number)), owner);
    }

    void writeEntry(std::string &out, uint32_t e)
    {
        writing_.push_back(e);
        int const rc = XMLBuilder::FormXML(entries_[e].record, out, enc_);
        writing_.pop_back();
        if (rc != 0 && state_ == 0)
            state_ = rc;
    }

    bool const enc_;
    std::vector<Entry> entries_;      // the records of both passes, in their order
    std::vector<uint32_t> groups_;    // the start of each group after the first, then the end
    // Open addressing over the first records of keys, each slot with its
    // key's hash: a search that finds nothing reads no record entry.
    struct Slot {
        uint32_t hash;
        uint32_t entry;  // kNone for an empty slot
    };
    std::vector<Slot> slots_;
    std::unordered_map<uint32_t, std::string> escaped_;  // the written OIDs that differ from the records'
    std::vector<uint32_t> writing_;   // the records being written, outermost first
    std::string escapedOid_;          // a reference's OID as written, when escaping changes it
    uint64_t wanted_ = 0;             // the placeholder names some record is placed by
    uint32_t group_ = 0;
    int state_ = 0;
};

// Records the reference elements the writers emit, for NestedGroup.
class SpanRecorder final : public teq::ReferenceListener {
public:
    std::vector<teq::ReferenceSpan> spans;
    void referenceWritten(std::string &out, std::size_t begin, char const *name, std::size_t nameLength) override
    {
        teq::ReferenceSpan span;
        if (teq::referenceSpan(out, begin, name, nameLength, span))
            spans.push_back(span);
    }
};

// The nested listing appended to out through NestedGroup: each record is
// written once, in the pass that places it, into the group's blocks.
int formStaged(ObjTypeGeneric *const *list, std::string &out, bool enc)
{
    NestedGroup group;
    std::string key;
    SpanRecorder recorder;
    InstallListener const install(&recorder);
    for (int pass = 1; pass <= 2; ++pass) {
        for (ObjTypeGeneric *const *entry = list; *entry != nullptr; ++entry) {
            TypeRow const *const row = rowOf((*entry)->objType);
            Step const step = stepOf(row, pass);
            if (step == Step::Skip)
                continue;
            if (step == Step::Group)
                group.writeTo(out);
            std::string &stage = group.stage();
            std::size_t const begin = stage.size();
            recorder.text = &stage;
            recorder.spans.clear();
            int const rc = XMLBuilder::FormXML(*entry, stage, enc);
            recorder.text = nullptr;
            if (rc != 0)
                return rc;
            if (step != Step::Place) {
                group.append(begin, recorder.spans);
            } else {
                key.clear();
                appendReferenceKey(key, row->placeholder, (*entry)->oid.oid,
                                   strnlen((*entry)->oid.oid, ORV_OID_TEXT_LEN));
                group.place(key, begin, recorder.spans);
            }
        }
    }
    group.writeTo(out);
    return 0;
}

// The nested listing appended to out.
int formNested(ObjTypeGeneric *const *list, std::string &out, bool enc)
{
    std::size_t const mark = out.size();
    int const rc = DirectNesting(list, enc).write(out);
    if (rc != DirectNesting::kWriteStaged)
        return rc;
    out.resize(mark);
    return formStaged(list, out, enc);
}

}  // namespace

int XMLBuilder::FindStringByName(std::string const &xml, std::string const &name, std::string const &oid,
                                 std::string &before, std::string &after)
{
    before.clear();
    after.clear();
    if (xml.empty())
        return 0;
    std::size_t const start = xml.find(referenceKey(name, oid));
    if (start == std::string::npos)
        return 0;
    std::size_t end = xml.find('>', start);
    if (end == std::string::npos)
        return 0;
    ++end;
    if (end < xml.size() && xml[end] == '\n')
        ++end;
    before = xml.substr(0, start);
    after = xml.substr(end);
    return 1;
}

int XMLBuilder::ExpandElement(std::string &xml, std::string const &name, std::string const &oid,
                              std::string const &child)
{
    std::string before;
    std::string after;
    if (FindStringByName(xml, name, oid, before, after) == 0)
        return 0;
    xml = before + child + after;
    return 1;
}

// ---------------------------------------------------------------- elements

int XMLBuilder::FormXML_Session(ObjTypeSession const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Session", kBuilderSource);
    openElement("Session", head(r), out, enc);
    EmitUnsignedLong(out, static_cast<uint32_t>(r->accessPermission), "AccessPermission", enc);
    EmitLong(out, static_cast<int32_t>(r->startTime), "StartTime", enc);
    EmitLong(out, static_cast<int32_t>(r->lastAccessTime), "LastAccessTime", enc);
    EmitUnsignedLong(out, r->accessCount, "AccessCount", enc);
    EmitLong(out, static_cast<int32_t>(r->transactionLock), "TransactionLock", enc);
    EmitUnsignedLong(out, r->retryCount, "RetryCount", enc);
    EmitUnsignedLong(out, r->retryInterval, "RetryInterval", enc);
    out += ">\n<Fabric ";
    FormXML_OID(&r->fabric, out, enc);
    out += "/>\n";
    FormXML_OIDSet("ProxySwitch", r->pProxySwitches, out, enc);
    out += "</Session>\n";
    return 0;
}

int XMLBuilder::FormXML_Error(ObjTypeError const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Error", kBuilderSource);
    openElement("Error", head(r), out, enc);
    EmitTag(out, enc, "OriginalObjectOID");
    out += "=\"";
    teq::appendAttrField(out, r->failedObject.oid, ORV_OID_TEXT_LEN);
    out += "\" ";
    EmitUnsignedLong(out, r->failedObject.sessionId, "OriginalObjectSessionID", enc);
    EmitLongErrorCode(out, r->errorCode, "ErrorCode", enc);
    out += "/>\n";
    return 0;
}

int XMLBuilder::FormXML_Fabric(ObjTypeFabric const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Fabric", kBuilderSource);
    bool const second = (r->VersionMark & 2) != 0;
    openElement("Fabric", head(r), out, enc);
    EmitWWN_t(out, r->WWN, "WWN", enc);
    if (second)
        EmitUnsignedShort(out, r->FabricType, "FabricType", enc);
    EmitUnsignedShort(out, r->EnableEventNotifications, "EnableEventNotifications", enc);
    EmitLong(out, static_cast<int32_t>(r->VersionMark), "VersionMark", enc);
    out += ">\n";
    singleReference("Session", r->Session, out, enc);
    FormXML_OIDSet("ProxySwitch", r->ProxySwitch, out, enc);
    FormXML_OIDSet("Switch", r->Switch, out, enc);
    singleReference("ZoningCapabilities", r->ZoningCapabilities, out, enc);
    FormXML_OIDSet("ISL", r->ISL, out, enc);
    FormXML_OIDSet("Platform", r->Platform, out, enc);
    singleReference("KVRCapabilities", r->KVRCapabilities, out, enc);
    if (second)
        singleReference("SecurityCapabilities", r->SecurityCapabilities, out, enc);
    out += "</Fabric>\n";
    return 0;
}

int XMLBuilder::FormXML_Switch(ObjTypeSwitch const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Switch", kBuilderSource);
    bool const second = (r->VersionMark & 2) != 0;
    bool const third = (r->VersionMark & 4) != 0;
    openElement("Switch", head(r), out, enc);
    EmitWWN_t(out, r->WWN, "WWN", enc);
    EmitUnsignedShort(out, r->DomainId, "DomainId", enc);
    EmitUnsignedShort(out, r->SwitchRole, "SwitchRole", enc);
    EmitField(out, r->InBandAddr, 16, "InBandAddr", enc);
    EmitField(out, r->OutBandAddr, 16, "OutBandAddr", enc);
    EmitField(out, r->InBandNetMask, 16, "InBandNetMask", enc);
    EmitField(out, r->OutBandNetMask, 16, "OutBandNetMask", enc);
    EmitField(out, r->IPGateway, 16, "IPGateway", enc);
    EmitBoolean(out, r->IsManageable, "IsManageable", enc);
    EmitUnsignedShort(out, r->SwitchState, "SwitchState", enc);
    EmitUnsignedShort(out, r->SwitchStatus, "SwitchStatus", enc);
    EmitUnsignedLong(out, r->SwitchId, "SwitchId", enc);
    EmitLong(out, r->SwitchTime, "SwitchTime", enc);
    EmitInt(out, r->SwitchTimeZone, "SwitchTimeZone", enc);
    EmitString_t(out, r->VendorName, "VendorName", enc);
    EmitString_t(out, r->Model, "Model", enc);
    EmitString_t(out, r->MfgName, "MfgName", enc);
    EmitString_t(out, r->MfgModel, "MfgModel", enc);
    EmitString_t(out, r->FirmwareVersion, "FirmwareVersion", enc);
    EmitString_t(out, r->SwitchName, "SwitchName", enc);
    EmitBoolean(out, r->ZoningInstalled, "ZoningInstalled", enc);
    EmitField(out, r->LoginName, 32, "LoginName", enc);
    EmitString(out, "", "LoginPassword", enc);  // the password never leaves the library
    EmitUnsignedShort(out, r->MaxNumberOfModules, "MaxNumberOfModules", enc);
    EmitLong(out, r->APIVersion, "APIVersion", enc);
    EmitLong(out, r->VersionMark, "VersionMark", enc);
    if (second) {
        EmitUnsignedShort(out, r->HWZoningCapabilities, "HWZoningCapabilities", enc);
        EmitUnsignedShort(out, r->SWZoningCapabilities, "SWZoningCapabilities", enc);
        EmitUnsignedShort(out, r->CurrentZoningEnforcement, "CurrentZoningEnforcement", enc);
        EmitBoolean(out, r->TrunkingCapable, "TrunkingCapable", enc);
        EmitBoolean(out, r->KestruneEventsEnable, "KestruneEventsEnable", enc);
        EmitBoolean(out, r->ValidCertificateInstalled, "ValidCertificateInstalled", enc);
        EmitString_t(out, r->MfgSerialNumber, "MfgSerialNumber", enc);
        EmitUnsignedShort(out, r->QLSwitchEnabled, "QLSwitchEnabled", enc);
        EmitUnsignedShort(out, r->QLPartnerEnabled, "QLPartnerEnabled", enc);
        EmitCharArray(out, r->QLAlpaBitmap, 16, "QLAlpaBitmap", enc);
    }
    if (third) {
        EmitString(out, r->SecureBanner, "SecureBanner", enc);
        EmitUnsignedShort(out, r->BeaconEnable, "BeaconEnable", enc);
        EmitLong(out, r->UpTime, "UpTime", enc);
        EmitString_t(out, r->BootUpReason, "BootUpReason", enc);
        EmitLong(out, r->LastConfigChangeTime, "LastConfigChangeTime", enc);
        EmitUnsignedShort(out, r->RLSServiceEnable, "RLSServiceEnable", enc);
        EmitUnsignedShort(out, r->PortLogEnable, "PortLogEnable", enc);
        EmitBoolean(out, r->FICONCapable, "FICONCapable", enc);
        EmitUnsignedShort(out, r->IDIDEnable, "IDIDEnable", enc);
        EmitUnsignedShort(out, static_cast<uint16_t>(r->DomainConfirmed), "DomainConfirmed", enc);
        EmitUnsignedInt(out, r->MSCapability, "MSCapability", enc);
        EmitShort(out, r->SecFCSFailover, "SecFCSFailover", enc);
    }
    out += ">\n";
    FormXML_OIDSet("PortModule", r->PortModule, out, enc);
    singleReference("Owner", r->Owner, out, enc);
    singleReference("SwitchGIF", r->SwitchGIF, out, enc);
    if (second) {
        singleReference("EnclosureObject", r->EnclosureObject, out, enc);
        singleReference("SecurityStats", r->SecurityStats, out, enc);
        if (r->QLPartnerEnabled != 0)
            singleReference("QLPartner", r->QLPartner, out, enc);
    }
    if (third) {
        singleReference("SwitchRNIDOID", r->SwitchRNIDOID, out, enc);
        singleReference("SwitchSupportLog", r->SwitchSupportLog, out, enc);
        singleReference("SwitchErrorLog", r->SwitchErrorLog, out, enc);
        singleReference("SNMPCfg", r->SNMPCfg, out, enc);
        singleReference("SwitchFSPFInterface", r->SwitchFSPFInterface, out, enc);
        singleReference("SwitchMemoryUsage", r->SwitchMemoryUsage, out, enc);
        singleReference("SwitchStatus", r->SwitchStatusObject, out, enc);
        singleReference("SwitchVoltageLevel", r->SwitchVoltageLevel, out, enc);
        singleReference("SwitchCoreFiles", r->SwitchCoreFiles, out, enc);
        eachAddress(r->SNTPAddress, [&](char const *address) {
            out += "<SNTPAddress ";
            EmitField(out, address, 16, "IPAddress", enc);
            out += " />\n";
        });
        if (r->SysLogDIP == nullptr || r->SysLogDIP[0][0] == '\0') {
            out += "<SysLogDIP ";
            EmitString(out, "", "DIP", enc);
            out += " />\n";
        }
        eachAddress(r->SysLogDIP, [&](char const *address) {
            out += "<SysLogDIP ";
            EmitField(out, address, 16, "DIP", enc);
            out += " />\n";
        });
        out += "<DNSInfo ";
        EmitString_t(out, r->DomainName, "DomainName", enc);
        out += ">\n";
        eachAddress(r->NameServerAddrSet, [&](char const *address) {
            out += "<NameServerAddrSet ";
            EmitField(out, address, 16, "IPAddress", enc);
            out += " />\n";
        });
        out += "</DNSInfo>\n";
    }
    out += "</Switch>\n";
    return 0;
}

int XMLBuilder::FormXML_PortModule(ObjTypePortModule const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_PortModule", kBuilderSource);
    bool const second = (r->VersionMark & 2) != 0;
    openElement("PortModule", head(r), out, enc);
    EmitUnsignedShort(out, r->ModuleSlotNumber, "ModuleSlotNumber", enc);
    EmitUnsignedShort(out, r->ModulePortCount, "ModulePortCount", enc);
    EmitUnsignedShort(out, r->StartSwitchPortIndex, "StartSwitchPortIndex", enc);
    EmitUnsignedShort(out, r->PortModuleState, "PortModuleState", enc);
    EmitUnsignedShort(out, r->PortModuleStatus, "PortModuleStatus", enc);
    EmitLong(out, r->VersionMark, "VersionMark", enc);
    if (second) {
        EmitString_t(out, r->PortModuleOEMSN, "PortModuleOEMSN", enc);
        EmitString_t(out, r->PortModuleSN, "PortModuleSN", enc);
        EmitString_t(out, r->PortModuleMfgDate, "PortModuleMfgDate", enc);
        EmitString_t(out, r->PortModulePartNumber, "PortModulePartNumber", enc);
        EmitString_t(out, r->PortModuleRevision, "PortModuleRevision", enc);
        EmitUnsignedShort(out, r->PortModuleNumTempSensors, "PortModuleNumTempSensors", enc);
    }
    if ((r->VersionMark & 4) != 0)
        EmitUnsignedShort(out, r->PortModuleBeaconEnable, "PortModuleBeaconEnable", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("Port", r->Port, out, enc);
    if (second && r->PortModuleTempSensorValueSet != nullptr) {
        for (uint16_t i = 0; i < r->PortModuleNumTempSensors; ++i) {
            out += '<';
            EmitTag(out, enc, "PortModuleTempSensorValueSet");
            out += ' ';
            uint16_t const value = static_cast<uint16_t>(static_cast<uint32_t>(r->PortModuleTempSensorValueSet[i]));
            EmitUnsignedShort(out, value, "PortModuleTempSensorValue", enc);
            out += " />\n";
        }
    }
    out += "</PortModule>\n";
    return 0;
}

int XMLBuilder::FormXML_Port(ObjTypePort const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Port", kBuilderSource);
    bool const third = (r->VersionMark & 4) != 0;
    openElement("Port", head(r), out, enc);
    EmitWWN_t(out, r->WWN, "WWN", enc);
    EmitUnsignedShort(out, r->PortState, "PortState", enc);
    EmitUnsignedShort(out, r->PortStatus, "PortStatus", enc);
    EmitUnsignedShort(out, r->PortPhysicalState, "PortPhysicalState", enc);
    EmitUnsignedLong(out, r->PortId, "PortId", enc);
    EmitUnsignedShort(out, r->PortNumber, "PortNumber", enc);
    EmitUnsignedShort(out, r->PortType, "PortType", enc);
    EmitUnsignedShort(out, r->PortSpeed, "PortSpeed", enc);
    EmitUnsignedShort(out, r->PortLinkDistance, "PortLinkDistance", enc);
    EmitUnsignedShort(out, r->TxLinkRouteCost, "TxLinkRouteCost", enc);
    EmitUnsignedShort(out, r->GBICType, "GBICType", enc);
    EmitString(out, r->GBICSerialNum, "GBICSerialNum", enc);
    EmitString(out, r->GBICMfg, "GBICMfg", enc);
    EmitEncodedString(out, r->FC4Protocol, 32, "FC4Protocol", enc);
    EmitUnsignedInt(out, r->ClassOfService, "ClassOfService", enc);
    EmitLong(out, r->VersionMark, "VersionMark", enc);
    if ((r->VersionMark & 2) != 0) {
        EmitShort(out, r->TrunkMasterPortNum, "TrunkMasterPortNum", enc);
        EmitShort(out, r->TrunkDisable, "TrunkDisable", enc);
        EmitUnsignedShort(out, r->QLPortEnabled, "QLPortEnabled", enc);
    }
    if (third) {
        EmitUnsignedShort(out, r->PortEnable, "PortEnable", enc);
        EmitUnsignedShort(out, r->PortCfgPersistentEnable, "PortCfgPersistentEnable", enc);
        EmitUnsignedShort(out, r->PortCfgLockGport, "PortCfgLockGport", enc);
        EmitUnsignedShort(out, r->PortCfgLockLport, "PortCfgLockLport", enc);
        EmitUnsignedShort(out, r->PortCfgEportDisable, "PortCfgEportDisable", enc);
        EmitUnsignedShort(out, r->PortCfgISLModeEnable, "PortCfgISLModeEnable", enc);
        EmitUnsignedShort(out, r->PortCfgSpeed, "PortCfgSpeed", enc);
        EmitString_t(out, r->PortName, "PortName", enc);
        EmitUnsignedLong(out, static_cast<uint32_t>(r->PortSFPTemp), "PortSFPTemp", enc);
        EmitUnsignedLong(out, static_cast<uint32_t>(r->PortSFPRxp), "PortSFPRxp", enc);
        EmitUnsignedLong(out, static_cast<uint32_t>(r->PortSFPTxp), "PortSFPTxp", enc);
        EmitUnsignedLong(out, static_cast<uint32_t>(r->PortSFPCurrent), "PortSFPCurrent", enc);
        EmitUnsignedLong(out, static_cast<uint32_t>(r->PortSFPVoltage), "PortSFPVoltage", enc);
        EmitString_t(out, r->PortLinkInfo, "PortLinkInfo", enc);
    }
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    singleReference("PortStats", r->PortStats, out, enc);
    singleReference("PortErrors", r->PortErrors, out, enc);
    FormXML_OIDSet("AttchPort", r->AttchPort, out, enc);
    if (third) {
        singleReference("DiagProfile", r->DiagProfile, out, enc);
        singleReference("PortLog", r->PortLog, out, enc);
        singleReference("PortAvailability", r->PortAvailability, out, enc);
        singleReference("SwappedPort", r->SwappedPort, out, enc);
    }
    out += "</Port>\n";
    return 0;
}

int XMLBuilder::FormXML_NPort(ObjTypeNPort const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_NPort", kBuilderSource);
    bool const third = (r->VersionMark & 4) != 0;
    openElement("NPort", head(r), out, enc);
    EmitWWN_t(out, r->WWN, "WWN", enc);
    EmitUnsignedLong(out, r->PortId, "PortId", enc);
    EmitUnsignedShort(out, r->PortType, "PortType", enc);
    EmitEncodedString(out, r->FC4Protocol, 32, "FC4Protocol", enc);
    EmitUnsignedInt(out, r->ClassOfService, "ClassOfService", enc);
    EmitString_t(out, r->PortSymbolicName, "PortSymbolicName", enc);
    EmitLong(out, static_cast<int32_t>(r->VersionMark), "VersionMark", enc);
    if ((r->VersionMark & 2) != 0)
        EmitUnsignedShort(out, r->PortDeviceType, "PortDeviceType", enc);
    if (third) {
        EmitEncodedString(out, r->SupportedFC4Type, 32, "SupportedFC4Type", enc);
        EmitUnsignedLong(out, r->SupportedSpeed, "SupportedSpeed", enc);
        EmitUnsignedLong(out, r->MaxFrameSize, "MaxFrameSize", enc);
        EmitString_t(out, r->OsDeviceName, "OsDeviceName", enc);
    }
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    singleReference("PortErrors", r->PortErrors, out, enc);
    FormXML_OIDSet("AttchPort", r->AttchPort, out, enc);
    if (third) {
        singleReference("HBA", r->HBA, out, enc);
        FormXML_OIDSet("ELSNodeRNID", r->ELSNodeRNID, out, enc);
        singleReference("ELSLIRR", r->ELSLIRR, out, enc);
        FormXML_OIDSet("ELSRLIR", r->ELSRLIR, out, enc);
    }
    out += "</NPort>\n";
    return 0;
}

int XMLBuilder::FormXML_Node(ObjTypeNode const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Node", kBuilderSource);
    openElement("Node", head(r), out, enc);
    EmitWWN_t(out, r->WWN, "WWN", enc);
    EmitBoolean(out, static_cast<int>(r->Attached), "Attached", enc);
    EmitString_t(out, r->NodeSymbolicName, "NodeSymbolicName", enc);
    EmitLong(out, static_cast<int32_t>(r->VersionMark), "VersionMark", enc);
    out += ">\n";
    singleReference("Device", r->Device, out, enc);
    FormXML_OIDSet("Ports", r->Ports, out, enc);
    if ((r->VersionMark & 4) != 0)
        FormXML_OIDSet("HBA", r->HBA, out, enc);
    out += "</Node>\n";
    return 0;
}

int XMLBuilder::FormXML_Device(ObjTypeDevice const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Device", kBuilderSource);
    openElement("Device", head(r), out, enc);
    EmitUnsignedShort(out, r->DeviceType, "DeviceType", enc);
    uint32_t const count = r->SCSIInquiryString.length > ORV_STRING_T_LEN ? ORV_STRING_T_LEN
                                                                           : r->SCSIInquiryString.length;
    EmitEncodedString(out, reinterpret_cast<unsigned char const *>(r->SCSIInquiryString.text),
                             static_cast<int32_t>(count), "SCSIInquiryString", enc);
    out += ">\n";
    singleReference("Node", r->Node, out, enc);
    out += "</Device>\n";
    return 0;
}

int XMLBuilder::FormXML_Route(ObjTypeRoute const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Route", kBuilderSource);
    openElement("Route", head(r), out, enc);
    out += ">\n";
    FormXML_OIDSet("TxPort", r->TxPort, out, enc);
    out += "</Route>\n";
    return 0;
}
