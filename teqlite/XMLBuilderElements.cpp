// The elements of the object records: the dispatch by type code, the list
// renderer with its nesting of children into their parents, and one element
// writer per record type. Records are only read.
#include <cstring>
#include <string>

#include "teqlite/TeqDomReader.h"
#include "teqlite/XMLBuilder.h"
#include "teqlite/XmlText.h"

namespace {

char const *const kBuilderSource = "orvaneacc/teqlite/XMLBuilder";

// A fixed text field, read up to its NUL, at most size bytes.
std::string fieldText(char const *field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// "<name " identifier-attributes " />\n"
void singleReference(char const *name, OID_t const &oid, std::string &out, bool enc)
{
    out += '<';
    out += name;
    out += ' ';
    XMLBuilder::FormXML_OID(&oid, out, enc);
    out += " />\n";
}

void openElement(char const *name, ObjTypeGeneric const *record, std::string &out, bool enc)
{
    out += '<';
    out += name;
    out += ' ';
    XMLBuilder::FormXML_Generic(record, out, enc);
}

ObjTypeGeneric const *head(void const *record)
{
    return static_cast<ObjTypeGeneric const *>(record);
}

// A list of 16-character address texts ended by an empty one; null is empty.
template <class F>
void eachAddress(char const (*list)[16], F f)
{
    if (list == nullptr)
        return;
    for (; list[0][0] != '\0'; ++list)
        f(fieldText(list[0], 16));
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

// The search text of a reference element: "<name OID=\"oid\"".
std::string referenceKey(std::string const &name, std::string const &oid)
{
    std::string key = "<" + name + " OID=\"";
    teq::appendAttrField(key, oid.c_str(), oid.size());
    key += '"';
    return key;
}

}  // namespace

// ---------------------------------------------------------------- dispatch and lists

int XMLBuilder::FormXML(ObjTypeGeneric const *record, std::string &out, bool enc)
{
    if (record == nullptr)
        return -3;
    switch (record->objType) {
    case 1: FormXML_Port(reinterpret_cast<ObjTypePort const *>(record), out, enc); break;
    case 2: FormXML_Switch(reinterpret_cast<ObjTypeSwitch const *>(record), out, enc); break;
    case 4: FormXML_Node(reinterpret_cast<ObjTypeNode const *>(record), out, enc); break;
    case 5: FormXML_Device(reinterpret_cast<ObjTypeDevice const *>(record), out, enc); break;
    case 9: FormXML_Fabric(reinterpret_cast<ObjTypeFabric const *>(record), out, enc); break;
    case 17: FormXML_Route(reinterpret_cast<ObjTypeRoute const *>(record), out, enc); break;
    case 23: FormXML_PortModule(reinterpret_cast<ObjTypePortModule const *>(record), out, enc); break;
    case 26: FormXML_NPort(reinterpret_cast<ObjTypeNPort const *>(record), out, enc); break;
    case 68: FormXML_Session(reinterpret_cast<ObjTypeSession const *>(record), out, enc); break;
    case 0xFF00: FormXML_Error(reinterpret_cast<ObjTypeError const *>(record), out, enc); break;
    default: {
        TypeRow const *row = rowOf(record->objType);
        if (row != nullptr)
            FormXML_HeadOnly(row->element, record, out, enc);
        break;
    }
    }
    return 0;
}

int XMLBuilder::FormXML(ObjTypeGeneric *const *list, std::string &out, bool enc, bool nest)
{
    if (list == nullptr)
        return 0;
    if (!nest) {
        for (ObjTypeGeneric *const *entry = list; *entry != nullptr; ++entry)
            FormXML(*entry, out, enc);
        return 0;
    }
    std::string group;
    for (int pass = 1; pass <= 2; ++pass) {
        for (ObjTypeGeneric *const *entry = list; *entry != nullptr; ++entry) {
            std::string element;
            FormXML(*entry, element, enc);
            TypeRow const *row = rowOf((*entry)->objType);
            Place const place = row == nullptr ? Place::None : row->place;
            if (place == Place::Group) {
                if (pass == 1) {
                    out += group;
                    group = element;
                }
            } else if (place == Place::GroupError) {
                if (pass == 1)
                    group += element;
            } else if ((place == Place::FirstPass && pass == 1) || (place == Place::SecondPass && pass == 2)) {
                std::string const oid((*entry)->oid.oid, strnlen((*entry)->oid.oid, ORV_OID_TEXT_LEN));
                if (ExpandElement(group, row->placeholder, oid, element) == 0)
                    group += element;
            }
        }
    }
    out += group;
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

int XMLBuilder::FormXML_HeadOnly(char const *element, ObjTypeGeneric const *record, std::string &out, bool enc)
{
    openElement(element, record, out, enc);
    out += "/>\n";
    return 0;
}

int XMLBuilder::FormXML_Session(ObjTypeSession const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Session", kBuilderSource);
    openElement("Session", head(r), out, enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->accessPermission), "AccessPermission", enc);
    out += EmitLong(static_cast<int32_t>(r->startTime), "StartTime", enc);
    out += EmitLong(static_cast<int32_t>(r->lastAccessTime), "LastAccessTime", enc);
    out += EmitUnsignedLong(r->accessCount, "AccessCount", enc);
    out += EmitLong(static_cast<int32_t>(r->transactionLock), "TransactionLock", enc);
    out += EmitUnsignedLong(r->retryCount, "RetryCount", enc);
    out += EmitUnsignedLong(r->retryInterval, "RetryInterval", enc);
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
    out += EmitTag(enc, "OriginalObjectOID");
    out += "=\"";
    teq::appendAttrField(out, r->failedObject.oid, ORV_OID_TEXT_LEN);
    out += "\" ";
    out += EmitUnsignedLong(r->failedObject.sessionId, "OriginalObjectSessionID", enc);
    out += EmitLongErrorCode(r->errorCode, "ErrorCode", enc);
    out += "/>\n";
    return 0;
}

int XMLBuilder::FormXML_Fabric(ObjTypeFabric const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Fabric", kBuilderSource);
    bool const second = (r->VersionMark & 2) != 0;
    openElement("Fabric", head(r), out, enc);
    out += EmitWWN_t(r->WWN, "WWN", enc);
    if (second)
        out += EmitUnsignedShort(r->FabricType, "FabricType", enc);
    out += EmitUnsignedShort(r->EnableEventNotifications, "EnableEventNotifications", enc);
    out += EmitLong(static_cast<int32_t>(r->VersionMark), "VersionMark", enc);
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
    out += EmitWWN_t(r->WWN, "WWN", enc);
    out += EmitUnsignedShort(r->DomainId, "DomainId", enc);
    out += EmitUnsignedShort(r->SwitchRole, "SwitchRole", enc);
    out += EmitString(fieldText(r->InBandAddr, 16).c_str(), "InBandAddr", enc);
    out += EmitString(fieldText(r->OutBandAddr, 16).c_str(), "OutBandAddr", enc);
    out += EmitString(fieldText(r->InBandNetMask, 16).c_str(), "InBandNetMask", enc);
    out += EmitString(fieldText(r->OutBandNetMask, 16).c_str(), "OutBandNetMask", enc);
    out += EmitString(fieldText(r->IPGateway, 16).c_str(), "IPGateway", enc);
    out += EmitBoolean(r->IsManageable, "IsManageable", enc);
    out += EmitUnsignedShort(r->SwitchState, "SwitchState", enc);
    out += EmitUnsignedShort(r->SwitchStatus, "SwitchStatus", enc);
    out += EmitUnsignedLong(r->SwitchId, "SwitchId", enc);
    out += EmitLong(r->SwitchTime, "SwitchTime", enc);
    out += EmitInt(r->SwitchTimeZone, "SwitchTimeZone", enc);
    out += EmitString_t(r->VendorName, "VendorName", enc);
    out += EmitString_t(r->Model, "Model", enc);
    out += EmitString_t(r->MfgName, "MfgName", enc);
    out += EmitString_t(r->MfgModel, "MfgModel", enc);
    out += EmitString_t(r->FirmwareVersion, "FirmwareVersion", enc);
    out += EmitString_t(r->SwitchName, "SwitchName", enc);
    out += EmitBoolean(r->ZoningInstalled, "ZoningInstalled", enc);
    out += EmitString(fieldText(r->LoginName, 32).c_str(), "LoginName", enc);
    out += EmitString("", "LoginPassword", enc);  // the password never leaves the library
    out += EmitUnsignedShort(r->MaxNumberOfModules, "MaxNumberOfModules", enc);
    out += EmitLong(r->APIVersion, "APIVersion", enc);
    out += EmitLong(r->VersionMark, "VersionMark", enc);
    if (second) {
        out += EmitUnsignedShort(r->HWZoningCapabilities, "HWZoningCapabilities", enc);
        out += EmitUnsignedShort(r->SWZoningCapabilities, "SWZoningCapabilities", enc);
        out += EmitUnsignedShort(r->CurrentZoningEnforcement, "CurrentZoningEnforcement", enc);
        out += EmitBoolean(r->TrunkingCapable, "TrunkingCapable", enc);
        out += EmitBoolean(r->KestruneEventsEnable, "KestruneEventsEnable", enc);
        out += EmitBoolean(r->ValidCertificateInstalled, "ValidCertificateInstalled", enc);
        out += EmitString_t(r->MfgSerialNumber, "MfgSerialNumber", enc);
        out += EmitUnsignedShort(r->QLSwitchEnabled, "QLSwitchEnabled", enc);
        out += EmitUnsignedShort(r->QLPartnerEnabled, "QLPartnerEnabled", enc);
        out += EmitCharArray(r->QLAlpaBitmap, 16, "QLAlpaBitmap", enc);
    }
    if (third) {
        out += EmitString(r->SecureBanner, "SecureBanner", enc);
        out += EmitUnsignedShort(r->BeaconEnable, "BeaconEnable", enc);
        out += EmitLong(r->UpTime, "UpTime", enc);
        out += EmitString_t(r->BootUpReason, "BootUpReason", enc);
        out += EmitLong(r->LastConfigChangeTime, "LastConfigChangeTime", enc);
        out += EmitUnsignedShort(r->RLSServiceEnable, "RLSServiceEnable", enc);
        out += EmitUnsignedShort(r->PortLogEnable, "PortLogEnable", enc);
        out += EmitBoolean(r->FICONCapable, "FICONCapable", enc);
        out += EmitUnsignedShort(r->IDIDEnable, "IDIDEnable", enc);
        out += EmitUnsignedShort(static_cast<uint16_t>(r->DomainConfirmed), "DomainConfirmed", enc);
        out += EmitUnsignedInt(r->MSCapability, "MSCapability", enc);
        out += EmitShort(r->SecFCSFailover, "SecFCSFailover", enc);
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
        eachAddress(r->SNTPAddress, [&](std::string const &address) {
            out += "<SNTPAddress ";
            out += EmitString(address.c_str(), "IPAddress", enc);
            out += " />\n";
        });
        if (r->SysLogDIP == nullptr || r->SysLogDIP[0][0] == '\0') {
            out += "<SysLogDIP ";
            out += EmitString("", "DIP", enc);
            out += " />\n";
        }
        eachAddress(r->SysLogDIP, [&](std::string const &address) {
            out += "<SysLogDIP ";
            out += EmitString(address.c_str(), "DIP", enc);
            out += " />\n";
        });
        out += "<DNSInfo ";
        out += EmitString_t(r->DomainName, "DomainName", enc);
        out += ">\n";
        eachAddress(r->NameServerAddrSet, [&](std::string const &address) {
            out += "<NameServerAddrSet ";
            out += EmitString(address.c_str(), "IPAddress", enc);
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
    out += EmitUnsignedShort(r->ModuleSlotNumber, "ModuleSlotNumber", enc);
    out += EmitUnsignedShort(r->ModulePortCount, "ModulePortCount", enc);
    out += EmitUnsignedShort(r->StartSwitchPortIndex, "StartSwitchPortIndex", enc);
    out += EmitUnsignedShort(r->PortModuleState, "PortModuleState", enc);
    out += EmitUnsignedShort(r->PortModuleStatus, "PortModuleStatus", enc);
    out += EmitLong(r->VersionMark, "VersionMark", enc);
    if (second) {
        out += EmitString_t(r->PortModuleOEMSN, "PortModuleOEMSN", enc);
        out += EmitString_t(r->PortModuleSN, "PortModuleSN", enc);
        out += EmitString_t(r->PortModuleMfgDate, "PortModuleMfgDate", enc);
        out += EmitString_t(r->PortModulePartNumber, "PortModulePartNumber", enc);
        out += EmitString_t(r->PortModuleRevision, "PortModuleRevision", enc);
        out += EmitUnsignedShort(r->PortModuleNumTempSensors, "PortModuleNumTempSensors", enc);
    }
    if ((r->VersionMark & 4) != 0)
        out += EmitUnsignedShort(r->PortModuleBeaconEnable, "PortModuleBeaconEnable", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("Port", r->Port, out, enc);
    if (second && r->PortModuleTempSensorValueSet != nullptr) {
        for (uint16_t i = 0; i < r->PortModuleNumTempSensors; ++i) {
            out += '<';
            out += EmitTag(enc, "PortModuleTempSensorValueSet");
            out += ' ';
            uint16_t const value = static_cast<uint16_t>(static_cast<uint32_t>(r->PortModuleTempSensorValueSet[i]));
            out += EmitUnsignedShort(value, "PortModuleTempSensorValue", enc);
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
    out += EmitWWN_t(r->WWN, "WWN", enc);
    out += EmitUnsignedShort(r->PortState, "PortState", enc);
    out += EmitUnsignedShort(r->PortStatus, "PortStatus", enc);
    out += EmitUnsignedShort(r->PortPhysicalState, "PortPhysicalState", enc);
    out += EmitUnsignedLong(r->PortId, "PortId", enc);
    out += EmitUnsignedShort(r->PortNumber, "PortNumber", enc);
    out += EmitUnsignedShort(r->PortType, "PortType", enc);
    out += EmitUnsignedShort(r->PortSpeed, "PortSpeed", enc);
    out += EmitUnsignedShort(r->PortLinkDistance, "PortLinkDistance", enc);
    out += EmitUnsignedShort(r->TxLinkRouteCost, "TxLinkRouteCost", enc);
    out += EmitUnsignedShort(r->GBICType, "GBICType", enc);
    out += EmitString(r->GBICSerialNum, "GBICSerialNum", enc);
    out += EmitString(r->GBICMfg, "GBICMfg", enc);
    out += EmitEncodedString(r->FC4Protocol, 32, "FC4Protocol", enc);
    out += EmitUnsignedInt(r->ClassOfService, "ClassOfService", enc);
    out += EmitLong(r->VersionMark, "VersionMark", enc);
    if ((r->VersionMark & 2) != 0) {
        out += EmitShort(r->TrunkMasterPortNum, "TrunkMasterPortNum", enc);
        out += EmitShort(r->TrunkDisable, "TrunkDisable", enc);
        out += EmitUnsignedShort(r->QLPortEnabled, "QLPortEnabled", enc);
    }
    if (third) {
        out += EmitUnsignedShort(r->PortEnable, "PortEnable", enc);
        out += EmitUnsignedShort(r->PortCfgPersistentEnable, "PortCfgPersistentEnable", enc);
        out += EmitUnsignedShort(r->PortCfgLockGport, "PortCfgLockGport", enc);
        out += EmitUnsignedShort(r->PortCfgLockLport, "PortCfgLockLport", enc);
        out += EmitUnsignedShort(r->PortCfgEportDisable, "PortCfgEportDisable", enc);
        out += EmitUnsignedShort(r->PortCfgISLModeEnable, "PortCfgISLModeEnable", enc);
        out += EmitUnsignedShort(r->PortCfgSpeed, "PortCfgSpeed", enc);
        out += EmitString_t(r->PortName, "PortName", enc);
        out += EmitUnsignedLong(static_cast<uint32_t>(r->PortSFPTemp), "PortSFPTemp", enc);
        out += EmitUnsignedLong(static_cast<uint32_t>(r->PortSFPRxp), "PortSFPRxp", enc);
        out += EmitUnsignedLong(static_cast<uint32_t>(r->PortSFPTxp), "PortSFPTxp", enc);
        out += EmitUnsignedLong(static_cast<uint32_t>(r->PortSFPCurrent), "PortSFPCurrent", enc);
        out += EmitUnsignedLong(static_cast<uint32_t>(r->PortSFPVoltage), "PortSFPVoltage", enc);
        out += EmitString_t(r->PortLinkInfo, "PortLinkInfo", enc);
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
    out += EmitWWN_t(r->WWN, "WWN", enc);
    out += EmitUnsignedLong(r->PortId, "PortId", enc);
    out += EmitUnsignedShort(r->PortType, "PortType", enc);
    out += EmitEncodedString(r->FC4Protocol, 32, "FC4Protocol", enc);
    out += EmitUnsignedInt(r->ClassOfService, "ClassOfService", enc);
    out += EmitString_t(r->PortSymbolicName, "PortSymbolicName", enc);
    out += EmitLong(static_cast<int32_t>(r->VersionMark), "VersionMark", enc);
    if ((r->VersionMark & 2) != 0)
        out += EmitUnsignedShort(r->PortDeviceType, "PortDeviceType", enc);
    if (third) {
        out += EmitEncodedString(r->SupportedFC4Type, 32, "SupportedFC4Type", enc);
        out += EmitUnsignedLong(r->SupportedSpeed, "SupportedSpeed", enc);
        out += EmitUnsignedLong(r->MaxFrameSize, "MaxFrameSize", enc);
        out += EmitString_t(r->OsDeviceName, "OsDeviceName", enc);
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
    out += EmitWWN_t(r->WWN, "WWN", enc);
    out += EmitBoolean(static_cast<int>(r->Attached), "Attached", enc);
    out += EmitString_t(r->NodeSymbolicName, "NodeSymbolicName", enc);
    out += EmitLong(static_cast<int32_t>(r->VersionMark), "VersionMark", enc);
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
    out += EmitUnsignedShort(r->DeviceType, "DeviceType", enc);
    uint32_t const count = r->SCSIInquiryString.length > ORV_STRING_T_LEN ? ORV_STRING_T_LEN
                                                                           : r->SCSIInquiryString.length;
    out += EmitEncodedString(reinterpret_cast<unsigned char const *>(r->SCSIInquiryString.text),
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
