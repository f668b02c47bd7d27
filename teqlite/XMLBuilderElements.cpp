// The elements of the object records: the dispatch by type code, the list
// renderer with its nesting of children into their parents, and one element
// writer per record type. Records are only read.
#include <algorithm>
#include <cstring>
#include <deque>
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
TypeRow const kTypes[] = {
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
    for (TypeRow const &row : kTypes)
        if (row.code == code)
            return &row;
    return nullptr;
}

// True when records are placed into reference elements of this name.
bool isPlaceholder(std::string_view name)
{
    for (TypeRow const &row : kTypes)
        if (row.placeholder != nullptr && name == row.placeholder)
            return true;
    return false;
}

// The search text of a reference element: "<name OID=\"oid\"".
std::string referenceKey(std::string const &name, std::string const &oid)
{
    std::string key = "<" + name + " OID=\"";
    teq::appendAttrField(key, oid.c_str(), oid.size());
    key += '"';
    return key;
}

// One group of a nested listing while it is built. Each element's text is
// stored once, with the spans of the reference elements it holds; a child
// fills the first open reference with its key, in the order the group's
// text would have, and the group is written out in one walk. This gives the
// bytes of searching the whole group text for every child and rebuilding it
// around the child, in time linear in the listing instead of quadratic.
//
// A reference element is found as the search finds it: its key is the text
// from "<" to the double quote that ends the OID value ("<name OID=\"oid\""),
// and it runs to the first ">" after the "<", with a line feed right after
// that ">". Values are escaped so that "<" starts a tag, and every element
// ends its tags inside its own text, so no key or span crosses elements.
class NestedGroup {
public:
    // Adds text at the top level, after everything in the group.
    void append(std::string text) { putOnTop(add(std::move(text))); }

    // Puts text in place of the first open reference element with key (the
    // earliest in the group's text), or at the top level when none is open.
    void place(std::string const &key, std::string text)
    {
        int const child = add(std::move(text));
        int const target = takeFirstOpen(key);
        if (target < 0) {
            putOnTop(child);
            return;
        }
        refs_[static_cast<std::size_t>(target)].child = child;
        elements_[static_cast<std::size_t>(child)].parentRef = target;
        // Only now are the child's own references open: the search that
        // placed it ran over the group before the child was in it.
        openReferences(child);
    }

    // Appends the group's text to out and empties the group.
    void writeTo(std::string &out)
    {
        struct Frame {
            std::size_t element;
            std::size_t ref;
            std::size_t pos;
        };
        std::vector<Frame> stack;
        for (int root : top_) {
            std::size_t const r = static_cast<std::size_t>(root);
            stack.push_back({r, elements_[r].firstRef, 0});
            while (!stack.empty()) {
                Frame &f = stack.back();
                Element const &e = elements_[f.element];
                std::size_t const lastRef = e.firstRef + e.refCount;
                while (f.ref < lastRef && refs_[f.ref].child < 0)
                    ++f.ref;  // an open reference stays as it was written
                if (f.ref == lastRef) {
                    out.append(e.text, f.pos, std::string::npos);
                    stack.pop_back();
                    continue;
                }
                Reference const &ref = refs_[f.ref];
                out.append(e.text, f.pos, ref.begin - f.pos);
                f.pos = ref.end;
                ++f.ref;
                std::size_t const child = static_cast<std::size_t>(ref.child);
                stack.push_back({child, elements_[child].firstRef, 0});
            }
        }
        elements_.clear();
        refs_.clear();
        top_.clear();
        open_.clear();
    }

private:
    void putOnTop(int element)
    {
        elements_[static_cast<std::size_t>(element)].topIndex = top_.size();
        top_.push_back(element);
        openReferences(element);
    }

    struct Element {
        std::string text;
        std::size_t firstRef;  // its references are refs_[firstRef, firstRef + refCount), in text order
        std::size_t refCount;
        int parentRef;         // the reference it fills, or -1 at the top level
        std::size_t topIndex;  // its place at the top level
    };
    struct Reference {
        std::size_t element;
        std::size_t begin;  // the span replaced by a child, in the element's text
        std::size_t end;
        std::size_t keyEnd;
        int child;          // the element filling it, or -1 while open
        int nextOpen;       // the next open reference with the same key, or -1
    };

    int add(std::string text)
    {
        std::size_t const id = elements_.size();
        std::size_t const firstRef = refs_.size();
        std::size_t pos = text.find('<');
        while (pos != std::string::npos) {
            std::size_t next = pos + 1;
            std::size_t const nameEnd = text.find_first_of(" <>", pos + 1);
            if (nameEnd != std::string::npos && text.compare(nameEnd, 6, " OID=\"") == 0) {
                std::size_t const quote = text.find('"', nameEnd + 6);
                std::size_t close = text.find('>', pos);
                if (quote != std::string::npos && close != std::string::npos) {
                    ++close;
                    if (close < text.size() && text[close] == '\n')
                        ++close;
                    // Only a reference some record is placed into can ever
                    // be filled; the others stay as written.
                    if (isPlaceholder(std::string_view(text).substr(pos + 1, nameEnd - pos - 1)))
                        refs_.push_back({id, pos, close, quote + 1, -1, -1});
                    next = close;
                }
            }
            pos = text.find('<', next);
        }
        elements_.push_back({std::move(text), firstRef, refs_.size() - firstRef, -1, 0});
        return static_cast<int>(id);
    }

    std::string_view keyOf(Reference const &ref) const
    {
        std::string const &text = elements_[ref.element].text;
        return std::string_view(text).substr(ref.begin, ref.keyEnd - ref.begin);
    }

    void openReferences(int element)
    {
        Element const &e = elements_[static_cast<std::size_t>(element)];
        for (std::size_t r = e.firstRef; r < e.firstRef + e.refCount; ++r) {
            auto const inserted = open_.emplace(keyOf(refs_[r]), static_cast<int>(r));
            if (!inserted.second) {
                refs_[r].nextOpen = inserted.first->second;
                inserted.first->second = static_cast<int>(r);
            }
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
    int takeFirstOpen(std::string const &key)
    {
        auto const found = open_.find(std::string_view(key));
        if (found == open_.end())
            return -1;
        int best = found->second;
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
        else if (after >= 0)
            found->second = after;
        else
            open_.erase(found);
        return best;
    }

    // A deque keeps every element's text where it is, so the keys of open_
    // stay valid while elements are added.
    std::deque<Element> elements_;
    std::vector<Reference> refs_;
    std::vector<int> top_;
    std::unordered_map<std::string_view, int> open_;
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
    std::string listing;
    // Each record is written once, in the pass that places it, into a
    // scratch text that keeps its capacity from record to record; the group
    // keeps an exact copy of it (one allocation per element instead of the
    // text's growth by doubling).
    NestedGroup group;
    std::string scratch;
    for (int pass = 1; pass <= 2; ++pass) {
        for (ObjTypeGeneric *const *entry = list; *entry != nullptr; ++entry) {
            TypeRow const *row = rowOf((*entry)->objType);
            Place const place = row == nullptr ? Place::None : row->place;
            bool const group1 = (place == Place::Group || place == Place::GroupError) && pass == 1;
            bool const placed =
                (place == Place::FirstPass && pass == 1) || (place == Place::SecondPass && pass == 2);
            if (!group1 && !placed)
                continue;
            scratch.clear();
            int const rc = FormXML(*entry, scratch, enc);
            if (rc != 0)
                return rc;
            std::string element(scratch);
            if (group1) {
                if (place == Place::Group)
                    group.writeTo(listing);
                group.append(std::move(element));
            } else {
                std::string const oid((*entry)->oid.oid, strnlen((*entry)->oid.oid, ORV_OID_TEXT_LEN));
                group.place(referenceKey(row->placeholder, oid), std::move(element));
            }
        }
    }
    group.writeTo(listing);
    out += listing;
    return 0;
}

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
