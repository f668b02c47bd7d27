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

char const *const kBuilderSource = "orvaneacc/teqlite/XMLBuilder";

}  // namespace teq

using teq::fieldText;
using teq::kBuilderSource;
using teq::openElement;
using teq::singleReference;

namespace {

std::atomic<XmlBuilderAllocFailureHook> g_allocFailureHook{nullptr};

// The revision bits that add the later parts of chassis records.
bool laterRevision(int32_t versionMark)
{
    return (versionMark & 7) != 0;
}

}  // namespace

void teqSetXmlBuilderAllocFailureHook(XmlBuilderAllocFailureHook hook)
{
    g_allocFailureHook.store(hook);
}

namespace teq {

bool longTextMemory(char const *element, std::size_t length, std::string &memory)
{
    XmlBuilderAllocFailureHook const hook = g_allocFailureHook.load();
    if (hook != nullptr && hook(element))
        return false;
    try {
        memory.reserve(length + 257);
        return true;
    } catch (std::bad_alloc const &) {
        return false;
    } catch (std::length_error const &) {
        return false;
    }
}

namespace {

int appendLongForm(std::string &element, char const *elementName, char const *text, char const *name, bool enc,
                   char const *absentForm, bool raw)
{
    if (text == nullptr) {
        element += absentForm;
        return 0;
    }
    std::string memory;
    if (!longTextMemory(elementName, std::strlen(text), memory))
        return -2;
    memory += raw ? XMLBuilder::EmitRawString(text, name, enc) : XMLBuilder::EmitString(text, name, enc);
    element += memory;
    return 0;
}

}  // namespace

int appendLongText(std::string &element, char const *elementName, char const *text, char const *name, bool enc,
                   char const *absentForm)
{
    return appendLongForm(element, elementName, text, name, enc, absentForm, false);
}

}  // namespace teq

// ---------------------------------------------------------------- chassis parts

namespace {

void ktFruReference(int32_t versionMark, OID_t const &cfg, std::string &out, bool enc)
{
    if (laterRevision(versionMark))
        singleReference("KTFRUCfg", cfg, out, enc);
}

}  // namespace

int XMLBuilder::FormXML_Blade(ObjTypeBlade const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_Blade", kBuilderSource);
    openElement("Blade", r, out, enc);
    out += EmitLong(r->BladeType, "BladeType", enc);
    out += EmitLong(r->BladeSlotNumber, "BladeSlotNumber", enc);
    out += EmitLong(r->BladeState, "BladeState", enc);
    out += EmitLong(r->PowerConsumeFactor, "PowerConsumeFactor", enc);
    out += EmitLong(r->TimeAlive, "TimeAlive", enc);
    out += EmitLong(r->TimeAwake, "TimeAwake", enc);
    out += EmitString_t(r->BladeSerialNumber, "BladeSerialNumber", enc);
    out += EmitString_t(r->BladePartNumber, "BladePartNumber", enc);
    out += EmitString_t(r->BladeMfgDate, "BladeMfgDate", enc);
    out += EmitString_t(r->BladeUpdateDate, "BladeUpdateDate", enc);
    out += EmitString_t(r->VendorSerialNumber, "VendorSerialNumber", enc);
    out += EmitString_t(r->VendorPartNumber, "VendorPartNumber", enc);
    out += EmitString_t(r->VendorRevision, "VendorRevision", enc);
    out += EmitLong(r->VersionMark, "VersionMark", enc);
    out += ">\n";
    ktFruReference(r->VersionMark, r->KTFRUCfg, out, enc);
    out += "</Blade>\n";
    return 0;
}

int XMLBuilder::FormXML_CP(ObjTypeCP const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_CP", kBuilderSource);
    openElement("CP", r, out, enc);
    out += EmitLong(r->Index, "Index", enc);
    out += EmitLong(r->CPSlotNumber, "CPSlotNumber", enc);
    out += EmitLong(r->CPFruState, "CPFruState", enc);
    out += EmitLong(r->CPHAState, "CPHAState", enc);
    out += EmitLong(r->CPHAStatus, "CPHAStatus", enc);
    out += EmitLong(r->PowerConsumeFactor, "PowerConsumeFactor", enc);
    out += EmitLong(r->TimeAlive, "TimeAlive", enc);
    out += EmitLong(r->TimeAwake, "TimeAwake", enc);
    out += EmitString_t(r->CPSerialNumber, "CPSerialNumber", enc);
    out += EmitString_t(r->CPPartNumber, "CPPartNumber", enc);
    out += EmitString_t(r->CPMfgDate, "CPMfgDate", enc);
    out += EmitString_t(r->CPUpdateDate, "CPUpdateDate", enc);
    out += EmitString_t(r->VendorSerialNumber, "VendorSerialNumber", enc);
    out += EmitString_t(r->VendorPartNumber, "VendorPartNumber", enc);
    out += EmitString_t(r->VendorRevision, "VendorRevision", enc);
    out += EmitString(fieldText(r->IPAddress, sizeof r->IPAddress).c_str(), "IPAddress", enc);
    out += EmitString(fieldText(r->Netmask, sizeof r->Netmask).c_str(), "Netmask", enc);
    out += EmitString(fieldText(r->IPGateway, sizeof r->IPGateway).c_str(), "IPGateway", enc);
    out += EmitLong(r->VersionMark, "VersionMark", enc);
    if (laterRevision(r->VersionMark))
        out += EmitString_t(r->CPFirmwareVersion, "CPFirmwareVersion", enc);
    out += ">\n";
    ktFruReference(r->VersionMark, r->KTFRUCfg, out, enc);
    out += "</CP>\n";
    return 0;
}

int XMLBuilder::FormXML_KtFruCfg(ObjTypeKtFruCfg const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_KtFruCfg", kBuilderSource);
    openElement("KtFruCfg", r, out, enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->OwnerType), "OwnerType", enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->OwnerIndex), "OwnerIndex", enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->AlarmState), "AlarmState", enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->AlarmLevel), "AlarmLevel", enc);
    out += EmitUnsignedLong(static_cast<uint32_t>(r->CfgStatus), "CfgStatus", enc);
    out += ">\n";
    singleReference("Switch", r->Switch, out, enc);
    out += "</KtFruCfg>\n";
    return 0;
}

int XMLBuilder::FormXML_FRULog(ObjTypeFRULog const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_FRULog", kBuilderSource);
    openElement("FRULog", r, out, enc);
    if (teq::appendLongText(out, "FRULog", r->LogData, "LogData", enc, " LogData=\"\" ") != 0)
        return -2;
    out += EmitString(r->FRULogFileName, "FRULogFileName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</FRULog>\n";
    return 0;
}

// ---------------------------------------------------------------- enclosure and WWN cards

namespace {

void blowerRow(SwitchBlower const &b, std::string &out, bool enc)
{
    out += "<SwitchBlower ";
    out += XMLBuilder::EmitLong(b.FanRPM, "FanRPM", enc);
    out += XMLBuilder::EmitLong(b.FanIntakeTemp, "FanIntakeTemp", enc);
    out += XMLBuilder::EmitLong(b.PowerConsumeFactor, "PowerConsumeFactor", enc);
    out += XMLBuilder::EmitLong(b.TimeAlive, "TimeAlive", enc);
    out += XMLBuilder::EmitLong(b.TimeAwake, "TimeAwake", enc);
    out += XMLBuilder::EmitString_t(b.FanSerialNumber, "FanSerialNumber", enc);
    out += XMLBuilder::EmitString_t(b.FanPartNumber, "FanPartNumber", enc);
    out += XMLBuilder::EmitString_t(b.FanMfgDate, "FanMfgDate", enc);
    out += XMLBuilder::EmitString_t(b.FanUpdateDate, "FanUpdateDate", enc);
    out += XMLBuilder::EmitString_t(b.VendorSerialNumber, "VendorSerialNumber", enc);
    out += XMLBuilder::EmitString_t(b.VendorPartNumber, "VendorPartNumber", enc);
    out += XMLBuilder::EmitString_t(b.VendorRevision, "VendorRevision", enc);
    out += XMLBuilder::EmitLong(b.VersionMark, "VersionMark", enc);
    out += ">\n";
    if (laterRevision(b.VersionMark)) {
        out += "<KTFRUCfg ";
        XMLBuilder::FormXML_OID(&b.KTFRUCfg, out, enc);
        out += "/>\n";
    }
    out += "</SwitchBlower>\n";
}

void sensorRow(SwitchTempSensor const &s, std::string &out, bool enc)
{
    out += "<SwitchTempSensor ";
    out += XMLBuilder::EmitLong(s.SensorValue, "SensorValue", enc);
    out += XMLBuilder::EmitUnsignedShort(s.SensorLocation, "SensorLocation", enc);
    out += XMLBuilder::EmitUnsignedShort(s.SensorSlotNumber, "SensorSlotNumber", enc);
    out += XMLBuilder::EmitUnsignedShort(s.SensorLocationType, "SensorLocationType", enc);
    out += XMLBuilder::EmitUnsignedShort(s.SensorState, "SensorState", enc);
    out += "/>\n";
}

void powerSupplyRow(SwitchPowerSupply const &p, std::string &out, bool enc)
{
    out += "<SwitchPowerSupply ";
    out += XMLBuilder::EmitLong(p.PSValue, "PSValue", enc);
    out += XMLBuilder::EmitLong(p.PowerConsumeFactor, "PowerConsumeFactor", enc);
    out += XMLBuilder::EmitLong(p.TimeAlive, "TimeAlive", enc);
    out += XMLBuilder::EmitLong(p.TimeAwake, "TimeAwake", enc);
    out += XMLBuilder::EmitString_t(p.PSSerialNumber, "PSSerialNumber", enc);
    out += XMLBuilder::EmitString_t(p.PSPartNumber, "PSPartNumber", enc);
    out += XMLBuilder::EmitString_t(p.PSMfgDate, "PSMfgDate", enc);
    out += XMLBuilder::EmitString_t(p.PSUpdateDate, "PSUpdateDate", enc);
    out += XMLBuilder::EmitString_t(p.VendorSerialNumber, "VendorSerialNumber", enc);
    out += XMLBuilder::EmitString_t(p.VendorPartNumber, "VendorPartNumber", enc);
    out += XMLBuilder::EmitString_t(p.VendorRevision, "VendorRevision", enc);
    out += XMLBuilder::EmitLong(p.VersionMark, "VersionMark", enc);
    out += ">\n";
    if (laterRevision(p.VersionMark)) {
        out += "<KTFRUCfg ";
        XMLBuilder::FormXML_OID(&p.KTFRUCfg, out, enc);
        out += "/>\n";
    }
    out += "</SwitchPowerSupply>\n";
}

}  // namespace

int XMLBuilder::FormXML_SwitchEnclosure(ObjTypeSwitchEnclosure const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchEnclosure", kBuilderSource);
    bool const later = laterRevision(r->VersionMark);
    openElement("SwitchEnclosure", r, out, enc);
    out += EmitLong(r->ChassisType, "ChassisType", enc);
    out += EmitString_t(r->ChassisSerialNumber, "ChassisSerialNumber", enc);
    out += EmitString_t(r->ChassisPartNumber, "ChassisPartNumber", enc);
    out += EmitString_t(r->ChassisMfgDate, "ChassisMfgDate", enc);
    out += EmitString_t(r->ChassisUpdateDate, "ChassisUpdateDate", enc);
    out += EmitString_t(r->VendorSerialNumber, "VendorSerialNumber", enc);
    out += EmitString_t(r->VendorPartNumber, "VendorPartNumber", enc);
    out += EmitString_t(r->VendorRevision, "VendorRevision", enc);
    out += EmitLong(r->NumberOfBlowers, "NumberOfBlowers", enc);
    out += EmitLong(r->NumberOfTempSensors, "NumberOfTempSensors", enc);
    out += EmitLong(r->NumberOfPowerSupplies, "NumberOfPowerSupplies", enc);
    out += EmitLong(r->VersionMark, "VersionMark", enc);
    if (later) {
        out += EmitString_t(r->ChassisName, "ChassisName", enc);
        out += EmitBoolean(static_cast<int16_t>(r->ResetKTFRUCfgToDefault), "ResetKTFRUCfgToDefault", enc);
    }
    out += ">\n";
    for (int32_t i = 0; r->Blowers != nullptr && i < r->NumberOfBlowers; ++i)
        blowerRow(r->Blowers[i], out, enc);
    for (int32_t i = 0; r->TempSensors != nullptr && i < r->NumberOfTempSensors; ++i)
        sensorRow(r->TempSensors[i], out, enc);
    for (int32_t i = 0; r->PowerSupplies != nullptr && i < r->NumberOfPowerSupplies; ++i)
        powerSupplyRow(r->PowerSupplies[i], out, enc);
    FormXML_OIDSet("Switch", r->SwitchOIDSet, out, enc);
    FormXML_OIDSet("CP", r->CPOIDSet, out, enc);
    FormXML_OIDSet("WWNCard", r->WWNCardOIDSet, out, enc);
    FormXML_OIDSet("Blade", r->BladeOIDSet, out, enc);
    if (later) {
        singleReference("FRULog", r->FRULog, out, enc);
        for (SwitchIPAddress const *a = r->IPAddresses; a != nullptr && a->IPAddress[0] != '\0'; ++a) {
            out += "<SwitchIPAddress ";
            out += EmitString(fieldText(a->IPAddress, sizeof a->IPAddress).c_str(), "IPAddress", enc);
            out += " />\n";
        }
    }
    out += "</SwitchEnclosure>\n";
    return 0;
}

int XMLBuilder::FormXML_WWNCard(ObjTypeWWNCard const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_WWNCard", kBuilderSource);
    openElement("WWNCard", r, out, enc);
    out += EmitLong(r->Index, "Index", enc);
    out += EmitLong(r->PowerConsumeFactor, "PowerConsumeFactor", enc);
    out += EmitLong(r->TimeAlive, "TimeAlive", enc);
    out += EmitLong(r->TimeAwake, "TimeAwake", enc);
    out += EmitString_t(r->WWNCardSerialNumber, "WWNCardSerialNumber", enc);
    out += EmitString_t(r->WWNCardPartNumber, "WWNCardPartNumber", enc);
    out += EmitString_t(r->WWNCardMfgDate, "WWNCardMfgDate", enc);
    out += EmitString_t(r->WWNCardUpdateDate, "WWNCardUpdateDate", enc);
    out += EmitString_t(r->VendorSerialNumber, "VendorSerialNumber", enc);
    out += EmitString_t(r->VendorPartNumber, "VendorPartNumber", enc);
    out += EmitString_t(r->VendorRevision, "VendorRevision", enc);
    out += EmitLong(r->VersionMark, "VersionMark", enc);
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
    out += EmitUnsignedShort(r->ISLLinkType, "ISLLinkType", enc);
    out += EmitUnsignedShort(r->ISLLinkCost, "ISLLinkCost", enc);
    out += EmitUnsignedShort(r->ISLLinkCount, "ISLLinkCount", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    singleReference("SwitchPort1", r->SwitchPort1, out, enc);
    singleReference("SwitchPort2", r->SwitchPort2, out, enc);
    out += "</ISL>\n";
    return 0;
}

int XMLBuilder::FormXML_PortStats(ObjTypePortStats const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_PortStats", kBuilderSource);
    openElement("PortStats", r, out, enc);
    out += EmitShort(r->PortStatsReset, "PortStatsReset", enc);
    out += EmitUnsignedShort(r->RateSamplePeriod, "RateSamplePeriod", enc);
    struct Counter {
        CNT64_t ObjTypePortStats::*field;
        char const *name;
    };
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
    for (Counter const &c : counters)
        out += EmitCNT64_t(r->*c.field, c.name, enc);
    out += ">\n</PortStats>\n";
    return 0;
}

int XMLBuilder::FormXML_PortErrors(ObjTypePortErrors const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_PortErrors", kBuilderSource);
    openElement("PortErrors", r, out, enc);
    out += EmitShort(r->PortErrorsReset, "PortErrorsReset", enc);
    struct Counter {
        CNT64_t ObjTypePortErrors::*field;
        char const *name;
    };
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
        out += EmitCNT64_t(r->*c.field, c.name, enc);
    out += ">\n</PortErrors>\n";
    return 0;
}

int XMLBuilder::FormXML_PortAvailability(ObjTypePortAvailability const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_PortAvailability", kBuilderSource);
    openElement("PortAvailability", r, out, enc);
    out += EmitUnsignedLong(r->NumberOfFailures, "NumberOfFailures", enc);
    out += EmitUnsignedLong(r->TotalDownTime, "TotalDownTime", enc);
    out += EmitUnsignedLong(r->TotalUpTime, "TotalUpTime", enc);
    out += EmitUnsignedLong(r->TotalOfflineTime, "TotalOfflineTime", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</PortAvailability>\n";
    return 0;
}

int XMLBuilder::FormXML_PortLog(ObjTypePortLog const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_PortLog", kBuilderSource);
    openElement("PortLog", r, out, enc);
    out += EmitUnsignedLong(r->PortLogLogTimeSince, "PortLogLogTimeSince", enc);
    out += EmitString(r->LastTimeStamp, "LastTimeStamp", enc);
    if (teq::appendLongText(out, "PortLog", r->LogData, "LogData", enc, " LogData=\"\" ") != 0)
        return -2;
    out += EmitString(r->PortLogFileName, "PortLogFileName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</PortLog>\n";
    return 0;
}

int XMLBuilder::FormXML_DiagPortProfile(ObjTypeDiagPortProfile const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_DiagPortProfile", kBuilderSource);
    openElement("DiagPortProfile", r, out, enc);
    auto word = [&](int32_t value, char const *name) {
        out += EmitUnsignedLong(static_cast<uint32_t>(value), name, enc);
    };
    out += EmitBoolean(static_cast<int16_t>(r->DiagEnable), "DiagEnable", enc);
    word(r->IntervalSetting, "IntervalSetting");
    out += EmitLong(r->IterationSetting, "IterationSetting", enc);
    word(r->TimeoutSetting, "TimeoutSetting");
    word(r->PatternSetting, "PatternSetting");
    word(r->PayLoadSizeSetting, "PayLoadSizeSetting");
    word(r->SeedSetting, "SeedSetting");
    word(r->ConfigInterval, "ConfigInterval");
    out += EmitLong(r->ConfigIteration, "ConfigIteration", enc);
    word(r->ConfigTimeout, "ConfigTimeout");
    word(r->ConfigPattern, "ConfigPattern");
    word(r->ConfigPayLoadSize, "ConfigPayLoadSize");
    word(r->ConfigSeed, "ConfigSeed");
    word(r->StartTime, "StartTime");
    word(r->EndTime, "EndTime");
    out += EmitUnsignedShort(r->State, "State", enc);
    out += EmitUnsignedShort(r->Status, "Status", enc);
    word(r->CurIteration, "CurIteration");
    word(r->TotalFail, "TotalFail");
    word(r->ConsecFail, "ConsecFail");
    out += EmitString_t(r->ErrorCodeString, "ErrorCodeString", enc);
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
    out += EmitUnsignedShort(r->PlatformType, "PlatformType", enc);
    out += EmitString_t(r->PlatformName, "PlatformName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    FormXML_OIDSet("PlatformNode", r->PlatformNode, out, enc);
    for (String_t const *a = r->ManagementAddrSet; a != nullptr && a->text[0] != '\0'; ++a) {
        out += "<ManagementAddrSet ";
        out += EmitString_t(*a, "IPAddress", enc);
        out += " />\n";
    }
    out += "</Platform>\n";
    return 0;
}

int XMLBuilder::FormXML_SwitchGIF(ObjTypeSwitchGIF const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchGIF", kBuilderSource);
    openElement("SwitchGIF", r, out, enc);
    out += EmitInt(r->GIFWidth, "GIFWidth", enc);
    out += EmitInt(r->GIFHeight, "GIFHeight", enc);
    int32_t const length = static_cast<int32_t>(r->GIFBufLen);
    std::string memory;
    if (!teq::longTextMemory("SwitchGIF", length > 0 ? (static_cast<std::size_t>(length) + 2) / 3 * 4 : 0, memory))
        return -2;
    out += EmitEncodedString(r->GIFBuf, length, "GIFBuf", enc);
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
    out += EmitUnsignedLong(r->SwitchErrorLogLogTimeSince, "SwitchErrorLogLogTimeSince", enc);
    out += EmitString(r->LastTimeStamp, "LastTimeStamp", enc);
    out += EmitUnsignedLong(r->SaveLevel, "SaveLevel", enc);
    out += EmitBoolean(static_cast<int16_t>(r->ClearErrorLog), "ClearErrorLog", enc);
    if (teq::appendLongText(out, "SwitchErrorLog", r->LogData, "LogData", enc, " LogData=\"\" ") != 0)
        return -2;
    out += EmitString(r->SwitchErrorLogFileName, "SwitchErrorLogFileName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</SwitchErrorLog>\n";
    return 0;
}

int XMLBuilder::FormXML_SwitchSupportLog(ObjTypeSwitchSupportLog const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchSupportLog", kBuilderSource);
    openElement("SwitchSupportLog", r, out, enc);
    if (teq::appendLongText(out, "SwitchSupportLog", r->LogData, "LogData", enc, " LogData=\"\" ") != 0)
        return -2;
    out += EmitString(r->SwitchSupportLogFileName, "SwitchSupportLogFileName", enc);
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</SwitchSupportLog>\n";
    return 0;
}

int XMLBuilder::FormXML_SwitchFSPFInterface(ObjTypeSwitchFSPFInterface const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchFSPFInterface", kBuilderSource);
    openElement("SwitchFSPFInterface", r, out, enc);
    out += EmitUnsignedInt(r->BufferLength, "BufferLength", enc);
    out += ">\n";
    // The text stands in a character-data child; a record without one (the
    // library makes none) gets the child with an empty section, so that the
    // element stays well-formed.
    char const *text = r->DataBuffer != nullptr ? r->DataBuffer : "";
    std::string memory;
    if (!teq::longTextMemory("SwitchFSPFInterface", std::strlen(text), memory))
        return -2;
    memory += EmitRawString(text, "DataBuffer", enc);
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
    openElement(element, r, out, enc);
    out += XMLBuilder::EmitUnsignedInt(r->BufferLength, "BufferLength", enc);
    if (teq::appendLongText(out, element, r->DataBuffer, "DataBuffer", enc, " DataBuffer=\"\"") != 0)
        return -2;
    out += ">\n";
    singleReference("Owner", r->Owner, out, enc);
    out += "</";
    out += element;
    out += ">\n";
    return 0;
}

}  // namespace

int XMLBuilder::FormXML_SwitchMemoryUsage(ObjTypeSwitchMemoryUsage const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchMemoryUsage", kBuilderSource);
    return statusElement("SwitchMemoryUsage", r, out, enc);
}

int XMLBuilder::FormXML_SwitchStatus(ObjTypeSwitchStatus const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchStatus", kBuilderSource);
    return statusElement("SwitchStatus", r, out, enc);
}

int XMLBuilder::FormXML_SwitchVoltageLevel(ObjTypeSwitchVoltageLevel const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchVoltageLevel", kBuilderSource);
    return statusElement("SwitchVoltageLevel", r, out, enc);
}

int XMLBuilder::FormXML_SwitchCoreFiles(ObjTypeSwitchCoreFiles const *r, std::string &out, bool enc)
{
    teq::XmlTraceScope trace("FormXML_SwitchCoreFiles", kBuilderSource);
    return statusElement("SwitchCoreFiles", r, out, enc);
}
