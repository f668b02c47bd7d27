// The elements of a fabric's zoning records: zones, zone sets, aliases, the
// zoning capabilities with the session's transaction state, the full and the
// active zone database, member names that name no known object, WWN and
// domain-and-port references. Records are only read.
#include <string>

#include "teqlite/TeqDomReader.h"
#include "teqlite/XMLBuilder.h"
#include "teqlite/XMLElementText.h"
#include "teqlite/XmlText.h"

using teq::fieldText;
using teq::kBuilderSource;
using teq::openElement;
using teq::singleReference;

namespace {

// A flag the record holds in 16 bits with its sign, widened with it.
int signed16(int16_t value)
{
    return value;
}

// A validation name of the capabilities: up to its NUL, at most 64 characters.
std::string validationName(char const (&field)[64])
{
    return fieldText(field, sizeof field);
}

void closeElement(char const *element, std::string &out)
{
    out += "</";
    out += element;
    out += ">\n";
}

}  // namespace

int XMLBuilder::FormXML_Zone(ObjTypeZone const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Zone", kBuilderSource);
    openElement("Zone", r, out, enc);
    out += EmitString(r->ZoneName, "ZoneName", enc);
    out += EmitUnsignedShort(r->ZoneType, "ZoneType", enc);
    out += EmitUnsignedLong(r->ZoneSubType, "ZoneSubType", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("Member", r->Member, out, enc);
    closeElement("Zone", out);
    return 0;
}

int XMLBuilder::FormXML_ZoneSet(ObjTypeZoneSet const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ZoneSet", kBuilderSource);
    openElement("ZoneSet", r, out, enc);
    out += EmitString(r->ZoneSetName, "ZoneSetName", enc);
    out += EmitBoolean(signed16(r->ActivateZoneSet), "ActivateZoneSet", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("Member", r->Member, out, enc);
    closeElement("ZoneSet", out);
    return 0;
}

int XMLBuilder::FormXML_ZoneAlias(ObjTypeZoneAlias const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ZoneAlias", kBuilderSource);
    openElement("ZoneAlias", r, out, enc);
    out += EmitString(r->ZoneAliasName, "ZoneAliasName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("Member", r->Member, out, enc);
    closeElement("ZoneAlias", out);
    return 0;
}

int XMLBuilder::FormXML_ZoningCapabilities(ObjTypeZoningCapabilities const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ZoningCapabilities", kBuilderSource);
    openElement("ZoningCapabilities", r, out, enc);
    out += EmitBoolean(static_cast<int>(r->ZoningEnabled), "ZoningEnabled", enc);
    out += EmitBoolean(static_cast<int>(r->DefaultZoneSetSupported), "DefaultZoneSetSupported", enc);
    out += EmitBoolean(static_cast<int>(r->ActiveZoneDBChecksum.ChecksumSupported),
                       "ActiveZoneDBChecksum.ChecksumSupported", enc);
    out += EmitUnsignedLong(r->ActiveZoneDBChecksum.ChecksumValue, "ActiveZoneDBChecksum.ChecksumValue", enc);
    out += EmitBoolean(static_cast<int>(r->FullZoneDBChecksum.ChecksumSupported),
                       "FullZoneDBChecksum.ChecksumSupported", enc);
    out += EmitUnsignedLong(r->FullZoneDBChecksum.ChecksumValue, "FullZoneDBChecksum.ChecksumValue", enc);
    out += EmitBoolean(signed16(r->ZoneTransactionActive), "ZoneTransactionActive", enc);
    out += EmitBoolean(signed16(r->ZoneTransactionCommit), "ZoneTransactionCommit", enc);
    out += EmitBoolean(static_cast<int>(r->ZoneTransactionDirty), "ZoneTransactionDirty", enc);
    out += EmitBoolean(signed16(r->ZoneTransactionValidate), "ZoneTransactionValidate", enc);
    out += EmitBoolean(signed16(r->ZoneMemberTargetTyping), "ZoneMemberTargetTyping", enc);
    out += EmitBoolean(signed16(r->ZoningRefresh), "ZoningRefresh", enc);
    out += EmitUnsignedShort(r->ValidationError, "ValidationError", enc);
    out += EmitString(validationName(r->ValidationZoneSetName).c_str(), "ValidationZoneSetName", enc);
    out += EmitString(validationName(r->ValidationZoneName).c_str(), "ValidationZoneName", enc);
    out += EmitString(validationName(r->ValidationZoneMemberName).c_str(), "ValidationZoneMemberName", enc);
    out += EmitShort(r->ZoneMaxSets, "ZoneMaxSets", enc);
    out += EmitShort(r->ZoneMaxZonesPerSet, "ZoneMaxZonesPerSet", enc);
    out += EmitShort(r->ZoneMaxZones, "ZoneMaxZones", enc);
    out += EmitShort(r->ZoneMaxMembers, "ZoneMaxMembers", enc);
    out += EmitShort(r->ZoneMaxNameLen, "ZoneMaxNameLen", enc);
    // The record holds the database sizes before VersionMark; the element
    // writes VersionMark and the default zoning behaviour first.
    out += EmitLong(r->VersionMark, "VersionMark", enc);
    out += EmitUnsignedShort(r->DefaultZoningBehavior, "DefaultZoningBehavior", enc);
    out += EmitUnsignedLong(r->ZoneDbMaxSize, "ZoneDbMaxSize", enc);
    out += EmitUnsignedLong(r->ZoneDbAvailableSize, "ZoneDbAvailableSize", enc);
    out += ">\n";
    singleReference("ActiveZoneDB", r->ActiveZoneDB, out, enc);
    singleReference("FullZoneDB", r->FullZoneDB, out, enc);
    singleReference("Owner", r->Owner, out, enc);
    closeElement("ZoningCapabilities", out);
    return 0;
}

int XMLBuilder::FormXML_FullZoneDB(ObjTypeFullZoneDB const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_FullZoneDB", kBuilderSource);
    openElement("FullZoneDB", r, out, enc);
    out += EmitBoolean(signed16(r->ClearFullZoneDb), "ClearFullZoneDb", enc);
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
    out += EmitString(r->ZoneSetName, "ZoneSetName", enc);
    out += EmitBoolean(signed16(r->DeactivateActiveZoneDb), "DeactivateActiveZoneDb", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("Zone", r->Zone, out, enc);
    closeElement("ActiveZoneDB", out);
    return 0;
}

int XMLBuilder::FormXML_UndefinedZoningObject(ObjTypeUndefinedZoningObject const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_UndefinedZoningObject", kBuilderSource);
    openElement("UndefinedZoningObject", r, out, enc);
    out += EmitString(r->UndefinedObjName, "UndefinedObjName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    closeElement("UndefinedZoningObject", out);
    return 0;
}

int XMLBuilder::FormXML_WWNObject(ObjTypeWWNObject const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_WWNObject", kBuilderSource);
    openElement("WWNObject", r, out, enc);
    out += EmitWWN_t(r->WWN, "WWN", enc);
    out += ">\n";
    closeElement("WWNObject", out);
    return 0;
}

int XMLBuilder::FormXML_DomainPortRefObject(ObjTypeDomainPortRefObject const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_DomainPortRefObject", kBuilderSource);
    openElement("DomainPortRefObject", r, out, enc);
    // Signed 32-bit fields of which the low 16 bits are written.
    out += EmitUnsignedShort(static_cast<uint16_t>(r->DomainId), "DomainId", enc);
    out += EmitUnsignedShort(static_cast<uint16_t>(r->PortId), "PortId", enc);
    out += ">\n";
    closeElement("DomainPortRefObject", out);
    return 0;
}
