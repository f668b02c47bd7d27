// The elements of a switch's hardware, ports and texts: chassis parts and
// replaceable units, enclosure and WWN cards, links, port readings, logs and
// diagnostics, platforms and pictures, and the switch's logs and status
// texts. Long texts are written whole, however many characters need
// references. Records are only read.
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "teqlite/TeqDomReader.h"
#include "teqlite/XMLBuilder.h"
#include "teqlite/XMLElementText.h"
#include "teqlite/XmlText.h"

namespace teq {

// The trace scopes in the methods below all take this label as their second argument, next to the
// name of the method, so a new method should pass it too.
char const *const kBuilderSource = "orvaneacc/teqlite/XMLBuilder";

}  // namespace teq

using teq::kBuilderSource;
using teq::openElement;
using teq::singleReference;

namespace {

// One hook for the whole process, shared by all threads, hence the atomic. Null, the starting
// value, means that no hook is consulted and only a real allocation failure counts.
std::atomic<XmlBuilderAllocFailureHook> g_allocFailureHook{nullptr};

// The revision bits that add the later parts of chassis records.
bool laterRevision(int32_t versionMark)
{
    return (versionMark & 7) != 0;
}

}  // namespace

// Replaces the current hook; passing null removes it. A call to longTextMemory that has already
// loaded the old pointer may still run the old hook after this returns, so the old function must
// stay callable until such calls are done.
void teqSetXmlBuilderAllocFailureHook(XmlBuilderAllocFailureHook hook)
{
    g_allocFailureHook.store(hook);
}

namespace teq {

// Reserves room for a long text before it is written, and turns a failure into false so that the
// element methods can return -2 instead of throwing. The element name serves only to let the hook
// choose which element is to fail. On false from the hook, memory has not been touched.
bool longTextMemory(char const *element, std::size_t length, std::string &memory)
{
    // Loaded once into a local, so that the null test and the call use the same pointer even if
    // another thread changes the hook in between.
    XmlBuilderAllocFailureHook const hook = g_allocFailureHook.load();
    // A hook that returns true for this element forces the failure path without any shortage of
    // memory; one that returns false lets the real reservation go ahead.
    if (hook != nullptr && hook(element))
        return false;
    try {
        // A text of 1000 characters reserves 1257. This is a starting capacity and not a limit:
        // the string still grows by itself if the written form turns out longer, as it does when
        // many characters become references.
        memory.reserve(length + 257);
        return true;
    } catch (std::bad_alloc const &) {
        // The allocator could not supply the memory.
        return false;
    } catch (std::length_error const &) {
        // reserve throws this one when the requested size is above max_size, before it tries to
        // allocate at all. It is no bad_alloc, so it needs a handler of its own to give the same
        // false.
        return false;
    }
}

namespace {

// Builds the text's written form in a string of its own and appends it to the element in one
// piece. Returns 0 when done and -2 when the memory was refused; in that case nothing of this text
// has been added to element.
int appendLongForm(std::string &element, char const *elementName, char const *text, char const *name, bool enc,
                   char const *absentForm, bool raw)
{
    // Only a null pointer takes the absent form. A text of length zero goes on through the emitter
    // like any other. The test must also come before strlen, which may not be given null.
    if (text == nullptr) {
        element += absentForm;
        return 0;
    }
    std::string memory;
    // This has to come before any emitting: the refusal is then known while element is still as
    // the caller left it.
    if (!longTextMemory(elementName, std::strlen(text), memory))
        return -2;
    if (raw)
        XMLBuilder::EmitRawString(memory, text, name, enc);
    else
        XMLBuilder::EmitString(memory, text, name, enc);
    element += memory;
    return 0;
}

}  // namespace

// Writes the text as an attribute, so it must be called while the start tag is still open.
// absentForm is appended exactly as given when text is null, which makes the caller responsible
// for its spacing and quotes. A caller has to check the result and stop on -2.
int appendLongText(std::string &element, char const *elementName, char const *text, char const *name, bool enc,
                   char const *absentForm)
{
    return appendLongForm(element, elementName, text, name, enc, absentForm, false);
}

}  // namespace teq

// ---------------------------------------------------------------- chassis parts

namespace {

// Adds the reference as a child element for the later revisions and nothing at all for the others.
// Callers use it after closing the start tag and before writing the end tag.
void ktFruReference(int32_t versionMark, OID_t const &cfg, std::string &out, bool enc)
{
    if (laterRevision(versionMark))
        singleReference("KTFRUCfg", cfg, out, enc);
}

}  // namespace

// Shows the pattern the other object methods follow: open the start tag, add attributes, close the
// tag, add child references, write the end tag. The text is appended to out, so whatever the
// caller already has there stays in front. This one has no long text and so returns 0 on every
// path.
int XMLBuilder::FormXML_Blade(ObjTypeBlade const *r, std::string &out, bool enc)
{
    // A named local, so that the scope lasts until the method returns, whichever return is taken.
    // Written as an unnamed temporary it would end on this same line.
    teq::XmlTraceScope trace("FormXML_Blade", kBuilderSource);
    // Leaves the start tag open; the attributes below depend on that, and the tag is closed only
    // by the explicit bracket after them.
    openElement("Blade", r, out, enc);
    EmitLong(out, r->BladeType, "BladeType", enc);
    EmitLong(out, r->BladeSlotNumber, "BladeSlotNumber", enc);
    EmitLong(out, r->BladeState, "BladeState", enc);
    EmitLong(out, r->PowerConsumeFactor, "PowerConsumeFactor", enc);
    EmitLong(out, r->TimeAlive, "TimeAlive", enc);
    EmitLong(out, r->TimeAwake, "TimeAwake", enc);
    EmitString_t(out, r->BladeSerialNumber, "BladeSerialNumber", enc);
    EmitString_t(out, r->BladePartNumber, "BladePartNumber", enc);
    EmitString_t(out, r->BladeMfgDate, "BladeMfgDate", enc);
    EmitString_t(out, r->BladeUpdateDate, "BladeUpdateDate", enc);
    EmitString_t(out, r->VendorSerialNumber, "VendorSerialNumber", enc);
    EmitString_t(out, r->VendorPartNumber, "VendorPartNumber", enc);
    EmitString_t(out, r->VendorRevision, "VendorRevision", enc);
    // Written for every revision, while the KTFRUCfg child appears only if the low bits of this
    // same value are set. With a mark of 8 the attribute is there and the child is not.
    EmitLong(out, r->VersionMark, "VersionMark", enc);
    out += ">\n";
    ktFruReference(r->VersionMark, r->KTFRUCfg, out, enc);
    out += "</Blade>\n";
    return 0;
}

// Differs from the blade in that a later revision adds two things in two places: an attribute
// before the start tag is closed and a reference after it. The revision is therefore tested twice,
// here and inside ktFruReference.
int XMLBuilder::FormXML_CP(ObjTypeCP const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_CP", kBuilderSource);
    openElement("CP", r, out, enc);
    EmitLong(out, r->Index, "Index", enc);
    EmitLong(out, r->CPSlotNumber, "CPSlotNumber", enc);
    EmitLong(out, r->CPFruState, "CPFruState", enc);
    EmitLong(out, r->CPHAState, "CPHAState", enc);
    EmitLong(out, r->CPHAStatus, "CPHAStatus", enc);
    EmitLong(out, r->PowerConsumeFactor, "PowerConsumeFactor", enc);
    EmitLong(out, r->TimeAlive, "TimeAlive", enc);
    EmitLong(out, r->TimeAwake, "TimeAwake", enc);
    EmitString_t(out, r->CPSerialNumber, "CPSerialNumber", enc);
    EmitString_t(out, r->CPPartNumber, "CPPartNumber", enc);
    EmitString_t(out, r->CPMfgDate, "CPMfgDate", enc);
    EmitString_t(out, r->CPUpdateDate, "CPUpdateDate", enc);
    EmitString_t(out, r->VendorSerialNumber, "VendorSerialNumber", enc);
    EmitString_t(out, r->VendorPartNumber, "VendorPartNumber", enc);
    EmitString_t(out, r->VendorRevision, "VendorRevision", enc);
    // The size passed is that of the member itself, which is the field's length only as long as
    // the member is a character array. If one of these three became a pointer, sizeof would give
    // the pointer's size and the calls would have to change.
    EmitField(out, r->IPAddress, sizeof r->IPAddress, "IPAddress", enc);
    EmitField(out, r->Netmask, sizeof r->Netmask, "Netmask", enc);
    EmitField(out, r->IPGateway, sizeof r->IPGateway, "IPGateway", enc);
    EmitLong(out, r->VersionMark, "VersionMark", enc);
    // Must stay above the closing bracket, since an attribute cannot follow it. For a record whose
    // low three bits are clear the attribute is left out altogether, not written empty.
    if (laterRevision(r->VersionMark))
        EmitString_t(out, r->CPFirmwareVersion, "CPFirmwareVersion", enc);
    out += ">\n";
    ktFruReference(r->VersionMark, r->KTFRUCfg, out, enc);
    out += "</CP>\n";
    return 0;
}

// The record holds these values as they come and the casts write them as unsigned 32-bit numbers:
// a stored -1 appears as 4294967295. The Switch reference does not depend on a revision mark,
// unlike the unit references of the chassis parts.
int XMLBuilder::FormXML_KtFruCfg(ObjTypeKtFruCfg const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KtFruCfg", kBuilderSource);
    openElement("KtFruCfg", r, out, enc);
    EmitUnsignedLong(out, static_cast<uint32_t>(r->OwnerType), "OwnerType", enc);
    EmitUnsignedLong(out, static_cast<uint32_t>(r->OwnerIndex), "OwnerIndex", enc);
    EmitUnsignedLong(out, static_cast<uint32_t>(r->AlarmState), "AlarmState", enc);
    EmitUnsignedLong(out, static_cast<uint32_t>(r->AlarmLevel), "AlarmLevel", enc);
    EmitUnsignedLong(out, static_cast<uint32_t>(r->CfgStatus), "CfgStatus", enc);
    out += ">\n";
    singleReference("Switch", r->Switch, out, enc);
    out += "</KtFruCfg>\n";
    return 0;
}

// Can fail, because of the log text. On -2 the start tag is still open in out and no end tag
// follows, so the text in out is usable only if 0 was returned.
int XMLBuilder::FormXML_FRULog(ObjTypeFRULog const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_FRULog", kBuilderSource);
    openElement("FRULog", r, out, enc);
    // The absent form carries a space on both sides, which keeps it apart from the attributes
    // before and after it.
    if (teq::appendLongText(out, "FRULog", r->LogData, "LogData", enc, " LogData=\"\" ") != 0)
        return -2;
    EmitString(out, r->FRULogFileName, "FRULogFileName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</FRULog>\n";
    return 0;
}

// ---------------------------------------------------------------- enclosure and WWN cards

namespace {

// Writes one blower as a nested row. Its tag is written by hand, without openElement, and it ends
// in a space because the attributes follow directly. The row has its own revision mark, so one
// blower may carry a unit reference while its neighbour or the enclosure does not.
void blowerRow(SwitchBlower const &b, std::string &out, bool enc)
{
    out += "<SwitchBlower ";
    XMLBuilder::EmitLong(out, b.FanRPM, "FanRPM", enc);
    XMLBuilder::EmitLong(out, b.FanIntakeTemp, "FanIntakeTemp", enc);
    XMLBuilder::EmitLong(out, b.PowerConsumeFactor, "PowerConsumeFactor", enc);
    XMLBuilder::EmitLong(out, b.TimeAlive, "TimeAlive", enc);
    XMLBuilder::EmitLong(out, b.TimeAwake, "TimeAwake", enc);
    XMLBuilder::EmitString_t(out, b.FanSerialNumber, "FanSerialNumber", enc);
    XMLBuilder::EmitString_t(out, b.FanPartNumber, "FanPartNumber", enc);
    XMLBuilder::EmitString_t(out, b.FanMfgDate, "FanMfgDate", enc);
    XMLBuilder::EmitString_t(out, b.FanUpdateDate, "FanUpdateDate", enc);
    XMLBuilder::EmitString_t(out, b.VendorSerialNumber, "VendorSerialNumber", enc);
    XMLBuilder::EmitString_t(out, b.VendorPartNumber, "VendorPartNumber", enc);
    XMLBuilder::EmitString_t(out, b.VendorRevision, "VendorRevision", enc);
    XMLBuilder::EmitLong(out, b.VersionMark, "VersionMark", enc);
    out += ">\n";
    if (laterRevision(b.VersionMark)) {
        // FormXML_OID supplies what stands inside the tag, so the opening and the self-closing end
        // have to be written around it here.
        out += "<KTFRUCfg ";
        XMLBuilder::FormXML_OID(&b.KTFRUCfg, out, enc);
        out += "/>\n";
    }
    out += "</SwitchBlower>\n";
}

// A sensor has neither children nor a revision mark, so its row closes itself and needs no end
// tag.
void sensorRow(SwitchTempSensor const &s, std::string &out, bool enc)
{
    out += "<SwitchTempSensor ";
    XMLBuilder::EmitLong(out, s.SensorValue, "SensorValue", enc);
    XMLBuilder::EmitUnsignedShort(out, s.SensorLocation, "SensorLocation", enc);
    XMLBuilder::EmitUnsignedShort(out, s.SensorSlotNumber, "SensorSlotNumber", enc);
    XMLBuilder::EmitUnsignedShort(out, s.SensorLocationType, "SensorLocationType", enc);
    XMLBuilder::EmitUnsignedShort(out, s.SensorState, "SensorState", enc);
    out += "/>\n";
}

// Works like blowerRow, down to the test of the row's own mark; a change in how the unit reference
// is written has to be made in both.
void powerSupplyRow(SwitchPowerSupply const &p, std::string &out, bool enc)
{
    out += "<SwitchPowerSupply ";
    XMLBuilder::EmitLong(out, p.PSValue, "PSValue", enc);
    XMLBuilder::EmitLong(out, p.PowerConsumeFactor, "PowerConsumeFactor", enc);
    XMLBuilder::EmitLong(out, p.TimeAlive, "TimeAlive", enc);
    XMLBuilder::EmitLong(out, p.TimeAwake, "TimeAwake", enc);
    XMLBuilder::EmitString_t(out, p.PSSerialNumber, "PSSerialNumber", enc);
    XMLBuilder::EmitString_t(out, p.PSPartNumber, "PSPartNumber", enc);
    XMLBuilder::EmitString_t(out, p.PSMfgDate, "PSMfgDate", enc);
    XMLBuilder::EmitString_t(out, p.PSUpdateDate, "PSUpdateDate", enc);
    XMLBuilder::EmitString_t(out, p.VendorSerialNumber, "VendorSerialNumber", enc);
    XMLBuilder::EmitString_t(out, p.VendorPartNumber, "VendorPartNumber", enc);
    XMLBuilder::EmitString_t(out, p.VendorRevision, "VendorRevision", enc);
    XMLBuilder::EmitLong(out, p.VersionMark, "VersionMark", enc);
    out += ">\n";
    if (laterRevision(p.VersionMark)) {
        out += "<KTFRUCfg ";
        XMLBuilder::FormXML_OID(&p.KTFRUCfg, out, enc);
        out += "/>\n";
    }
    out += "</SwitchPowerSupply>\n";
}

}  // namespace

// Writes the enclosure's own attributes, then the rows held in its arrays, then the references to
// separate objects. The order of the children is fixed by the order of the statements, and no step
// can make the method fail, so it returns 0.
int XMLBuilder::FormXML_SwitchEnclosure(ObjTypeSwitchEnclosure const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchEnclosure", kBuilderSource);
    // Kept in a local because it decides twice: about two attributes before the start tag is
    // closed, and about the log reference and the addresses near the end.
    bool const later = laterRevision(r->VersionMark);
    openElement("SwitchEnclosure", r, out, enc);
    EmitLong(out, r->ChassisType, "ChassisType", enc);
    EmitString_t(out, r->ChassisSerialNumber, "ChassisSerialNumber", enc);
    EmitString_t(out, r->ChassisPartNumber, "ChassisPartNumber", enc);
    EmitString_t(out, r->ChassisMfgDate, "ChassisMfgDate", enc);
    EmitString_t(out, r->ChassisUpdateDate, "ChassisUpdateDate", enc);
    EmitString_t(out, r->VendorSerialNumber, "VendorSerialNumber", enc);
    EmitString_t(out, r->VendorPartNumber, "VendorPartNumber", enc);
    EmitString_t(out, r->VendorRevision, "VendorRevision", enc);
    // The three counts are written as the record has them, even if the matching array is null. A
    // count of 4 with a null array therefore gives the attribute 4 and no rows.
    EmitLong(out, r->NumberOfBlowers, "NumberOfBlowers", enc);
    EmitLong(out, r->NumberOfTempSensors, "NumberOfTempSensors", enc);
    EmitLong(out, r->NumberOfPowerSupplies, "NumberOfPowerSupplies", enc);
    EmitLong(out, r->VersionMark, "VersionMark", enc);
    if (later) {
        EmitString_t(out, r->ChassisName, "ChassisName", enc);
        EmitBoolean(out, static_cast<int16_t>(r->ResetKTFRUCfgToDefault), "ResetKTFRUCfgToDefault", enc);
    }
    out += ">\n";
    // The null test sits in the loop condition, so a missing array simply gives no rows; a count
    // of zero or below does the same. Otherwise the array must hold at least as many entries as
    // its count says. The two loops below keep the same rule.
    for (int32_t i = 0; r->Blowers != nullptr && i < r->NumberOfBlowers; ++i)
        blowerRow(r->Blowers[i], out, enc);
    for (int32_t i = 0; r->TempSensors != nullptr && i < r->NumberOfTempSensors; ++i)
        sensorRow(r->TempSensors[i], out, enc);
    for (int32_t i = 0; r->PowerSupplies != nullptr && i < r->NumberOfPowerSupplies; ++i)
        powerSupplyRow(r->PowerSupplies[i], out, enc);
    // These four sets of references are written for every revision; only what follows them depends
    // on the mark.
    FormXML_OIDSet("Switch", r->SwitchOIDSet, out, enc);
    FormXML_OIDSet("CP", r->CPOIDSet, out, enc);
    FormXML_OIDSet("WWNCard", r->WWNCardOIDSet, out, enc);
    FormXML_OIDSet("Blade", r->BladeOIDSet, out, enc);
    if (later) {
        singleReference("FRULog", r->FRULog, out, enc);
        // This list has no count: it ends at the first entry whose address starts with a zero
        // character. Two addresses followed by an empty entry give two elements. Whoever fills the
        // record must supply that closing entry, or the loop would run on past the array. A null
        // list gives no elements.
        for (SwitchIPAddress const *a = r->IPAddresses; a != nullptr && a->IPAddress[0] != '\0'; ++a) {
            out += "<SwitchIPAddress ";
            EmitField(out, a->IPAddress, sizeof a->IPAddress, "IPAddress", enc);
            out += " />\n";
        }
    }
    out += "</SwitchEnclosure>\n";
    return 0;
}

// Follows the blade method, with the card's index in place of type, slot and state. The unit
// reference again hangs on the card's own mark.
int XMLBuilder::FormXML_WWNCard(ObjTypeWWNCard const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_WWNCard", kBuilderSource);
    openElement("WWNCard", r, out, enc);
    EmitLong(out, r->Index, "Index", enc);
    EmitLong(out, r->PowerConsumeFactor, "PowerConsumeFactor", enc);
    EmitLong(out, r->TimeAlive, "TimeAlive", enc);
    EmitLong(out, r->TimeAwake, "TimeAwake", enc);
    EmitString_t(out, r->WWNCardSerialNumber, "WWNCardSerialNumber", enc);
    EmitString_t(out, r->WWNCardPartNumber, "WWNCardPartNumber", enc);
    EmitString_t(out, r->WWNCardMfgDate, "WWNCardMfgDate", enc);
    EmitString_t(out, r->WWNCardUpdateDate, "WWNCardUpdateDate", enc);
    EmitString_t(out, r->VendorSerialNumber, "VendorSerialNumber", enc);
    EmitString_t(out, r->VendorPartNumber, "VendorPartNumber", enc);
    EmitString_t(out, r->VendorRevision, "VendorRevision", enc);
    EmitLong(out, r->VersionMark, "VersionMark", enc);
    out += ">\n";
    ktFruReference(r->VersionMark, r->KTFRUCfg, out, enc);
    out += "</WWNCard>\n";
    return 0;
}

// ---------------------------------------------------------------- links and port readings

int XMLBuilder::FormXML_ISL(ObjTypeISL const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_ISL", kBuilderSource);
    openElement("ISL", r, out, enc);
    EmitUnsignedShort(out, r->ISLLinkType, "ISLLinkType", enc);
    EmitUnsignedShort(out, r->ISLLinkCost, "ISLLinkCost", enc);
    EmitUnsignedShort(out, r->ISLLinkCount, "ISLLinkCount", enc);
    out += ">\n";
    // The two ends of the link have tags of their own, so a reader can tell them apart by name and
    // need not rely on their order.
    singleReference("Owner", r->Owner, out, enc);
    singleReference("SwitchPort1", r->SwitchPort1, out, enc);
    singleReference("SwitchPort2", r->SwitchPort2, out, enc);
    out += "</ISL>\n";
    return 0;
}

// Driven by a table: the two plain settings are written by hand, and the 64-bit counters are then
// taken from the record one by one through pointers to members. The element has no children.
int XMLBuilder::FormXML_PortStats(ObjTypePortStats const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_PortStats", kBuilderSource);
    openElement("PortStats", r, out, enc);
    EmitShort(out, r->PortStatsReset, "PortStatsReset", enc);
    EmitUnsignedShort(out, r->RateSamplePeriod, "RateSamplePeriod", enc);
    // Pairs a member of the record with its attribute name. The pointer names a member, not an
    // address, so it works with whichever record is passed in.
    struct Counter {
        CNT64_t ObjTypePortStats::*field;
        char const *name;
    };
    // Static, so the table is shared by all calls and holds nothing of a particular record. Its
    // order is the order of the attributes. A new counter needs one row here; the compiler checks
    // that the member exists and has the 64-bit type, but not that the name in quotes matches it.
    static Counter const counters[] = {
        {&ObjTypePortStats::RateTxFrame, "RateTxFrame"},
        {&ObjTypePortStats::RateRxFrame, "RateRxFrame"},
        {&ObjTypePortStats::RateTxPeakFrame, "RateTxPeakFrame"},
        {&ObjTypePortStats::RateRxPeakFrame, "RateRxPeakFrame"},
        {&ObjTypePortStats::RateTxByte, "RateTxByte"},
        {&ObjTypePortStats::RateRxByte, "RateRxByte"},
        {&ObjTypePortStats::RateTxPeakByte, "RateTxPeakByte"},
        {&ObjTypePortStats::RateRxPeakByte, "RateRxPeakByte"},
        {&ObjTypePortStats::CntTxByte, "CntTxByte"},
        {&ObjTypePortStats::CntRxByte, "CntRxByte"},
        {&ObjTypePortStats::CntTxFrame, "CntTxFrame"},
        {&ObjTypePortStats::CntRxFrame, "CntRxFrame"},
        {&ObjTypePortStats::CntBBCreditZero, "CntBBCreditZero"},
        {&ObjTypePortStats::CntInputBuffersFull, "CntInputBuffersFull"},
        {&ObjTypePortStats::CntFBSYFrames, "CntFBSYFrames"},
        {&ObjTypePortStats::CntPBSYFrames, "CntPBSYFrames"},
        {&ObjTypePortStats::CntFRJTFrames, "CntFRJTFrames"},
        {&ObjTypePortStats::CntPRJTFrames, "CntPRJTFrames"},
        {&ObjTypePortStats::CntRxClass1Frames, "CntRxClass1Frames"},
        {&ObjTypePortStats::CntRxClass2Frames, "CntRxClass2Frames"},
        {&ObjTypePortStats::CntRxClass3Frames, "CntRxClass3Frames"},
        {&ObjTypePortStats::CntRxClass3Discards, "CntRxClass3Discards"},
        {&ObjTypePortStats::CntRxMcastFrames, "CntRxMcastFrames"},
        {&ObjTypePortStats::CntTxMcastFrames, "CntTxMcastFrames"},
    };
    // The dot binds tighter than the member-pointer operator, so this reads the member of r that
    // c.field selects, without parentheses.
    for (Counter const &c : counters)
        EmitCNT64_t(out, r->*c.field, c.name, enc);
    out += ">\n</PortStats>\n";
    return 0;
}

// Uses the same table method as the port statistics, with a single setting in front of the
// counters.
int XMLBuilder::FormXML_PortErrors(ObjTypePortErrors const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_PortErrors", kBuilderSource);
    openElement("PortErrors", r, out, enc);
    EmitShort(out, r->PortErrorsReset, "PortErrorsReset", enc);
    // Cannot share the structure of the statistics method: the type of a pointer to member
    // includes the class it belongs to, and here that is the error record.
    struct Counter {
        CNT64_t ObjTypePortErrors::*field;
        char const *name;
    };
    // The rows set the order of the attributes, and each name must be kept in step with its member
    // by hand.
    static Counter const counters[] = {
        {&ObjTypePortErrors::CntTxLinkResets, "CntTxLinkResets"},
        {&ObjTypePortErrors::CntRxLinkResets, "CntRxLinkResets"},
        {&ObjTypePortErrors::CntTxOfflineSequences, "CntTxOfflineSequences"},
        {&ObjTypePortErrors::CntRxOfflineSequences, "CntRxOfflineSequences"},
        {&ObjTypePortErrors::CntLinkFailures, "CntLinkFailures"},
        {&ObjTypePortErrors::CntInvalidCRCErrors, "CntInvalidCRCErrors"},
        {&ObjTypePortErrors::CntInvalidTxWords, "CntInvalidTxWords"},
        {&ObjTypePortErrors::CntPrimeSeqProtoErrors, "CntPrimeSeqProtoErrors"},
        {&ObjTypePortErrors::CntSignalLosses, "CntSignalLosses"},
        {&ObjTypePortErrors::CntSyncLosses, "CntSyncLosses"},
        {&ObjTypePortErrors::CntInvalidOrderedSets, "CntInvalidOrderedSets"},
        {&ObjTypePortErrors::CntRxFramesTooLong, "CntRxFramesTooLong"},
        {&ObjTypePortErrors::CntRxTruncFrames, "CntRxTruncFrames"},
        {&ObjTypePortErrors::CntAddressIdErrors, "CntAddressIdErrors"},
        {&ObjTypePortErrors::CntDelimiterErrors, "CntDelimiterErrors"},
        {&ObjTypePortErrors::CntRxEncodingDisparityErr, "CntRxEncodingDisparityErr"},
        {&ObjTypePortErrors::CntTooManyRdys, "CntTooManyRdys"},
        {&ObjTypePortErrors::CntRxEncOutFrames, "CntRxEncOutFrames"},
        {&ObjTypePortErrors::CntMcastTimedOuts, "CntMcastTimedOuts"},
        {&ObjTypePortErrors::CntRxLCs, "CntRxLCs"},
    };
    for (Counter const &c : counters)
        EmitCNT64_t(out, r->*c.field, c.name, enc);
    out += ">\n</PortErrors>\n";
    return 0;
}

// All four readings are passed on without casts or conditions, and the owner is the only child.
// Nothing here can fail.
int XMLBuilder::FormXML_PortAvailability(ObjTypePortAvailability const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_PortAvailability", kBuilderSource);
    openElement("PortAvailability", r, out, enc);
    EmitUnsignedLong(out, r->NumberOfFailures, "NumberOfFailures", enc);
    EmitUnsignedLong(out, r->TotalDownTime, "TotalDownTime", enc);
    EmitUnsignedLong(out, r->TotalUpTime, "TotalUpTime", enc);
    EmitUnsignedLong(out, r->TotalOfflineTime, "TotalOfflineTime", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</PortAvailability>\n";
    return 0;
}

// Can return -2 for the log text, at a point where the start tag is open and the time stamp
// already stands in out. The caller must not use that partial element.
int XMLBuilder::FormXML_PortLog(ObjTypePortLog const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_PortLog", kBuilderSource);
    openElement("PortLog", r, out, enc);
    EmitUnsignedLong(out, r->PortLogLogTimeSince, "PortLogLogTimeSince", enc);
    EmitString(out, r->LastTimeStamp, "LastTimeStamp", enc);
    // Stands between two other attributes, so a refusal has to end the method here; going on would
    // yield an element that lacks its log without saying so.
    if (teq::appendLongText(out, "PortLog", r->LogData, "LogData", enc, " LogData=\"\" ") != 0)
        return -2;
    EmitString(out, r->PortLogFileName, "PortLogFileName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</PortLog>\n";
    return 0;
}

// Mixes signed and unsigned values on purpose of the output: most 32-bit members go through word,
// the two iteration settings do not, and State and Status are 16-bit.
int XMLBuilder::FormXML_DiagPortProfile(ObjTypeDiagPortProfile const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_DiagPortProfile", kBuilderSource);
    openElement("DiagPortProfile", r, out, enc);
    // Writes a signed 32-bit member as unsigned, so a pattern held as -1 comes out as 4294967295.
    // It captures out and enc by reference and is used only within this call.
    auto word = [&](int32_t value, char const *name) {
        EmitUnsignedLong(out, static_cast<uint32_t>(value), name, enc);
    };
    EmitBoolean(out, static_cast<int16_t>(r->DiagEnable), "DiagEnable", enc);
    word(r->IntervalSetting, "IntervalSetting");
    // Stays signed, as does ConfigIteration below: -1 is written as -1 here. Passing either
    // through word would change the output for negative values.
    EmitLong(out, r->IterationSetting, "IterationSetting", enc);
    word(r->TimeoutSetting, "TimeoutSetting");
    word(r->PatternSetting, "PatternSetting");
    word(r->PayLoadSizeSetting, "PayLoadSizeSetting");
    word(r->SeedSetting, "SeedSetting");
    word(r->ConfigInterval, "ConfigInterval");
    EmitLong(out, r->ConfigIteration, "ConfigIteration", enc);
    word(r->ConfigTimeout, "ConfigTimeout");
    word(r->ConfigPattern, "ConfigPattern");
    word(r->ConfigPayLoadSize, "ConfigPayLoadSize");
    word(r->ConfigSeed, "ConfigSeed");
    word(r->StartTime, "StartTime");
    word(r->EndTime, "EndTime");
    EmitUnsignedShort(out, r->State, "State", enc);
    EmitUnsignedShort(out, r->Status, "Status", enc);
    word(r->CurIteration, "CurIteration");
    word(r->TotalFail, "TotalFail");
    word(r->ConsecFail, "ConsecFail");
    EmitString_t(out, r->ErrorCodeString, "ErrorCodeString", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</DiagPortProfile>\n";
    return 0;
}

// ---------------------------------------------------------------- platforms and pictures

int XMLBuilder::FormXML_Platform(ObjTypePlatform const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Platform", kBuilderSource);
    openElement("Platform", r, out, enc);
    EmitUnsignedShort(out, r->PlatformType, "PlatformType", enc);
    EmitString_t(out, r->PlatformName, "PlatformName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("PlatformNode", r->PlatformNode, out, enc);
    // Like the enclosure's addresses, this array is ended by an entry with an empty text and not
    // by a count. Each entry becomes an element of its own, named after the set, with the address
    // as its attribute. A null pointer gives none.
    for (String_t const *a = r->ManagementAddrSet; a != nullptr && a->text[0] != '\0'; ++a) {
        out += "<ManagementAddrSet ";
        EmitString_t(out, *a, "IPAddress", enc);
        out += " />\n";
    }
    out += "</Platform>\n";
    return 0;
}

// Writes the picture's bytes as an encoded attribute. The memory for it is tried first, so a
// refusal returns -2 before any of the picture is added, though the start tag with width and
// height is already in out.
int XMLBuilder::FormXML_SwitchGIF(ObjTypeSwitchGIF const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchGIF", kBuilderSource);
    openElement("SwitchGIF", r, out, enc);
    EmitInt(out, r->GIFWidth, "GIFWidth", enc);
    EmitInt(out, r->GIFHeight, "GIFHeight", enc);
    // The signed length is used both for the reservation and for the encoder, so the two agree on
    // how many bytes there are.
    int32_t const length = static_cast<int32_t>(r->GIFBufLen);
    std::string memory;
    // Four characters are counted for every started group of three bytes: 9 bytes give 11 / 3 = 3
    // groups and 12 characters, 10 bytes give 12 / 3 = 4 groups and 16. The division must come
    // before the multiplication for this rounding. A length of zero or below counts as 0. The
    // string is not filled; the call only finds out whether so much memory can be had.
    if (!teq::longTextMemory("SwitchGIF", length > 0 ? (static_cast<std::size_t>(length) + 2) / 3 * 4 : 0, memory))
        return -2;
    EmitEncodedString(out, r->GIFBuf, length, "GIFBuf", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</SwitchGIF>\n";
    return 0;
}

// ---------------------------------------------------------------- switch logs and status texts

int XMLBuilder::FormXML_SwitchErrorLog(ObjTypeSwitchErrorLog const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchErrorLog", kBuilderSource);
    openElement("SwitchErrorLog", r, out, enc);
    EmitUnsignedLong(out, r->SwitchErrorLogLogTimeSince, "SwitchErrorLogLogTimeSince", enc);
    EmitString(out, r->LastTimeStamp, "LastTimeStamp", enc);
    EmitUnsignedLong(out, r->SaveLevel, "SaveLevel", enc);
    EmitBoolean(out, static_cast<int16_t>(r->ClearErrorLog), "ClearErrorLog", enc);
    // The name passed here is also what the hook sees, so a refusal can be forced for this log
    // without touching the port or support logs. On -2 the file name, the owner and the end tag
    // are not written.
    if (teq::appendLongText(out, "SwitchErrorLog", r->LogData, "LogData", enc, " LogData=\"\" ") != 0)
        return -2;
    EmitString(out, r->SwitchErrorLogFileName, "SwitchErrorLogFileName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</SwitchErrorLog>\n";
    return 0;
}

// The shortest of the logs: text, file name and owner. The text comes first, so on -2 out holds no
// more than the opened start tag.
int XMLBuilder::FormXML_SwitchSupportLog(ObjTypeSwitchSupportLog const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchSupportLog", kBuilderSource);
    openElement("SwitchSupportLog", r, out, enc);
    if (teq::appendLongText(out, "SwitchSupportLog", r->LogData, "LogData", enc, " LogData=\"\" ") != 0)
        return -2;
    EmitString(out, r->SwitchSupportLogFileName, "SwitchSupportLogFileName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</SwitchSupportLog>\n";
    return 0;
}

// Unlike the logs, this element carries its text as a child and not as an attribute, so the start
// tag is closed before the text is handled. On -2 the tag is closed but the end tag is missing,
// and the element is just as unusable.
int XMLBuilder::FormXML_SwitchFSPFInterface(ObjTypeSwitchFSPFInterface const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchFSPFInterface", kBuilderSource);
    openElement("SwitchFSPFInterface", r, out, enc);
    // Taken from the record and not measured from the text, so the two need not agree.
    EmitUnsignedInt(out, r->BufferLength, "BufferLength", enc);
    out += ">\n";
    // The text stands in a character-data child; a record without one (the
    // library makes none) gets the child with an empty section, so that the
    // element stays well-formed.
    char const *text = r->DataBuffer != nullptr ? r->DataBuffer : "";
    std::string memory;
    if (!teq::longTextMemory("SwitchFSPFInterface", std::strlen(text), memory))
        return -2;
    // Written into memory first and then appended whole, as appendLongText does. That helper
    // cannot be used here because it writes the attribute form.
    EmitRawString(memory, text, "DataBuffer", enc);
    out += memory;
    singleReference("Owner", r->Owner, out, enc);
    out += "</SwitchFSPFInterface>\n";
    return 0;
}

namespace {

// The four status texts: the buffer length and the text as an attribute.
template <class R>
int statusElement(char const *element, R const *r, std::string &out, bool enc)
{
    // The record types have no common base that this relies on; the template needs only the
    // members BufferLength, DataBuffer and Owner, and a type that openElement accepts. The element
    // name serves for the start tag, for the allocation hook and for the end tag.
    openElement(element, r, out, enc);
    XMLBuilder::EmitUnsignedInt(out, r->BufferLength, "BufferLength", enc);
    // This absent form has no space at its end, since the closing bracket follows directly. On -2
    // the start tag stays open, and the callers pass that result straight on.
    if (teq::appendLongText(out, element, r->DataBuffer, "DataBuffer", enc, " DataBuffer=\"\"") != 0)
        return -2;
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    // Built from the same name as the start tag, so the two cannot drift apart.
    out += "</";
    out += element;
    out += ">\n";
    return 0;
}

}  // namespace

// This and the three methods after it differ only in the record type, which selects the template's
// instance, and in the name, which becomes the tag. Each returns the shared function's 0 or -2
// unchanged.
int XMLBuilder::FormXML_SwitchMemoryUsage(ObjTypeSwitchMemoryUsage const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchMemoryUsage", kBuilderSource);
    return statusElement("SwitchMemoryUsage", r, out, enc);
}

int XMLBuilder::FormXML_SwitchStatus(ObjTypeSwitchStatus const *r, std::string &out, bool enc)
{
    // The scope is opened here and not in the shared function, so that the trace carries this
    // method's name; it lasts until statusElement has returned.
    teq::XmlTraceScope trace("FormXML_SwitchStatus", kBuilderSource);
    return statusElement("SwitchStatus", r, out, enc);
}

int XMLBuilder::FormXML_SwitchVoltageLevel(ObjTypeSwitchVoltageLevel const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchVoltageLevel", kBuilderSource);
    return statusElement("SwitchVoltageLevel", r, out, enc);
}

// The name given to statusElement must stay the tag that readers expect, as nothing ties it to the
// record type.
int XMLBuilder::FormXML_SwitchCoreFiles(ObjTypeSwitchCoreFiles const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchCoreFiles", kBuilderSource);
    return statusElement("SwitchCoreFiles", r, out, enc);
}
