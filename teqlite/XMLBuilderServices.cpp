// The elements of the records of fabric services and settings: performance
// monitors, FICON extended-link services and host bus adapters, security
// policies, capabilities and statistics, SNMP settings, threshold monitoring
// and zone members. Records are only read.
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
int signed16(uint32_t value)
{
    // The inner cast drops the upper 16 bits and the outer one reads bit 15 as the sign, so
    // 0x0000FFFF gives -1 instead of 65535, and 0x00010000 gives 0. The return to int then keeps
    // that sign.
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Narrows a wider code to the 16 bits that EmitUnsignedShort is given, discarding the upper half
// without any report: 65541 becomes 5. Callers also pass signed 32-bit fields, which convert to
// uint32_t first, so -1 arrives as 0xFFFFFFFF and leaves as 65535. Use it only for values whose
// upper bits carry no meaning.
uint16_t low16(uint32_t value)
{
    return static_cast<uint16_t>(value);
}

}  // namespace

// ---------------------------------------------------------------- performance monitors

int XMLBuilder::FormXML_KVRCapabilities(ObjTypeKVRCapabilities const *r, std::string &out, bool enc)
{
    // The scope object has a name so that it lives until the method returns, on whichever return
    // path. An unnamed temporary would be destroyed at the end of this statement.
    teq::XmlTraceScope trace("FormXML_KVRCapabilities", kBuilderSource);
    // The start tag is left open here. Attributes have to be appended between this call and the
    // ">" below, and child elements after it; moving a call across that line yields malformed XML.
    // The record pointer is dereferenced without a check, so callers must pass a non-null r.
    openElement("KVRCapabilities", r, out, enc);
    out += ">\n";
    singleReference("Owner", r->owner, out, enc);
    // A set of references goes through FormXML_OIDSet, while singleReference takes exactly one
    // OID. The first argument names the element for the referenced object, not the field that
    // holds the set.
    FormXML_OIDSet("KVRMatrix", r->matrices, out, enc);
    out += "</KVRCapabilities>\n";
    return 0;
}

// Unlike most of the element methods here, this one can fail: it returns -2 when the matrix text
// cannot be appended. By then out already holds the opened tag and its first attributes, and they
// are not removed, so a caller has to check the result before using the text.
int XMLBuilder::FormXML_KVRMatrix(ObjTypeKVRMatrix const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KVRMatrix", kBuilderSource);
    openElement("KVRMatrix", r, out, enc);
    EmitUnsignedShort(out, r->fabricOpCode, "FabricOpCode", enc);
    EmitUnsignedShort(out, r->matrixOpCode, "MatrixOpCode", enc);
    EmitUnsignedLong(out, r->numInitiators, "NumberOfInitiators", enc);
    EmitUnsignedLong(out, r->numTargets, "NumberOfTargets", enc);
    // The long text is written as one more attribute, so it has to come before the ">" below. The
    // last argument is a complete empty attribute with its own leading space, and its name must
    // stay the same as the one passed before enc.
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
    EmitUnsignedLong(out, r->queryStartTimeStamp, "QueryStartTimeStamp", enc);
    EmitUnsignedLong(out, r->queryCompleteTimeStamp, "QueryCompleteTimeStamp", enc);
    EmitUnsignedLong(out, r->numMonitors, "NumberOfMonitors", enc);
    out += ">\n";
    // A null list yields no rows whatever the count says, so NumberOfMonitors can read 3 with no
    // Monitor element below it. With a non-null list the count is the only bound, so the array
    // must hold at least numMonitors entries.
    for (uint32_t i = 0; r->monitorList != nullptr && i < r->numMonitors; ++i) {
        KVRMonitorEntry const &m = r->monitorList[i];
        // A row is an entry of the array and not a record of its own, so its tag is written by
        // hand instead of through openElement. The attributes must all be out before the " >" that
        // follows them, and the two port references are nested inside the row.
        out += "<Monitor ";
        EmitUnsignedShort(out, m.status, "Status", enc);
        EmitCNT64_t(out, m.txWords, "TxWords", enc);
        EmitCNT64_t(out, m.rxWords, "RxWords", enc);
        EmitCNT64_t(out, m.crcErrors, "CRCErrors", enc);
        out += " >\n";
        singleReference("InitiatorNodePort", m.initiator, out, enc);
        singleReference("TargetNodePort", m.target, out, enc);
        out += "</Monitor>\n";
    }
    // The owner reference follows the rows as a sibling of the Monitor elements; it belongs to the
    // whole record and not to the last row.
    singleReference("Owner", r->owner, out, enc);
    out += "</KVRMonitors>\n";
    return 0;
}

int XMLBuilder::FormXML_KVROpResults(ObjTypeKVROpResults const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KVROpResults", kBuilderSource);
    openElement("KVROpResults", r, out, enc);
    // Only the low half of the stored code is shown, so 0x00010002 comes out as 2. The counts and
    // the time stamp below keep their full width.
    EmitUnsignedShort(out, low16(r->lastOpCode), "LastOpCode", enc);
    EmitUnsignedLong(out, r->opCompleteTimeStamp, "OpCompleteTimeStamp", enc);
    EmitUnsignedLong(out, r->numInitiators, "NumberOfInitiators", enc);
    EmitUnsignedLong(out, r->numTargets, "NumberOfTargets", enc);
    // Same contract as in FormXML_KVRMatrix: a non-zero result abandons the element with its start
    // tag unfinished in out, and -2 tells the caller so.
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
    EmitUnsignedLong(out, r->Options, "Options", enc);
    // The casts settle the value as unsigned 32-bit before it reaches the writer. A negative value
    // would therefore arrive as a large number, -1 as 4294967295, and not with a minus sign.
    EmitUnsignedLong(out, static_cast<uint32_t>(r->Protocol), "Protocol", enc);
    EmitUnsignedLong(out, static_cast<uint32_t>(r->Class), "Class", enc);
    EmitUnsignedLong(out, static_cast<uint32_t>(r->Flag), "Flag", enc);
    EmitString_t(out, r->Type, "Type", enc);
    EmitString_t(out, r->Model, "Model", enc);
    EmitString_t(out, r->Manufacturer, "Manufacturer", enc);
    EmitString_t(out, r->ManufacturerPlant, "ManufacturerPlant", enc);
    EmitString_t(out, r->Sequence, "Sequence", enc);
    EmitString_t(out, r->Tag, "Tag", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</ELSNodeRNID>\n";
    return 0;
}

int XMLBuilder::FormXML_ELSSwitchRNID(ObjTypeELSSwitchRNID const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ELSSwitchRNID", kBuilderSource);
    openElement("ELSSwitchRNID", r, out, enc);
    // The switch form has no Options, Protocol or Class attributes, and carries NodeParameters
    // instead. The two RNID elements share the rest of their attribute names, so a change to one
    // of those names usually concerns both methods.
    EmitUnsignedLong(out, static_cast<uint32_t>(r->Flag), "Flag", enc);
    EmitString_t(out, r->NodeParameters, "NodeParameters", enc);
    EmitString_t(out, r->Type, "Type", enc);
    EmitString_t(out, r->Model, "Model", enc);
    EmitString_t(out, r->Manufacturer, "Manufacturer", enc);
    EmitString_t(out, r->ManufacturerPlant, "ManufacturerPlant", enc);
    EmitString_t(out, r->Sequence, "Sequence", enc);
    EmitString_t(out, r->Tag, "Tag", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</ELSSwitchRNID>\n";
    return 0;
}

int XMLBuilder::FormXML_ELSLIRR(ObjTypeELSLIRR const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ELSLIRR", kBuilderSource);
    openElement("ELSLIRR", r, out, enc);
    // Reduced to 16 bits by low16, whereas the neighbouring ELS elements show their numeric fields
    // through EmitUnsignedLong.
    EmitUnsignedShort(out, low16(r->Conditional), "Conditional", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</ELSLIRR>\n";
    return 0;
}

int XMLBuilder::FormXML_ELSRLIR(ObjTypeELSRLIR const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ELSRLIR", kBuilderSource);
    openElement("ELSRLIR", r, out, enc);
    EmitUnsignedLong(out, static_cast<uint32_t>(r->Format), "Format", enc);
    EmitUnsignedLong(out, static_cast<uint32_t>(r->LinkFailureType), "LinkFailureType", enc);
    EmitUnsignedLong(out, r->TransactionID, "TransactionID", enc);
    // This time stamp is text and goes through EmitString_t, while the time stamps of the KVR
    // elements are numbers. A reader of the XML cannot parse both in the same way.
    EmitString_t(out, r->TimeStamp, "TimeStamp", enc);
    EmitUnsignedLong(out, r->VendorSpecificPortNumber, "VendorSpecificPortNumber", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</ELSRLIR>\n";
    return 0;
}

int XMLBuilder::FormXML_HBA(ObjTypeHBA const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_HBA", kBuilderSource);
    openElement("HBA", r, out, enc);
    EmitWWN_t(out, r->WWN, "WWN", enc);
    EmitString_t(out, r->Manufacturer, "Manufacturer", enc);
    EmitString_t(out, r->SerialNumber, "SerialNumber", enc);
    EmitString_t(out, r->Model, "Model", enc);
    EmitString_t(out, r->ModelDescription, "ModelDescription", enc);
    EmitString_t(out, r->HardwareVersion, "HardwareVersion", enc);
    EmitString_t(out, r->DriverVersion, "DriverVersion", enc);
    EmitString_t(out, r->ROMVersion, "ROMVersion", enc);
    EmitString_t(out, r->FirmwareVersion, "FirmwareVersion", enc);
    EmitString_t(out, r->OSNameAndVersion, "OSNameAndVersion", enc);
    EmitUnsignedLong(out, r->MaxCTPayload, "MaxCTPayload", enc);
    EmitString(out, r->VendorSpecificData, "VendorSpecificData", enc);
    out += ">\n";
    singleReference("Node", r->Node, out, enc);
    // Port is a set and may give several references, while Node above is a single one. Both are
    // children, so they stay after the ">" that ends the long run of attributes.
    FormXML_OIDSet("Port", r->Port, out, enc);
    out += "</HBA>\n";
    return 0;
}

// ---------------------------------------------------------------- security

namespace {

// Shared body of the active and defined policy elements, which differ only in their name. The name
// serves for both the start and the end tag, which keeps the pair matched. The end tag appends it
// as it stands, so it must be a valid XML name; the callers pass literals. The trace scope is left
// to the callers, so that each is traced under its own method name.
int policyElement(char const *element, ObjTypeSecurityPolicy const *r, std::string &out, bool enc)
{
    openElement(element, r, out, enc);
    XMLBuilder::EmitString(out, r->PolicyName, "PolicyName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    // The builder's methods need their class name here because this is a free function outside
    // XMLBuilder.
    XMLBuilder::FormXML_OIDSet("PolicyMember", r->PolicyMemberSet, out, enc);
    out += "</";
    out += element;
    out += ">\n";
    return 0;
}

// Counterpart of policyElement for policy sets: it has a flag in place of a name, and its
// references are to policies instead of policy members.
int policySetElement(char const *element, ObjTypeSecurityPolicySet const *r, std::string &out, bool enc)
{
    openElement(element, r, out, enc);
    // The flag passes through signed16 so that a 16-bit -1 held as 0x0000FFFF reaches EmitBoolean
    // as -1 and not as 65535.
    XMLBuilder::EmitBoolean(out, signed16(r->ActivatePolicySet), "ActivatePolicySet", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    XMLBuilder::FormXML_OIDSet("Policy", r->PolicySetOIDSet, out, enc);
    out += "</";
    out += element;
    out += ">\n";
    return 0;
}

}  // namespace

// Active and defined policies use the same record type, so nothing in the record's type tells them
// apart. The element name is set by which method the caller picks.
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

// As with single policies, one record type serves both kinds of set, and choosing this method or
// FormXML_DefinedPolicySet decides the element name.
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
    // This field and SecurityTransactionDirty are written as numbers, while the flags between them
    // go through EmitBoolean. Switching one to the other writer could change the attribute's text
    // for whoever reads it.
    EmitUnsignedShort(out, r->SecureModeEnabled, "SecureModeEnabled", enc);
    EmitBoolean(out, signed16(r->SecurityTransactionActive), "SecurityTransactionActive", enc);
    EmitBoolean(out, signed16(r->CommitSecurityTransaction), "CommitSecurityTransaction", enc);
    EmitUnsignedShort(out, r->SecurityTransactionDirty, "SecurityTransactionDirty", enc);
    // Passwords never leave the library, whatever the record holds.
    EmitString(out, nullptr, "FCSAdminPassword", enc);
    // The value is a literal null, as in the line above, so no password field is read from the
    // record. Keep it that way when adding attributes here.
    EmitString(out, nullptr, "NonFCSAdminPassword", enc);
    // sizeof gives the capacity of the field only while PolicyVersionStamp is an array inside the
    // record. If it became a pointer, this would silently pass the size of the pointer instead.
    EmitField(out, r->PolicyVersionStamp, sizeof r->PolicyVersionStamp, "PolicyVersionStamp",
                      enc);
    EmitUnsignedShort(out, r->SecDBStatus, "SecDBStatus", enc);
    EmitBoolean(out, signed16(r->SecVersionReset), "SecVersionReset", enc);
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
    // The twelve counters from here to LoginViolations are written unconditionally; the ones after
    // them depend on the record's flags.
    EmitUnsignedLong(out, r->TelnetPolicyViolations, "TelnetPolicyViolations", enc);
    EmitUnsignedLong(out, r->HTTPPolicyViolations, "HTTPPolicyViolations", enc);
    EmitUnsignedLong(out, r->APIPolicyViolations, "APIPolicyViolations", enc);
    EmitUnsignedLong(out, r->SNMPReadPolicyViolations, "SNMPReadPolicyViolations", enc);
    EmitUnsignedLong(out, r->SNMPWritePolicyViolations, "SNMPWritePolicyViolations", enc);
    EmitUnsignedLong(out, r->SESPolicyViolations, "SESPolicyViolations", enc);
    EmitUnsignedLong(out, r->MSPolicyViolations, "MSPolicyViolations", enc);
    EmitUnsignedLong(out, r->SerialPolicyViolations, "SerialPolicyViolations", enc);
    EmitUnsignedLong(out, r->FrontPanelPolicyViolations, "FrontPanelPolicyViolations", enc);
    EmitUnsignedLong(out, r->SCCPolicyViolations, "SCCPolicyViolations", enc);
    EmitUnsignedLong(out, r->DCCPolicyViolations, "DCCPolicyViolations", enc);
    EmitUnsignedLong(out, r->LoginViolations, "LoginViolations", enc);
    // Any one of the three lowest bits brings in all nine extended counters; the bits do not
    // select them one by one. Flags of 2 or 12 write the whole group (12 & 7 is 4), while 8 writes
    // none of it (8 & 7 is 0). Counters left out are absent and not zero, so a reader must be able
    // to tell a missing attribute from a count of 0.
    if ((r->ExtendedCounterFlags & 7) != 0) {
        EmitUnsignedLong(out, r->InvalidSignatures, "InvalidSignatures", enc);
        EmitUnsignedLong(out, r->InvalidCertificates, "InvalidCertificates", enc);
        EmitUnsignedLong(out, r->InvalidTimestamps, "InvalidTimestamps", enc);
        EmitUnsignedLong(out, r->IncompatibleSecurityDB, "IncompatibleSecurityDB", enc);
        EmitUnsignedLong(out, r->SLAPFailures, "SLAPFailures", enc);
        EmitUnsignedLong(out, r->SLAPBadPackets, "SLAPBadPackets", enc);
        EmitUnsignedLong(out, r->TimeServerOutofSynch, "TimeServerOutofSynch", enc);
        EmitUnsignedLong(out, r->InvalidCommand, "InvalidCommand", enc);
        EmitUnsignedLong(out, r->NoFCS, "NoFCS", enc);
    }
    out += ">\n";
    singleReference("Switch", r->Switch, out, enc);
    out += "</SecurityStats>\n";
    return 0;
}

// ---------------------------------------------------------------- SNMP

int XMLBuilder::FormXML_SNMPCommunityInfoSet(char const *name, SNMPCommunityInfo const *set, std::string &out)
{
    // The set is an array with no count, ended by an entry whose community length is 0, and
    // without that entry the loop would run past the array. The null test matters for the set
    // pointer itself: a null set writes nothing. The length only marks the end; the text written
    // below is bounded by the size of its buffer.
    for (SNMPCommunityInfo const *entry = set; entry != nullptr && entry->SNMPCommunity.length != 0; ++entry) {
        out += '<';
        out += name;
        out += " SNMPCommunity=\"";
        // The quotes around the value are written by hand on either side, so appendAttrField
        // supplies only what stands between them. This is also why the method needs no enc
        // argument, unlike its sibling for access entries.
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
        // The element name is appended unchanged, so the caller must pass a valid XML name.
        out += '<';
        out += name;
        out += " SNMPIPAddress=\"";
        teq::appendAttrField(out, entry->SNMPIPAddress, sizeof entry->SNMPIPAddress);
        // This closes the address value and leaves the tag open, because isAccessAllowed is still
        // to come as an attribute of the same row.
        out += "\" ";
        EmitUnsignedShort(out, low16(entry->isAccessAllowed), "isAccessAllowed", enc);
        // The row has no children, so the element closes itself and needs no end tag.
        out += "/>\n";
    }
    return 0;
}

int XMLBuilder::FormXML_SNMPCfg(ObjTypeSNMPCfg const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SNMPCfg", kBuilderSource);
    openElement("SNMPCfg", r, out, enc);
    EmitUnsignedLong(out, r->SNMPMIBCap, "SNMPMIBCap", enc);
    EmitString_t(out, r->SystemDescription, "SystemDescription", enc);
    EmitString_t(out, r->SystemLocation, "SystemLocation", enc);
    EmitString_t(out, r->SystemContact, "SystemContact", enc);
    EmitUnsignedLong(out, r->SwitchEventTrapLevel, "SwitchEventTrapLevel", enc);
    EmitUnsignedLong(out, r->AuthTrapsEnabled, "AuthTrapsEnabled", enc);
    out += ">\n";
    // Both lists become child elements and so must follow the ">" above. Their results are not
    // checked, as both methods return 0 on every path; if either gains a failure code, this caller
    // has to start passing it on. A null or empty list adds no rows.
    FormXML_SNMPCommunityInfoSet("CommunityInfo", r->CommunityInfo, out);
    FormXML_SNMPAccessInfoSet("AccessInfo", r->AccessInfo, out, enc);
    singleReference("Switch", r->Switch, out, enc);
    out += "</SNMPCfg>\n";
    return 0;
}

// ---------------------------------------------------------------- threshold monitoring

namespace {

// Finishes an element that openElement began: it ends the attributes, writes the switch as the
// only child and adds the end tag. It has to be the last write for the element, since an attribute
// emitted afterwards would land outside it. The name must equal the one given to openElement, or
// the tags will not match.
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
    // Both helpers capture out and enc by reference and append at once, so the order of the calls
    // below is the order of the attributes. This one keeps 16 bits and suits codes and selectors
    // only: a setting of 70000 would be shown as 4464.
    auto code = [&](int32_t value, char const *name) { EmitUnsignedShort(out, low16(value), name, enc); };
    // Boundaries and buffer sizes are 32-bit settings (ModifyObject writes
    // them whole), so they are shown with all their bits.
    auto whole = [&](int32_t value, char const *name) {
        // The cast keeps the bit pattern but not the sign: 70000 stays 70000, while a boundary of
        // -5 is passed on as 4294967291. Code that reads the value back as signed has to convert
        // it to 32 bits again.
        EmitUnsignedLong(out, static_cast<uint32_t>(value), name, enc);
    };
    code(r->KTClass, "KTClass");
    code(r->KTArea, "KTArea");
    // The size is taken from the text member, not from the structure around it, so the writer is
    // told the capacity of the characters alone.
    EmitField(out, r->DefaultUnitString.text, sizeof r->DefaultUnitString.text, "DefaultUnitString", enc);
    code(r->DefaultTimeBase, "DefaultTimeBase");
    whole(r->DefaultLowBoundary, "DefaultLowBoundary");
    whole(r->DefaultHighBoundary, "DefaultHighBoundary");
    whole(r->DefaultBufferSize, "DefaultBufferSize");
    EmitField(out, r->CustomUnitString.text, sizeof r->CustomUnitString.text, "CustomUnitString", enc);
    code(r->CustomTimeBase, "CustomTimeBase");
    whole(r->CustomLowBoundary, "CustomLowBoundary");
    whole(r->CustomHighBoundary, "CustomHighBoundary");
    whole(r->CustomBufferSize, "CustomBufferSize");
    // Selects between levels and is a code, so it goes through the 16-bit helper even though it
    // stands right after the full-width boundary settings.
    code(r->BoundaryLevelSelect, "BoundaryLevelSelect");
    EmitBoolean(out, r->ApplyBoundaryChanges, "ApplyBoundaryChanges", enc);
    EmitBoolean(out, r->CancelBoundaryChanges, "CancelBoundaryChanges", enc);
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
    EmitUnsignedShort(out, low16(r->KTClass), "KTClass", enc);
    EmitField(out, r->EmailAddress.text, sizeof r->EmailAddress.text, "EmailAddress", enc);
    // Written as an unsigned int at full width, not cut to 16 bits like the class code above; a
    // negative status would appear as a large positive number.
    EmitUnsignedInt(out, static_cast<unsigned int>(r->EmailStatus), "EmailStatus", enc);
    closeWithSwitch("KTClass", r->Switch, out, enc);
    return 0;
}

int XMLBuilder::FormXML_KTThresholdEntry(ObjTypeKTThresholdEntry const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KTThresholdEntry", kBuilderSource);
    openElement("KTThresholdEntry", r, out, enc);
    EmitUnsignedShort(out, low16(r->KTClass), "KTClass", enc);
    EmitUnsignedShort(out, low16(r->KTArea), "KTArea", enc);
    // The index, the measured values and the interval go through EmitInt and keep their sign,
    // whereas the class, area, status, type and state codes are cut to 16 bits. A new field should
    // follow the same split, or a negative reading would turn into a large positive one.
    EmitInt(out, r->KTIndex, "KTIndex", enc);
    EmitUnsignedShort(out, low16(r->ThreshStatus), "ThreshStatus", enc);
    EmitField(out, r->ThreshName.text, sizeof r->ThreshName.text, "ThreshName", enc);
    EmitField(out, r->ThreshLabel.text, sizeof r->ThreshLabel.text, "ThreshLabel", enc);
    EmitInt(out, r->ThreshCurrentValue, "ThreshCurrentValue", enc);
    EmitUnsignedShort(out, low16(r->ThreshLastEventType), "ThreshLastEventType", enc);
    EmitInt(out, r->ThreshLastEventValue, "ThreshLastEventValue", enc);
    EmitField(out, r->ThreshLastEventTime.text, sizeof r->ThreshLastEventTime.text, "ThreshLastEventTime", enc);
    EmitUnsignedShort(out, low16(r->ThreshLastEventState), "ThreshLastEventState", enc);
    EmitUnsignedShort(out, low16(r->ThreshBehaviorType), "ThreshBehaviorType", enc);
    EmitInt(out, r->ThreshBehaviorInterval, "ThreshBehaviorInterval", enc);
    closeWithSwitch("KTThresholdEntry", r->Switch, out, enc);
    return 0;
}

int XMLBuilder::FormXML_ThresholdEvent(ObjTypeThresholdEvent const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ThresholdEvent", kBuilderSource);
    openElement("ThresholdEvent", r, out, enc);
    // The attribute names differ from the field names from here on: ktClass is written as KTClass
    // and ktEventType as ThreshEventType. Readers of the XML depend on the attribute names, so
    // renaming a field must not carry over to the strings.
    EmitUnsignedShort(out, low16(r->ktClass), "KTClass", enc);
    EmitUnsignedShort(out, low16(r->ktArea), "KTArea", enc);
    EmitInt(out, r->ktIndex, "KTIndex", enc);
    EmitUnsignedShort(out, low16(r->ktEventType), "ThreshEventType", enc);
    // The event value is signed, as are the current and last event values of a threshold entry, so
    // a negative value keeps its sign.
    EmitInt(out, r->ktEventValue, "ThreshEventValue", enc);
    EmitField(out, r->ktEventTime.text, sizeof r->ktEventTime.text, "ThreshEventTime", enc);
    EmitUnsignedShort(out, low16(r->ktEventState), "ThreshEventState", enc);
    closeWithSwitch("ThresholdEvent", r->switchOID, out, enc);
    return 0;
}

// ---------------------------------------------------------------- zone members

int XMLBuilder::FormXML_ZoneMember(ObjTypeZoneMember const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ZoneMember", kBuilderSource);
    openElement("ZoneMember", r, out, enc);
    // Passed on without low16, unlike the type codes of the threshold elements.
    EmitUnsignedShort(out, r->ZMType, "ZMType", enc);
    EmitString(out, r->ZoneMemberModifier, "ZoneMemberModifier", enc);
    out += ">\n";
    // The target and the owner are separate single references, told apart by their element names;
    // both have to stay after the ">" that ends the attributes.
    singleReference("ZoneMemberTarget", r->ZoneMemberTarget, out, enc);
    singleReference("Owner", r->Owner, out, enc);
    out += "</ZoneMember>\n";
    return 0;
}
