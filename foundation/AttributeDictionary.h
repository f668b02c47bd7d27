// The attribute dictionary: every attribute tag the library knows, with its
// traits, value type, symbolic name and the name it carries in XML.
#ifndef TEQLITE_ATTRIBUTEDICTIONARY_H
#define TEQLITE_ATTRIBUTEDICTIONARY_H

#include <cstddef>
#include <cstdint>

#include <orvane/orvapi.h>

// Traits bit: a value written through the XML command interface is converted
// by the row's value type. Set on exactly the rows named VSTLATTR_..., which
// lead the table.
constexpr uint32_t ATTR_TRAIT_CONVERT_BY_TYPE = 0x1;

struct AttributeDictionaryEntry {
    AttributeTag tag;        // 0 only on the "-Unnamed-" row
    uint32_t traits;
    uint32_t valueType;      // the tag's high 16 bits
    char const *symbolicName;  // "" where the attribute has no symbolic name
    char const *xmlName;       // "" on the one row the XML side never names
};

// The rows in their fixed order. XML names are not unique: every lookup by
// name walks from the first row, and the earlier row answers. Five names stand
// on rows with different tags (ApplyAlarmChanges, CancelAlarmChanges,
// ZoneSetMemberOIDSet, FabricOID, SecurityTransactionDirty); PolicyMemberSet
// stands on two rows of one tag.
extern AttributeDictionaryEntry const attributeDictionary[];
extern std::size_t const attributeDictionarySize;

// The first row, in table order, whose XML name equals name exactly; null for
// a null name or when no row carries it.
AttributeDictionaryEntry const *attrEntryByXmlName(char const *name);

#endif
