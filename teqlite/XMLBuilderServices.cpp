// The elements of the records of fabric services and settings: performance
// monitors, FICON extended-link services and host bus adapters, security
// policies, capabilities and statistics, SNMP settings, threshold monitoring
// and zone members. Records are only read.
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
int signed16(uint32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

uint16_t low16(uint32_t value)
{
    return static_cast<uint16_t>(value);
}

}  // namespace

// ---------------------------------------------------------------- performance monitors

int XMLBuilder::FormXML_KVRCapabilities(ObjTypeKVRCapabilities const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KVRCapabilities", kBuilderSource);
    openElement("KVRCapabilities", r, out, enc);
    out += ">\n";
    singleReference("Owner", r->owner, out, enc);
    FormXML_OIDSet("KVRMatrix", r->matrices, out, enc);
    out += "</KVRCapabilities>\n";
    return 0;
}

int XMLBuilder::FormXML_KVRMatrix(ObjTypeKVRMatrix const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KVRMatrix", kBuilderSource);
    openElement("KVRMatrix", r, out, enc);
    out += EmitUnsignedShort(r->fabricOpCode, "FabricOpCode", enc);
    out += EmitUnsignedShort(r->matrixOpCode, "MatrixOpCode", enc);
    out += EmitUnsignedLong(r->numInitiators, "NumberOfInitiators", enc);
    out += EmitUnsignedLong(r->numTargets, "NumberOfTargets", enc);
    if (teq::appendLongText(out, "KVRMatrix", r->matrixMap, "MatrixMap", enc, " MatrixMap=\"\"") != 0)
        return -2;
    out += ">\n";
    singleReference("Owner", r->owner, out, enc);
    singleReference("KVROpResults", r->opResults, out, enc);
    singleReference("KVRMonitors", r->monitors, out, enc);
    FormXML_OIDSet("InitiatorNodePort", r->initiators, out, enc);
    FormXML_OIDSet("TargetNodePort", r->targets, out, enc);
    out += "</KVRMatrix>\n";
    return 0;
}

int XMLBuilder::FormXML_KVRMonitors(ObjTypeKVRMonitors const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KVRMonitors", kBuilderSource);
    openElement("KVRMonitors", r, out, enc);
    out += EmitUnsignedLong(r->queryStartTimeStamp, "QueryStartTimeStamp", enc);
    out += EmitUnsignedLong(r->queryCompleteTimeStamp, "QueryCompleteTimeStamp", enc);
    out += EmitUnsignedLong(r->numMonitors, "NumberOfMonitors", enc);
    out += ">\n";
    for (uint32_t i = 0; r->monitorList != nullptr && i < r->numMonitors; ++i) {
        KVRMonitorEntry const &m = r->monitorList[i];
        out += "<Monitor ";
        out += EmitUnsignedShort(m.status, "Status", enc);
        out += EmitCNT64_t(m.txWords, "TxWords", enc);
        out += EmitCNT64_t(m.rxWords, "RxWords", enc);
        out += EmitCNT64_t(m.crcErrors, "CRCErrors", enc);
        out += " >\n";
        singleReference("InitiatorNodePort", m.initiator, out, enc);
        singleReference("TargetNodePort", m.target, out, enc);
        out += "</Monitor>\n";
    }
    singleReference("Owner", r->owner, out, enc);
    out += "</KVRMonitors>\n";
    return 0;
}

int XMLBuilder::FormXML_KVROpResults(ObjTypeKVROpResults const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KVROpResults", kBuilderSource);
    openElement("KVROpResults", r, out, enc);
    out += EmitUnsignedShort(low16(r->lastOpCode), "LastOpCode", enc);
    out += EmitUnsignedLong(r->opCompleteTimeStamp, "OpCompleteTimeStamp", enc);
    out += EmitUnsignedLong(r->numInitiators, "NumberOfInitiators", enc);
    out += EmitUnsignedLong(r->numTargets, "NumberOfTargets", enc);
    if (teq::appendLongText(out, "KVROpResults", r->retCodeMatrix, "RetCodeMatrix", enc, " RetCodeMatrix=\"\"") != 0)
        return -2;
    out += ">\n";
    singleReference("Owner", r->owner, out, enc);
    FormXML_OIDSet("InitiatorNodePort", r->initiators, out, enc);
    FormXML_OIDSet("TargetNodePort", r->targets, out, enc);
    out += "</KVROpResults>\n";
    return 0;
}

// ---------------------------------------------------------------- FICON and host bus adapters

int XMLBuilder::FormXML_ELSNodeRNID(ObjTypeELSNodeRNID const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ELSNodeRNID", kBuilderSource);
    openElement("ELSNodeRNID", r, out, enc);
    out += EmitUnsignedLong(r->Options, "Options", enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->Protocol), "Protocol", enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->Class), "Class", enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->Flag), "Flag", enc);
    out += EmitString_t(r->Type, "Type", enc);
    out += EmitString_t(r->Model, "Model", enc);
    out += EmitString_t(r->Manufacturer, "Manufacturer", enc);
    out += EmitString_t(r->ManufacturerPlant, "ManufacturerPlant", enc);
    out += EmitString_t(r->Sequence, "Sequence", enc);
    out += EmitString_t(r->Tag, "Tag", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</ELSNodeRNID>\n";
    return 0;
}

int XMLBuilder::FormXML_ELSSwitchRNID(ObjTypeELSSwitchRNID const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ELSSwitchRNID", kBuilderSource);
    openElement("ELSSwitchRNID", r, out, enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->Flag), "Flag", enc);
    out += EmitString_t(r->NodeParameters, "NodeParameters", enc);
    out += EmitString_t(r->Type, "Type", enc);
    out += EmitString_t(r->Model, "Model", enc);
    out += EmitString_t(r->Manufacturer, "Manufacturer", enc);
    out += EmitString_t(r->ManufacturerPlant, "ManufacturerPlant", enc);
    out += EmitString_t(r->Sequence, "Sequence", enc);
    out += EmitString_t(r->Tag, "Tag", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</ELSSwitchRNID>\n";
    return 0;
}

int XMLBuilder::FormXML_ELSLIRR(ObjTypeELSLIRR const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ELSLIRR", kBuilderSource);
    openElement("ELSLIRR", r, out, enc);
    out += EmitUnsignedShort(low16(r->Conditional), "Conditional", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</ELSLIRR>\n";
    return 0;
}

int XMLBuilder::FormXML_ELSRLIR(ObjTypeELSRLIR const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ELSRLIR", kBuilderSource);
    openElement("ELSRLIR", r, out, enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->Format), "Format", enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->LinkFailureType), "LinkFailureType", enc);
    out += EmitUnsignedLong(r->TransactionID, "TransactionID", enc);
    out += EmitString_t(r->TimeStamp, "TimeStamp", enc);
    out += EmitUnsignedLong(r->VendorSpecificPortNumber, "VendorSpecificPortNumber", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</ELSRLIR>\n";
    return 0;
}

int XMLBuilder::FormXML_HBA(ObjTypeHBA const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_HBA", kBuilderSource);
    openElement("HBA", r, out, enc);
    out += EmitWWN_t(r->WWN, "WWN", enc);
    out += EmitString_t(r->Manufacturer, "Manufacturer", enc);
    out += EmitString_t(r->SerialNumber, "SerialNumber", enc);
    out += EmitString_t(r->Model, "Model", enc);
    out += EmitString_t(r->ModelDescription, "ModelDescription", enc);
    out += EmitString_t(r->HardwareVersion, "HardwareVersion", enc);
    out += EmitString_t(r->DriverVersion, "DriverVersion", enc);
    out += EmitString_t(r->ROMVersion, "ROMVersion", enc);
    out += EmitString_t(r->FirmwareVersion, "FirmwareVersion", enc);
    out += EmitString_t(r->OSNameAndVersion, "OSNameAndVersion", enc);
    out += EmitUnsignedLong(r->MaxCTPayload, "MaxCTPayload", enc);
    out += EmitString(r->VendorSpecificData, "VendorSpecificData", enc);
    out += ">\n";
    singleReference("Node", r->Node, out, enc);
    FormXML_OIDSet("Port", r->Port, out, enc);
    out += "</HBA>\n";
    return 0;
}

// ---------------------------------------------------------------- security

namespace {

int policyElement(char const *element, ObjTypeSecurityPolicy const *r, std::string &out, bool enc)
{
    openElement(element, r, out, enc);
    out += XMLBuilder::EmitString(r->PolicyName, "PolicyName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    XMLBuilder::FormXML_OIDSet("PolicyMember", r->PolicyMemberSet, out, enc);
    out += "</";
    out += element;
    out += ">\n";
    return 0;
}

int policySetElement(char const *element, ObjTypeSecurityPolicySet const *r, std::string &out, bool enc)
{
    openElement(element, r, out, enc);
    out += XMLBuilder::EmitBoolean(signed16(r->ActivatePolicySet), "ActivatePolicySet", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    XMLBuilder::FormXML_OIDSet("Policy", r->PolicySetOIDSet, out, enc);
    out += "</";
    out += element;
    out += ">\n";
    return 0;
}

}  // namespace

int XMLBuilder::FormXML_ActivePolicy(ObjTypeSecurityPolicy const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ActivePolicy", kBuilderSource);
    return policyElement("ActivePolicy", r, out, enc);
}

int XMLBuilder::FormXML_DefinedPolicy(ObjTypeSecurityPolicy const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_DefinedPolicy", kBuilderSource);
    return policyElement("DefinedPolicy", r, out, enc);
}

int XMLBuilder::FormXML_ActivePolicySet(ObjTypeSecurityPolicySet const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ActivePolicySet", kBuilderSource);
    return policySetElement("ActivePolicySet", r, out, enc);
}

int XMLBuilder::FormXML_DefinedPolicySet(ObjTypeSecurityPolicySet const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_DefinedPolicySet", kBuilderSource);
    return policySetElement("DefinedPolicySet", r, out, enc);
}

int XMLBuilder::FormXML_SecurityCapabilities(ObjTypeSecurityCapabilities const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SecurityCapabilities", kBuilderSource);
    openElement("SecurityCapabilities", r, out, enc);
    out += EmitUnsignedShort(r->SecureModeEnabled, "SecureModeEnabled", enc);
    out += EmitBoolean(signed16(r->SecurityTransactionActive), "SecurityTransactionActive", enc);
    out += EmitBoolean(signed16(r->CommitSecurityTransaction), "CommitSecurityTransaction", enc);
    out += EmitUnsignedShort(r->SecurityTransactionDirty, "SecurityTransactionDirty", enc);
    // Passwords never leave the library, whatever the record holds.
    out += EmitString(nullptr, "FCSAdminPassword", enc);
    out += EmitString(nullptr, "NonFCSAdminPassword", enc);
    out += EmitString(fieldText(r->PolicyVersionStamp, sizeof r->PolicyVersionStamp).c_str(), "PolicyVersionStamp",
                      enc);
    out += EmitUnsignedShort(r->SecDBStatus, "SecDBStatus", enc);
    out += EmitBoolean(signed16(r->SecVersionReset), "SecVersionReset", enc);
    out += ">\n";
    singleReference("ActivePolicySet", r->ActivePolicySet, out, enc);
    singleReference("DefinedPolicySet", r->DefinedPolicySet, out, enc);
    singleReference("PrimaryFCS", r->PrimaryFCS, out, enc);
    singleReference("Owner", r->Owner, out, enc);
    out += "</SecurityCapabilities>\n";
    return 0;
}

int XMLBuilder::FormXML_SecurityStats(ObjTypeSecurityStats const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SecurityStats", kBuilderSource);
    openElement("SecurityStats", r, out, enc);
    out += EmitUnsignedLong(r->TelnetPolicyViolations, "TelnetPolicyViolations", enc);
    out += EmitUnsignedLong(r->HTTPPolicyViolations, "HTTPPolicyViolations", enc);
    out += EmitUnsignedLong(r->APIPolicyViolations, "APIPolicyViolations", enc);
    out += EmitUnsignedLong(r->SNMPReadPolicyViolations, "SNMPReadPolicyViolations", enc);
    out += EmitUnsignedLong(r->SNMPWritePolicyViolations, "SNMPWritePolicyViolations", enc);
    out += EmitUnsignedLong(r->SESPolicyViolations, "SESPolicyViolations", enc);
    out += EmitUnsignedLong(r->MSPolicyViolations, "MSPolicyViolations", enc);
    out += EmitUnsignedLong(r->SerialPolicyViolations, "SerialPolicyViolations", enc);
    out += EmitUnsignedLong(r->FrontPanelPolicyViolations, "FrontPanelPolicyViolations", enc);
    out += EmitUnsignedLong(r->SCCPolicyViolations, "SCCPolicyViolations", enc);
    out += EmitUnsignedLong(r->DCCPolicyViolations, "DCCPolicyViolations", enc);
    out += EmitUnsignedLong(r->LoginViolations, "LoginViolations", enc);
    if ((r->ExtendedCounterFlags & 7) != 0) {
        out += EmitUnsignedLong(r->InvalidSignatures, "InvalidSignatures", enc);
        out += EmitUnsignedLong(r->InvalidCertificates, "InvalidCertificates", enc);
        out += EmitUnsignedLong(r->InvalidTimestamps, "InvalidTimestamps", enc);
        out += EmitUnsignedLong(r->IncompatibleSecurityDB, "IncompatibleSecurityDB", enc);
        out += EmitUnsignedLong(r->SLAPFailures, "SLAPFailures", enc);
        out += EmitUnsignedLong(r->SLAPBadPackets, "SLAPBadPackets", enc);
        out += EmitUnsignedLong(r->TimeServerOutofSynch, "TimeServerOutofSynch", enc);
        out += EmitUnsignedLong(r->InvalidCommand, "InvalidCommand", enc);
        out += EmitUnsignedLong(r->NoFCS, "NoFCS", enc);
    }
    out += ">\n";
    singleReference("Switch", r->Switch, out, enc);
    out += "</SecurityStats>\n";
    return 0;
}

// ---------------------------------------------------------------- SNMP

int XMLBuilder::FormXML_SNMPCommunityInfoSet(char const *name, SNMPCommunityInfo const *set, std::string &out)
{
    for (SNMPCommunityInfo const *entry = set; entry != nullptr && entry->SNMPCommunity.length != 0; ++entry) {
        out += '<';
        out += name;
        out += " SNMPCommunity=\"";
        teq::appendAttrField(out, entry->SNMPCommunity.text, sizeof entry->SNMPCommunity.text);
        out += "\" SNMPIPAddress=\"";
        teq::appendAttrField(out, entry->SNMPIPAddress, sizeof entry->SNMPIPAddress);
        out += "\" />\n";
    }
    return 0;
}

int XMLBuilder::FormXML_SNMPAccessInfoSet(char const *name, SNMPAccessInfo const *set, std::string &out, bool enc)
{
    // The list ends at its entry with an empty address; an entry that denies
    // access (0) is a row like any other.
    for (SNMPAccessInfo const *entry = set; entry != nullptr && entry->SNMPIPAddress[0] != '\0'; ++entry) {
        out += '<';
        out += name;
        out += " SNMPIPAddress=\"";
        teq::appendAttrField(out, entry->SNMPIPAddress, sizeof entry->SNMPIPAddress);
        out += "\" ";
        out += EmitUnsignedShort(low16(entry->isAccessAllowed), "isAccessAllowed", enc);
        out += "/>\n";
    }
    return 0;
}

int XMLBuilder::FormXML_SNMPCfg(ObjTypeSNMPCfg const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SNMPCfg", kBuilderSource);
    openElement("SNMPCfg", r, out, enc);
    out += EmitUnsignedLong(r->SNMPMIBCap, "SNMPMIBCap", enc);
    out += EmitString_t(r->SystemDescription, "SystemDescription", enc);
    out += EmitString_t(r->SystemLocation, "SystemLocation", enc);
    out += EmitString_t(r->SystemContact, "SystemContact", enc);
    out += EmitUnsignedLong(r->SwitchEventTrapLevel, "SwitchEventTrapLevel", enc);
    out += EmitUnsignedLong(r->AuthTrapsEnabled, "AuthTrapsEnabled", enc);
    out += ">\n";
    FormXML_SNMPCommunityInfoSet("CommunityInfo", r->CommunityInfo, out);
    FormXML_SNMPAccessInfoSet("AccessInfo", r->AccessInfo, out, enc);
    singleReference("Switch", r->Switch, out, enc);
    out += "</SNMPCfg>\n";
    return 0;
}

// ---------------------------------------------------------------- threshold monitoring

namespace {

// A text field of a threshold record, up to its NUL.
std::string ktText(String_t const &text)
{
    return fieldText(text.text, sizeof text.text);
}

void closeWithSwitch(char const *element, OID_t const &sw, std::string &out, bool enc)
{
    out += ">\n";
    singleReference("Switch", sw, out, enc);
    out += "</";
    out += element;
    out += ">\n";
}

}  // namespace

int XMLBuilder::FormXML_KTClassArea(ObjTypeKTClassArea const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KTClassArea", kBuilderSource);
    openElement("KTClassArea", r, out, enc);
    auto code = [&](int32_t value, char const *name) { out += EmitUnsignedShort(low16(value), name, enc); };
    // Boundaries and buffer sizes are 32-bit settings (ModifyObject writes
    // them whole), so they are shown with all their bits.
    auto whole = [&](int32_t value, char const *name) {
        out += EmitUnsignedLong(static_cast<uint32_t>(value), name, enc);
    };
    code(r->KTClass, "KTClass");
    code(r->KTArea, "KTArea");
    out += EmitString(ktText(r->DefaultUnitString).c_str(), "DefaultUnitString", enc);
    code(r->DefaultTimeBase, "DefaultTimeBase");
    whole(r->DefaultLowBoundary, "DefaultLowBoundary");
    whole(r->DefaultHighBoundary, "DefaultHighBoundary");
    whole(r->DefaultBufferSize, "DefaultBufferSize");
    out += EmitString(ktText(r->CustomUnitString).c_str(), "CustomUnitString", enc);
    code(r->CustomTimeBase, "CustomTimeBase");
    whole(r->CustomLowBoundary, "CustomLowBoundary");
    whole(r->CustomHighBoundary, "CustomHighBoundary");
    whole(r->CustomBufferSize, "CustomBufferSize");
    code(r->BoundaryLevelSelect, "BoundaryLevelSelect");
    out += EmitBoolean(r->ApplyBoundaryChanges, "ApplyBoundaryChanges", enc);
    out += EmitBoolean(r->CancelBoundaryChanges, "CancelBoundaryChanges", enc);
    code(r->DefaultChangedAlarm, "DefaultChangedAlarm");
    code(r->DefaultExceededAlarm, "DefaultExceededAlarm");
    code(r->DefaultBelowAlarm, "DefaultBelowAlarm");
    code(r->DefaultAboveAlarm, "DefaultAboveAlarm");
    code(r->DefaultInBetweenAlarm, "DefaultInBetweenAlarm");
    code(r->CustomChangedAlarm, "CustomChangedAlarm");
    code(r->CustomExceededAlarm, "CustomExceededAlarm");
    code(r->CustomBelowAlarm, "CustomBelowAlarm");
    code(r->CustomAboveAlarm, "CustomAboveAlarm");
    code(r->CustomInBetweenAlarm, "CustomInBetweenAlarm");
    code(r->AlarmLevelSelect, "AlarmLevelSelect");
    closeWithSwitch("KTClassArea", r->Switch, out, enc);
    return 0;
}

int XMLBuilder::FormXML_KTClass(ObjTypeKTClass const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KTClass", kBuilderSource);
    openElement("KTClass", r, out, enc);
    out += EmitUnsignedShort(low16(r->KTClass), "KTClass", enc);
    out += EmitString(ktText(r->EmailAddress).c_str(), "EmailAddress", enc);
    out += EmitUnsignedInt(static_cast<unsigned int>(r->EmailStatus), "EmailStatus", enc);
    closeWithSwitch("KTClass", r->Switch, out, enc);
    return 0;
}

int XMLBuilder::FormXML_KTThresholdEntry(ObjTypeKTThresholdEntry const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KTThresholdEntry", kBuilderSource);
    openElement("KTThresholdEntry", r, out, enc);
    out += EmitUnsignedShort(low16(r->KTClass), "KTClass", enc);
    out += EmitUnsignedShort(low16(r->KTArea), "KTArea", enc);
    out += EmitInt(r->KTIndex, "KTIndex", enc);
    out += EmitUnsignedShort(low16(r->ThreshStatus), "ThreshStatus", enc);
    out += EmitString(ktText(r->ThreshName).c_str(), "ThreshName", enc);
    out += EmitString(ktText(r->ThreshLabel).c_str(), "ThreshLabel", enc);
    out += EmitInt(r->ThreshCurrentValue, "ThreshCurrentValue", enc);
    out += EmitUnsignedShort(low16(r->ThreshLastEventType), "ThreshLastEventType", enc);
    out += EmitInt(r->ThreshLastEventValue, "ThreshLastEventValue", enc);
    out += EmitString(ktText(r->ThreshLastEventTime).c_str(), "ThreshLastEventTime", enc);
    out += EmitUnsignedShort(low16(r->ThreshLastEventState), "ThreshLastEventState", enc);
    out += EmitUnsignedShort(low16(r->ThreshBehaviorType), "ThreshBehaviorType", enc);
    out += EmitInt(r->ThreshBehaviorInterval, "ThreshBehaviorInterval", enc);
    closeWithSwitch("KTThresholdEntry", r->Switch, out, enc);
    return 0;
}

int XMLBuilder::FormXML_ThresholdEvent(ObjTypeThresholdEvent const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ThresholdEvent", kBuilderSource);
    openElement("ThresholdEvent", r, out, enc);
    out += EmitUnsignedShort(low16(r->ktClass), "KTClass", enc);
    out += EmitUnsignedShort(low16(r->ktArea), "KTArea", enc);
    out += EmitInt(r->ktIndex, "KTIndex", enc);
    out += EmitUnsignedShort(low16(r->ktEventType), "ThreshEventType", enc);
    out += EmitInt(r->ktEventValue, "ThreshEventValue", enc);
    out += EmitString(ktText(r->ktEventTime).c_str(), "ThreshEventTime", enc);
    out += EmitUnsignedShort(low16(r->ktEventState), "ThreshEventState", enc);
    closeWithSwitch("ThresholdEvent", r->switchOID, out, enc);
    return 0;
}

// ---------------------------------------------------------------- zone members

int XMLBuilder::FormXML_ZoneMember(ObjTypeZoneMember const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ZoneMember", kBuilderSource);
    openElement("ZoneMember", r, out, enc);
    out += EmitUnsignedShort(r->ZMType, "ZMType", enc);
    out += EmitString(r->ZoneMemberModifier, "ZoneMemberModifier", enc);
    out += ">\n";
    singleReference("ZoneMemberTarget", r->ZoneMemberTarget, out, enc);
    singleReference("Owner", r->Owner, out, enc);
    out += "</ZoneMember>\n";
    return 0;
}
