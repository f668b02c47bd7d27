// The elements of a fabric's zoning records: zones, zone sets, aliases, the
// zoning capabilities with the session's transaction state, the full and the
// active zone database, member names that name no known object, WWN and
// domain-and-port references. Records are only read.
#include <string>

#include "teqlite/TeqDomReader.h"
#include "teqlite/XMLBuilder.h"
#include "teqlite/XMLElementText.h"
#include "teqlite/XmlText.h"

using teq::kBuilderSource;
using teq::openElement;
using teq::singleReference;

namespace {

// A flag the record holds in 16 bits with its sign, widened with it.
int signed16(int16_t value)
{
    // Widening int16_t to int keeps the sign, so stored bits 0xFFFF reach EmitBoolean as -1 and
    // not as 65535. Fields of other widths are cast to int at the call instead, since passing a
    // wider one through here could drop its high bits.
    return value;
}

// The name is written unescaped and must be the one given to openElement, since nothing checks
// that the two tags match.
void closeElement(char const *element, std::string &out)
{
    out += "</";
    out += element;
    out += ">\n";
}

}  // namespace

// The order of calls is the order of the text. openElement leaves the start tag open after the
// head attributes, so attribute emitters must run before ">\n" and child elements after it. The
// result is 0 on the normal path, and nothing here takes text back: if an exception such as
// bad_alloc leaves the function, out keeps a partial element unless the caller wrapped the call in
// teq::formWhole.
int XMLBuilder::FormXML_Zone(ObjTypeZone const *r, std::string &out, bool enc)
{
    // The scope object needs a name to live until the function returns; an unnamed temporary would
    // be destroyed at the end of this statement.
    teq::XmlTraceScope trace("FormXML_Zone", kBuilderSource);
    // openElement takes the record as void const * and casts it to ObjTypeGeneric, so the compiler
    // does not check that the record really begins with that layout.
    openElement("Zone", r, out, enc);
    EmitString(out, r->ZoneName, "ZoneName", enc);
    EmitUnsignedShort(out, r->ZoneType, "ZoneType", enc);
    EmitUnsignedLong(out, r->ZoneSubType, "ZoneSubType", enc);
    out += ">\n";
    // The name must be a string literal or char array, because singleReference takes its length
    // from the array size. A listener installed for out may write something else in place of this
    // reference, or change the text from it on, so no offset into out should be kept across the
    // call.
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("Member", r->Member, out, enc);
    closeElement("Zone", out);
    return 0;
}

// Built in the same order as FormXML_Zone, with the activation flag as an attribute beside the
// name.
int XMLBuilder::FormXML_ZoneSet(ObjTypeZoneSet const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ZoneSet", kBuilderSource);
    openElement("ZoneSet", r, out, enc);
    EmitString(out, r->ZoneSetName, "ZoneSetName", enc);
    EmitBoolean(out, signed16(r->ActivateZoneSet), "ActivateZoneSet", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("Member", r->Member, out, enc);
    closeElement("ZoneSet", out);
    return 0;
}

// The name is the one attribute added to the head; what the alias stands for is given by the
// Member references inside the element.
int XMLBuilder::FormXML_ZoneAlias(ObjTypeZoneAlias const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ZoneAlias", kBuilderSource);
    openElement("ZoneAlias", r, out, enc);
    EmitString(out, r->ZoneAliasName, "ZoneAliasName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("Member", r->Member, out, enc);
    closeElement("ZoneAlias", out);
    return 0;
}

// Everything but the three references at the end is written as attributes of one start tag, so a
// new scalar field has to go in before ">\n".
int XMLBuilder::FormXML_ZoningCapabilities(ObjTypeZoningCapabilities const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ZoningCapabilities", kBuilderSource);
    openElement("ZoningCapabilities", r, out, enc);
    EmitBoolean(out, static_cast<int>(r->ZoningEnabled), "ZoningEnabled", enc);
    EmitBoolean(out, static_cast<int>(r->DefaultZoneSetSupported), "DefaultZoneSetSupported", enc);
    // The nested checksum records are flattened into attributes with dotted names. ChecksumValue
    // is written whatever ChecksumSupported holds, so a reader has to look at the flag before
    // using the value.
    EmitBoolean(out, static_cast<int>(r->ActiveZoneDBChecksum.ChecksumSupported),
                       "ActiveZoneDBChecksum.ChecksumSupported", enc);
    EmitUnsignedLong(out, r->ActiveZoneDBChecksum.ChecksumValue, "ActiveZoneDBChecksum.ChecksumValue", enc);
    EmitBoolean(out, static_cast<int>(r->FullZoneDBChecksum.ChecksumSupported),
                       "FullZoneDBChecksum.ChecksumSupported", enc);
    EmitUnsignedLong(out, r->FullZoneDBChecksum.ChecksumValue, "FullZoneDBChecksum.ChecksumValue", enc);
    EmitBoolean(out, signed16(r->ZoneTransactionActive), "ZoneTransactionActive", enc);
    EmitBoolean(out, signed16(r->ZoneTransactionCommit), "ZoneTransactionCommit", enc);
    EmitBoolean(out, static_cast<int>(r->ZoneTransactionDirty), "ZoneTransactionDirty", enc);
    EmitBoolean(out, signed16(r->ZoneTransactionValidate), "ZoneTransactionValidate", enc);
    EmitBoolean(out, signed16(r->ZoneMemberTargetTyping), "ZoneMemberTargetTyping", enc);
    EmitBoolean(out, signed16(r->ZoningRefresh), "ZoningRefresh", enc);
    EmitUnsignedShort(out, r->ValidationError, "ValidationError", enc);
    // sizeof gives the size of the whole field only while the member is an array inside the
    // record. Were it changed to a pointer, this would still compile but pass the size of the
    // pointer.
    EmitField(out, r->ValidationZoneSetName, sizeof r->ValidationZoneSetName, "ValidationZoneSetName", enc);
    EmitField(out, r->ValidationZoneName, sizeof r->ValidationZoneName, "ValidationZoneName", enc);
    EmitField(out, r->ValidationZoneMemberName, sizeof r->ValidationZoneMemberName, "ValidationZoneMemberName", enc);
    EmitShort(out, r->ZoneMaxSets, "ZoneMaxSets", enc);
    EmitShort(out, r->ZoneMaxZonesPerSet, "ZoneMaxZonesPerSet", enc);
    EmitShort(out, r->ZoneMaxZones, "ZoneMaxZones", enc);
    EmitShort(out, r->ZoneMaxMembers, "ZoneMaxMembers", enc);
    EmitShort(out, r->ZoneMaxNameLen, "ZoneMaxNameLen", enc);
    // The record holds the database sizes before VersionMark; the element
    // writes VersionMark and the default zoning behaviour first.
    EmitLong(out, r->VersionMark, "VersionMark", enc);
    EmitUnsignedShort(out, r->DefaultZoningBehavior, "DefaultZoningBehavior", enc);
    EmitUnsignedLong(out, r->ZoneDbMaxSize, "ZoneDbMaxSize", enc);
    EmitUnsignedLong(out, r->ZoneDbAvailableSize, "ZoneDbAvailableSize", enc);
    out += ">\n";
    // The two databases come before Owner here, whereas the other elements in this source that
    // have an Owner write it as their first child.
    singleReference("ActiveZoneDB", r->ActiveZoneDB, out, enc);
    singleReference("FullZoneDB", r->FullZoneDB, out, enc);
    singleReference("Owner", r->Owner, out, enc);
    closeElement("ZoningCapabilities", out);
    return 0;
}

// The flag is the sole attribute added to the head; the contents follow as four reference sets,
// each under its own element name.
int XMLBuilder::FormXML_FullZoneDB(ObjTypeFullZoneDB const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_FullZoneDB", kBuilderSource);
    openElement("FullZoneDB", r, out, enc);
    EmitBoolean(out, signed16(r->ClearFullZoneDb), "ClearFullZoneDb", enc);
    out += ">\n";
    // The record holds the sets first and the owner last; the element
    // writes the owner first.
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("UnusedZoneMembers", r->UnusedZoneMembers, out, enc);
    FormXML_OIDSet("ZoneSet", r->ZoneSet, out, enc);
    FormXML_OIDSet("ZoneAlias", r->ZoneAlias, out, enc);
    FormXML_OIDSet("Zone", r->Zone, out, enc);
    closeElement("FullZoneDB", out);
    return 0;
}

int XMLBuilder::FormXML_ActiveZoneDB(ObjTypeActiveZoneDB const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ActiveZoneDB", kBuilderSource);
    openElement("ActiveZoneDB", r, out, enc);
    // The zone set appears by name only, as an attribute; the child references lead to the owner
    // and directly to the zones.
    EmitString(out, r->ZoneSetName, "ZoneSetName", enc);
    EmitBoolean(out, signed16(r->DeactivateActiveZoneDb), "DeactivateActiveZoneDb", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("Zone", r->Zone, out, enc);
    closeElement("ActiveZoneDB", out);
    return 0;
}

// Carries just the name and the owner, with no member set.
int XMLBuilder::FormXML_UndefinedZoningObject(ObjTypeUndefinedZoningObject const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_UndefinedZoningObject", kBuilderSource);
    openElement("UndefinedZoningObject", r, out, enc);
    EmitString(out, r->UndefinedObjName, "UndefinedObjName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    closeElement("UndefinedZoningObject", out);
    return 0;
}

// Has no child elements, yet still gets a separate closing tag, because openElement leaves the
// start tag open and ">\n" ends it as a non-empty one: "<WWNObject ...>", a line feed,
// "</WWNObject>".
int XMLBuilder::FormXML_WWNObject(ObjTypeWWNObject const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_WWNObject", kBuilderSource);
    openElement("WWNObject", r, out, enc);
    EmitWWN_t(out, r->WWN, "WWN", enc);
    out += ">\n";
    closeElement("WWNObject", out);
    return 0;
}

int XMLBuilder::FormXML_DomainPortRefObject(ObjTypeDomainPortRefObject const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_DomainPortRefObject", kBuilderSource);
    openElement("DomainPortRefObject", r, out, enc);
    // Signed 32-bit fields of which the low 16 bits are written.
    EmitUnsignedShort(out, static_cast<uint16_t>(r->DomainId), "DomainId", enc);
    // The cast reduces the value modulo 65536: 65537 is written as 1, and -1 as 65535.
    EmitUnsignedShort(out, static_cast<uint16_t>(r->PortId), "PortId", enc);
    out += ">\n";
    closeElement("DomainPortRefObject", out);
    return 0;
}
