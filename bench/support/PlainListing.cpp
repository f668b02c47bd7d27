/*
 * Turns a null-terminated list of records into the XML answer of GetAllObjects, appended to one
 * std::string. plainListingAnswer writes the envelope and hands the list to a Writer, which first
 * indexes the records by type and OID text, then walks down from the fabrics. Where a record names
 * another through an expandable reference, the named record is written in that place the first
 * time, and a short element with its OID and session takes its place after that; the set of
 * records already written decides which. The free functions append one attribute each, or a few,
 * with a blank after it, so a tag is built by calling them between its opening and its closing
 * bracket.
 */
#include "support/PlainListing.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvbench {
namespace {

// name="0x..." and a blank.
void hex(std::string& out, char const* name, uint32_t value) {
    // A 32-bit value takes at most eight hexadecimal digits, so to_chars has room and its error
    // code need not be read. There are no leading zeros: 0 gives 0x0 and 31 gives 0x1f.
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    out += name;
    out += "=\"0x";
    out.append(digits, end);
    out += "\" ";
}

// Copies exactly length bytes and needs no NUL at the end. Only the quote, the ampersand and the
// less-than sign are replaced, since those are the characters that could end or break a
// double-quoted attribute value; an apostrophe or a greater-than sign is copied as it is.
void escaped(std::string& out, char const* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '"')
            out += "&#x22;";
        else if (c == '&')
            out += "&#x26;";
        else if (c == '<')
            out += "&#x3c;";
        else
            out += c;
    }
}

// name="text" of a field read up to its NUL, at most size bytes.
void field(std::string& out, char const* name, char const* text, size_t size) {
    out += name;
    out += "=\"";
    // strnlen keeps the read inside a fixed-size field that is filled to its last byte and has no
    // NUL. A null text still gives the attribute, with an empty value.
    if (text != nullptr) escaped(out, text, strnlen(text, size));
    out += "\" ";
}

void text(std::string& out, char const* name, char const* value) {
    // The null test comes before strlen, which must not be given a null pointer; field then writes
    // the empty value.
    field(out, name, value, value == nullptr ? 0 : std::strlen(value));
}

void text(std::string& out, char const* name, String_t const& value) {
    // The stored length is cut to the capacity of the text, so a larger length cannot carry the
    // read past the array. field also stops at a NUL, so the shorter of the two limits counts.
    field(out, name, value.text, value.length > ORV_STRING_T_LEN ? ORV_STRING_T_LEN : value.length);
}

// Reads exactly eight bytes and joins them with colons, two lower-case digits a byte, high half
// first: bytes 0x10, 0x00, 0x0a begin as 10:00:0a. The value is 23 characters long.
void wwn(std::string& out, char const* name, unsigned char const* w) {
    static char const digits[] = "0123456789abcdef";
    out += name;
    out += "=\"";
    for (int i = 0; i < 8; ++i) {
        if (i > 0) out += ':';
        out += digits[w[i] >> 4];
        out += digits[w[i] & 0xf];
    }
    out += "\" ";
}

// Base64 without the closing equals signs. Each three bytes become four characters; a rest of one
// byte gives two characters and a rest of two gives three. The 32 bytes of a port's FC4Protocol
// are ten full groups and two bytes over, so 40 + 3 = 43 characters.
void base64(std::string& out, char const* name, unsigned char const* bytes, size_t count) {
    static char const alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out += name;
    out += "=\"";
    for (size_t i = 0; i < count; i += 3) {
        uint32_t n = uint32_t(bytes[i]) << 16;
        // Bytes past the end are left as zero bits in the group and not read; the same two tests
        // below decide how many characters the group gives.
        if (i + 1 < count) n |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < count) n |= bytes[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        if (i + 1 < count) out += alphabet[(n >> 6) & 63];
        if (i + 2 < count) out += alphabet[n & 63];
    }
    out += "\" ";
}

// Two digits a byte with neither a 0x prefix nor separators, unlike hex and wwn; leading zeros
// stay, so 16 bytes give 32 digits.
void hexBytes(std::string& out, char const* name, unsigned char const* bytes, size_t count) {
    static char const digits[] = "0123456789abcdef";
    out += name;
    out += "=\"";
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xf];
    }
    out += "\" ";
}

// The pair of attributes that names an object. A record's own tag, a reference and a set entry all
// write it through here, so the two forms of an object can be matched by their text.
void identifier(std::string& out, OID_t const& oid) {
    field(out, "OID", oid.oid, ORV_OID_TEXT_LEN);
    hex(out, "SessionID", oid.sessionId);
}

// Starts a record's tag and leaves it open: the caller adds its own attributes and then the
// closing bracket. The typed records are passed here cast to ObjTypeGeneric, so they must begin
// with the same objType and oid.
void open(std::string& out, char const* element, ObjTypeGeneric const* record) {
    out += '<';
    out += element;
    out += ' ';
    hex(out, "ObjType", record->objType);
    identifier(out, record->oid);
}

// A view into the record's own bytes, not a copy, so it holds only while the record does. The
// length is bounded because an OID may fill its array without a NUL.
std::string_view oidText(OID_t const& oid) { return std::string_view(oid.oid, strnlen(oid.oid, ORV_OID_TEXT_LEN)); }

// Writes the record tree of one list. The constructor sorts the records, write walks them, and
// take makes sure that an indexed record is nested no more than once. It keeps pointers into the
// caller's list and a reference to the output string, so both must outlive it. Use one Writer for
// one write: the marks in written_ are not cleared, and a second pass would give references where
// the first gave records.
class Writer {
public:
    Writer(ObjTypeGeneric* const* list, std::string& out) : out_(out) {
        for (ObjTypeGeneric* const* entry = list; *entry != nullptr; ++entry) {
            uint16_t type = (*entry)->objType;
            // These types are reached through references and so are looked up by key: 1 port, 2
            // switch, 23 port module, 38 enclosure, 51 CP, 52 WWN card, 53 blade. Type 9, the
            // fabric, is a root and goes to its own list. A new type needs a place here and a call
            // that nests it, or its records are never written. Where two records share type and
            // OID, the later one in the list replaces the earlier.
            if (type == 1 || type == 2 || type == 23 || type == 38 || type == 51 || type == 52 || type == 53)
                byOid_[key(type, oidText((*entry)->oid))] = *entry;
            else if (type == 9)
                fabrics_.push_back(reinterpret_cast<ObjTypeFabric const*>(*entry));
            else
                unknown_ = true;
        }
    }

    bool write() {
        // Checked before any record is written, so a list with an unknown type adds no record at
        // all. An indexed record that no fabric leads to is not written and does not make the
        // result false.
        if (unknown_) return false;
        for (ObjTypeFabric const* f : fabrics_) fabric(f);
        return true;
    }

private:
    // The type is part of the key, so a reference that expects a port (1:...) cannot find a switch
    // (2:...) with the same OID text. The session number is not part of it.
    static std::string key(uint16_t type, std::string_view oid) { return std::to_string(type) + ":" + std::string(oid); }

    // The record of that type the reference names, once.
    ObjTypeGeneric const* take(uint16_t type, OID_t const& oid) {
        auto it = byOid_.find(key(type, oidText(oid)));
        // A record is marked as written here, before its writer runs, so a reference back to it
        // from further down gives null and cannot start it again. The insert is reached only when
        // the lookup succeeded. Null therefore means either not in the list or already written,
        // and callers treat both alike.
        if (it == byOid_.end() || !written_.insert(it->second).second) return nullptr;
        return it->second;
    }

    // Differs from setEntry by one blank: identifier ends with a blank and this adds another
    // before the slash. Merging the two would change the bytes of the answer.
    void reference(char const* name, OID_t const& oid) {
        out_ += '<';
        out_ += name;
        out_ += ' ';
        identifier(out_, oid);
        out_ += " />\n";
    }

    void setEntry(char const* name, OID_t const& oid) {
        out_ += '<';
        out_ += name;
        out_ += ' ';
        identifier(out_, oid);
        out_ += "/>\n";
    }

    // A reference, or the record it names in its place.
    template <class Record, class Write>
    void single(char const* name, uint16_t type, OID_t const& oid, Write write) {
        // The name serves only the reference form. A nested record opens its own element, so the
        // first switch of an enclosure holds a SwitchEnclosure element and later ones an
        // EnclosureObject reference. The cast is sound only when Record is the struct that belongs
        // to the type number.
        if (ObjTypeGeneric const* r = take(type, oid))
            (this->*write)(reinterpret_cast<Record const*>(r));
        else
            reference(name, oid);
    }

    template <class Record, class Write>
    void set(char const* name, uint16_t type, OID_t const* oids, Write write) {
        // The array has no count: an entry with an empty OID text ends it, and a null pointer is
        // an empty set. Each entry is decided by itself, so one set can mix nested records and
        // plain entries.
        for (OID_t const* o = oids; o != nullptr && o->oid[0] != '\0'; ++o) {
            if (ObjTypeGeneric const* r = take(type, *o))
                (this->*write)(reinterpret_cast<Record const*>(r));
            else
                setEntry(name, *o);
        }
    }

    // Writes entries only, even when the list holds the records they name, and does not mark those
    // records, so they can still be nested elsewhere.
    void plainSet(char const* name, OID_t const* oids) {
        for (OID_t const* o = oids; o != nullptr && o->oid[0] != '\0'; ++o) setEntry(name, *o);
    }

    void fabric(ObjTypeFabric const* r) {
        // VersionMark is tested as a set of bits, not compared as a number. The fields this bit
        // stands for are read only when it is set.
        bool second = (r->VersionMark & 2) != 0;
        open(out_, "Fabric", reinterpret_cast<ObjTypeGeneric const*>(r));
        wwn(out_, "WWN", r->WWN);
        if (second) hex(out_, "FabricType", r->FabricType);
        hex(out_, "EnableEventNotifications", r->EnableEventNotifications);
        hex(out_, "VersionMark", r->VersionMark);
        out_ += ">\n";
        reference("Session", r->Session);
        plainSet("ProxySwitch", r->ProxySwitch);
        // The first step down from a fabric: through each switch come its port modules, their
        // ports and the enclosure. A switch already nested under an earlier fabric is only a set
        // entry here.
        set<ObjTypeSwitch>("Switch", 2, r->Switch, &Writer::switchRecord);
        reference("ZoningCapabilities", r->ZoningCapabilities);
        plainSet("ISL", r->ISL);
        plainSet("Platform", r->Platform);
        reference("KVRCapabilities", r->KVRCapabilities);
        if (second) reference("SecurityCapabilities", r->SecurityCapabilities);
        out_ += "</Fabric>\n";
    }

    void addressRows(char const* element, char const* name, OrvAddrText const* list) {
        // Ends at the first empty address, so an empty or null list writes no row. Each address is
        // read up to 16 bytes.
        for (; list != nullptr && list[0][0] != '\0'; ++list) {
            out_ += '<';
            out_ += element;
            out_ += ' ';
            field(out_, name, list[0], 16);
            out_ += " />\n";
        }
    }

    void switchRecord(ObjTypeSwitch const* r) {
        // The two bits are independent: a mark of 3 turns on second alone, 4 third alone and 6
        // both. Each flag is used twice below, because all attributes have to be written before
        // the tag closes and the child elements after it.
        bool second = (r->VersionMark & 2) != 0, third = (r->VersionMark & 4) != 0;
        open(out_, "Switch", reinterpret_cast<ObjTypeGeneric const*>(r));
        wwn(out_, "WWN", r->WWN);
        hex(out_, "DomainId", r->DomainId);
        hex(out_, "SwitchRole", r->SwitchRole);
        field(out_, "InBandAddr", r->InBandAddr, 16);
        field(out_, "OutBandAddr", r->OutBandAddr, 16);
        field(out_, "InBandNetMask", r->InBandNetMask, 16);
        field(out_, "OutBandNetMask", r->OutBandNetMask, 16);
        field(out_, "IPGateway", r->IPGateway, 16);
        hex(out_, "IsManageable", uint32_t(r->IsManageable));
        hex(out_, "SwitchState", r->SwitchState);
        hex(out_, "SwitchStatus", r->SwitchStatus);
        hex(out_, "SwitchId", r->SwitchId);
        hex(out_, "SwitchTime", uint32_t(r->SwitchTime));
        hex(out_, "SwitchTimeZone", uint32_t(r->SwitchTimeZone));
        text(out_, "VendorName", r->VendorName);
        text(out_, "Model", r->Model);
        text(out_, "MfgName", r->MfgName);
        text(out_, "MfgModel", r->MfgModel);
        text(out_, "FirmwareVersion", r->FirmwareVersion);
        text(out_, "SwitchName", r->SwitchName);
        hex(out_, "ZoningInstalled", uint32_t(r->ZoningInstalled));
        field(out_, "LoginName", r->LoginName, 32);
        text(out_, "LoginPassword", "");
        hex(out_, "MaxNumberOfModules", r->MaxNumberOfModules);
        hex(out_, "APIVersion", uint32_t(r->APIVersion));
        hex(out_, "VersionMark", uint32_t(r->VersionMark));
        if (second) {
            hex(out_, "HWZoningCapabilities", r->HWZoningCapabilities);
            hex(out_, "SWZoningCapabilities", r->SWZoningCapabilities);
            hex(out_, "CurrentZoningEnforcement", r->CurrentZoningEnforcement);
            hex(out_, "TrunkingCapable", uint32_t(r->TrunkingCapable));
            hex(out_, "KestruneEventsEnable", uint32_t(r->KestruneEventsEnable));
            hex(out_, "ValidCertificateInstalled", uint32_t(r->ValidCertificateInstalled));
            text(out_, "MfgSerialNumber", r->MfgSerialNumber);
            hex(out_, "QLSwitchEnabled", r->QLSwitchEnabled);
            hex(out_, "QLPartnerEnabled", r->QLPartnerEnabled);
            hexBytes(out_, "QLAlpaBitmap", r->QLAlpaBitmap, 16);
        }
        if (third) {
            text(out_, "SecureBanner", r->SecureBanner);
            hex(out_, "BeaconEnable", r->BeaconEnable);
            hex(out_, "UpTime", uint32_t(r->UpTime));
            text(out_, "BootUpReason", r->BootUpReason);
            hex(out_, "LastConfigChangeTime", uint32_t(r->LastConfigChangeTime));
            hex(out_, "RLSServiceEnable", r->RLSServiceEnable);
            hex(out_, "PortLogEnable", r->PortLogEnable);
            hex(out_, "FICONCapable", uint32_t(r->FICONCapable));
            hex(out_, "IDIDEnable", r->IDIDEnable);
            // Goes through 16 bits, so the value has at most four digits: -1 is written as 0xffff,
            // where a cast to uint32_t would give 0xffffffff.
            hex(out_, "DomainConfirmed", uint16_t(r->DomainConfirmed));
            hex(out_, "MSCapability", r->MSCapability);
            // A negative value keeps its sign on the way to 32 bits, so -1 comes out as
            // 0xffffffff.
            hex(out_, "SecFCSFailover", uint32_t(int32_t(r->SecFCSFailover)));
        }
        out_ += ">\n";
        set<ObjTypePortModule>("PortModule", 23, r->PortModule, &Writer::portModule);
        reference("Owner", r->Owner);
        reference("SwitchGIF", r->SwitchGIF);
        if (second) {
            // Switches that share an enclosure all name it, but only the first one written nests
            // it; take hands it out once.
            single<ObjTypeSwitchEnclosure>("EnclosureObject", 38, r->EnclosureObject, &Writer::enclosure);
            reference("SecurityStats", r->SecurityStats);
            // Needs both the version bit and the switch's own flag; without the flag no element is
            // written, not even an empty one.
            if (r->QLPartnerEnabled != 0) reference("QLPartner", r->QLPartner);
        }
        if (third) {
            reference("SwitchRNIDOID", r->SwitchRNIDOID);
            reference("SwitchSupportLog", r->SwitchSupportLog);
            reference("SwitchErrorLog", r->SwitchErrorLog);
            reference("SNMPCfg", r->SNMPCfg);
            reference("SwitchFSPFInterface", r->SwitchFSPFInterface);
            reference("SwitchMemoryUsage", r->SwitchMemoryUsage);
            // The element has the same name as the SwitchStatus attribute above, but it is the
            // reference in SwitchStatusObject, not the number.
            reference("SwitchStatus", r->SwitchStatusObject);
            reference("SwitchVoltageLevel", r->SwitchVoltageLevel);
            reference("SwitchCoreFiles", r->SwitchCoreFiles);
            addressRows("SNTPAddress", "IPAddress", r->SNTPAddress);
            // An empty list still gives one row with an empty address, unlike the SNTP addresses,
            // which give none. The two blanks match what addressRows writes, and addressRows adds
            // nothing in this case, so there is never a second row.
            if (r->SysLogDIP == nullptr || r->SysLogDIP[0][0] == '\0') out_ += "<SysLogDIP DIP=\"\"  />\n";
            addressRows("SysLogDIP", "DIP", r->SysLogDIP);
            // Written for every switch with the third bit, even when it has no name servers; the
            // address rows are then just absent.
            out_ += "<DNSInfo ";
            text(out_, "DomainName", r->DomainName);
            out_ += ">\n";
            addressRows("NameServerAddrSet", "IPAddress", r->NameServerAddrSet);
            out_ += "</DNSInfo>\n";
        }
        out_ += "</Switch>\n";
    }

    void portModule(ObjTypePortModule const* r) {
        bool second = (r->VersionMark & 2) != 0;
        open(out_, "PortModule", reinterpret_cast<ObjTypeGeneric const*>(r));
        hex(out_, "ModuleSlotNumber", r->ModuleSlotNumber);
        hex(out_, "ModulePortCount", r->ModulePortCount);
        hex(out_, "StartSwitchPortIndex", r->StartSwitchPortIndex);
        hex(out_, "PortModuleState", r->PortModuleState);
        hex(out_, "PortModuleStatus", r->PortModuleStatus);
        hex(out_, "VersionMark", uint32_t(r->VersionMark));
        if (second) {
            text(out_, "PortModuleOEMSN", r->PortModuleOEMSN);
            text(out_, "PortModuleSN", r->PortModuleSN);
            text(out_, "PortModuleMfgDate", r->PortModuleMfgDate);
            text(out_, "PortModulePartNumber", r->PortModulePartNumber);
            text(out_, "PortModuleRevision", r->PortModuleRevision);
            hex(out_, "PortModuleNumTempSensors", r->PortModuleNumTempSensors);
        }
        // Tested apart from second, because a mark can carry bit 4 without bit 2.
        if ((r->VersionMark & 4) != 0) hex(out_, "PortModuleBeaconEnable", r->PortModuleBeaconEnable);
        out_ += ">\n";
        reference("Owner", r->Owner);
        set<ObjTypePort>("Port", 1, r->Port, &Writer::port);
        if (second && r->PortModuleTempSensorValueSet != nullptr) {
            // The readings are counted by PortModuleNumTempSensors and have no end mark, since a
            // zero is a valid reading. The null test above covers a module that gives a count but
            // no array.
            for (uint16_t i = 0; i < r->PortModuleNumTempSensors; ++i) {
                out_ += "<PortModuleTempSensorValueSet ";
                // Kept to 16 bits, so a reading of -1 is written as 0xffff.
                hex(out_, "PortModuleTempSensorValue", uint16_t(r->PortModuleTempSensorValueSet[i]));
                out_ += " />\n";
            }
        }
        out_ += "</PortModule>\n";
    }

    void port(ObjTypePort const* r) {
        bool third = (r->VersionMark & 4) != 0;
        open(out_, "Port", reinterpret_cast<ObjTypeGeneric const*>(r));
        wwn(out_, "WWN", r->WWN);
        hex(out_, "PortState", r->PortState);
        hex(out_, "PortStatus", r->PortStatus);
        hex(out_, "PortPhysicalState", r->PortPhysicalState);
        hex(out_, "PortId", r->PortId);
        hex(out_, "PortNumber", r->PortNumber);
        hex(out_, "PortType", r->PortType);
        hex(out_, "PortSpeed", r->PortSpeed);
        hex(out_, "PortLinkDistance", r->PortLinkDistance);
        hex(out_, "TxLinkRouteCost", r->TxLinkRouteCost);
        hex(out_, "GBICType", r->GBICType);
        text(out_, "GBICSerialNum", r->GBICSerialNum);
        text(out_, "GBICMfg", r->GBICMfg);
        base64(out_, "FC4Protocol", r->FC4Protocol, 32);
        hex(out_, "ClassOfService", r->ClassOfService);
        hex(out_, "VersionMark", uint32_t(r->VersionMark));
        if ((r->VersionMark & 2) != 0) {
            // As with SecFCSFailover, a negative number is widened with its sign and shows eight
            // digits.
            hex(out_, "TrunkMasterPortNum", uint32_t(int32_t(r->TrunkMasterPortNum)));
            hex(out_, "TrunkDisable", uint32_t(int32_t(r->TrunkDisable)));
            hex(out_, "QLPortEnabled", r->QLPortEnabled);
        }
        if (third) {
            hex(out_, "PortEnable", r->PortEnable);
            hex(out_, "PortCfgPersistentEnable", r->PortCfgPersistentEnable);
            hex(out_, "PortCfgLockGport", r->PortCfgLockGport);
            hex(out_, "PortCfgLockLport", r->PortCfgLockLport);
            hex(out_, "PortCfgEportDisable", r->PortCfgEportDisable);
            hex(out_, "PortCfgISLModeEnable", r->PortCfgISLModeEnable);
            hex(out_, "PortCfgSpeed", r->PortCfgSpeed);
            text(out_, "PortName", r->PortName);
            hex(out_, "PortSFPTemp", uint32_t(r->PortSFPTemp));
            hex(out_, "PortSFPRxp", uint32_t(r->PortSFPRxp));
            hex(out_, "PortSFPTxp", uint32_t(r->PortSFPTxp));
            hex(out_, "PortSFPCurrent", uint32_t(r->PortSFPCurrent));
            hex(out_, "PortSFPVoltage", uint32_t(r->PortSFPVoltage));
            text(out_, "PortLinkInfo", r->PortLinkInfo);
        }
        out_ += ">\n";
        reference("Owner", r->Owner);
        reference("PortStats", r->PortStats);
        reference("PortErrors", r->PortErrors);
        // Attached ports are entries only. Nesting them would pull a port out of its own module
        // and put it inside another port.
        plainSet("AttchPort", r->AttchPort);
        if (third) {
            reference("DiagProfile", r->DiagProfile);
            reference("PortLog", r->PortLog);
            reference("PortAvailability", r->PortAvailability);
            reference("SwappedPort", r->SwappedPort);
        }
        out_ += "</Port>\n";
    }

    void fruReference(int32_t versionMark, OID_t const& cfg) {
        // Any of the three low bits brings the reference, so marks 1, 2 and 4 all have it and a
        // mark of 0 does not.
        if ((versionMark & 7) != 0) reference("KTFRUCfg", cfg);
    }

    // The end a blower's and a power supply's row share: the vendor's texts,
    // the version mark and, from the later versions, the row's FRU
    // configuration.
    template <class Row>
    void fruRowEnd(Row const& row, char const* element) {
        // A row is not a record: it has no ObjType or OID, and its caller opens the tag by hand.
        // The element passed here must be the name the caller opened, as it is used for the
        // closing tag.
        unitTexts(&row);
        hex(out_, "VersionMark", uint32_t(row.VersionMark));
        out_ += ">\n";
        if ((row.VersionMark & 7) != 0) setEntry("KTFRUCfg", row.KTFRUCfg);
        out_ += "</";
        out_ += element;
        out_ += ">\n";
    }

    void enclosure(ObjTypeSwitchEnclosure const* r) {
        // Any of the low three bits is enough here, where the switch and the port module look at
        // single bits.
        bool later = (r->VersionMark & 7) != 0;
        open(out_, "SwitchEnclosure", reinterpret_cast<ObjTypeGeneric const*>(r));
        hex(out_, "ChassisType", uint32_t(r->ChassisType));
        text(out_, "ChassisSerialNumber", r->ChassisSerialNumber);
        text(out_, "ChassisPartNumber", r->ChassisPartNumber);
        text(out_, "ChassisMfgDate", r->ChassisMfgDate);
        text(out_, "ChassisUpdateDate", r->ChassisUpdateDate);
        text(out_, "VendorSerialNumber", r->VendorSerialNumber);
        text(out_, "VendorPartNumber", r->VendorPartNumber);
        text(out_, "VendorRevision", r->VendorRevision);
        hex(out_, "NumberOfBlowers", uint32_t(r->NumberOfBlowers));
        hex(out_, "NumberOfTempSensors", uint32_t(r->NumberOfTempSensors));
        hex(out_, "NumberOfPowerSupplies", uint32_t(r->NumberOfPowerSupplies));
        hex(out_, "VersionMark", uint32_t(r->VersionMark));
        if (later) {
            text(out_, "ChassisName", r->ChassisName);
            // Takes the low 16 bits as a signed number and then widens it, so 0xffff is written as
            // 0xffffffff and 1 stays 0x1.
            hex(out_, "ResetKTFRUCfgToDefault", uint32_t(int32_t(int16_t(r->ResetKTFRUCfgToDefault))));
        }
        out_ += ">\n";
        // The row count comes from the record and the array may be null; a zero or negative count
        // writes no row. The count attribute above shows the stored number either way.
        for (int32_t i = 0; r->Blowers != nullptr && i < r->NumberOfBlowers; ++i) {
            SwitchBlower const& b = r->Blowers[i];
            out_ += "<SwitchBlower ";
            hex(out_, "FanRPM", uint32_t(b.FanRPM));
            hex(out_, "FanIntakeTemp", uint32_t(b.FanIntakeTemp));
            hex(out_, "PowerConsumeFactor", uint32_t(b.PowerConsumeFactor));
            hex(out_, "TimeAlive", uint32_t(b.TimeAlive));
            hex(out_, "TimeAwake", uint32_t(b.TimeAwake));
            text(out_, "FanSerialNumber", b.FanSerialNumber);
            text(out_, "FanPartNumber", b.FanPartNumber);
            text(out_, "FanMfgDate", b.FanMfgDate);
            text(out_, "FanUpdateDate", b.FanUpdateDate);
            fruRowEnd(b, "SwitchBlower");
        }
        for (int32_t i = 0; r->TempSensors != nullptr && i < r->NumberOfTempSensors; ++i) {
            SwitchTempSensor const& s = r->TempSensors[i];
            out_ += "<SwitchTempSensor ";
            hex(out_, "SensorValue", uint32_t(s.SensorValue));
            hex(out_, "SensorLocation", s.SensorLocation);
            hex(out_, "SensorSlotNumber", s.SensorSlotNumber);
            hex(out_, "SensorLocationType", s.SensorLocationType);
            hex(out_, "SensorState", s.SensorState);
            // A sensor has no children, so its tag closes itself, while blowers and power supplies
            // end through fruRowEnd.
            out_ += "/>\n";
        }
        for (int32_t i = 0; r->PowerSupplies != nullptr && i < r->NumberOfPowerSupplies; ++i) {
            SwitchPowerSupply const& p = r->PowerSupplies[i];
            out_ += "<SwitchPowerSupply ";
            hex(out_, "PSValue", uint32_t(p.PSValue));
            hex(out_, "PowerConsumeFactor", uint32_t(p.PowerConsumeFactor));
            hex(out_, "TimeAlive", uint32_t(p.TimeAlive));
            hex(out_, "TimeAwake", uint32_t(p.TimeAwake));
            text(out_, "PSSerialNumber", p.PSSerialNumber);
            text(out_, "PSPartNumber", p.PSPartNumber);
            text(out_, "PSMfgDate", p.PSMfgDate);
            text(out_, "PSUpdateDate", p.PSUpdateDate);
            fruRowEnd(p, "SwitchPowerSupply");
        }
        // Points back at the switches in this enclosure. They stay plain entries, so a switch is
        // nested under its fabric and not here.
        plainSet("Switch", r->SwitchOIDSet);
        set<ObjTypeCP>("CP", 51, r->CPOIDSet, &Writer::cp);
        set<ObjTypeWWNCard>("WWNCard", 52, r->WWNCardOIDSet, &Writer::wwnCard);
        set<ObjTypeBlade>("Blade", 53, r->BladeOIDSet, &Writer::blade);
        if (later) {
            reference("FRULog", r->FRULog);
            // Ends at an empty address, like the OID sets, not by a count.
            for (SwitchIPAddress const* a = r->IPAddresses; a != nullptr && a->IPAddress[0] != '\0'; ++a) {
                out_ += "<SwitchIPAddress ";
                field(out_, "IPAddress", a->IPAddress, sizeof a->IPAddress);
                out_ += " />\n";
            }
        }
        out_ += "</SwitchEnclosure>\n";
    }

    // The parts every replaceable unit shares after its own numbers.
    template <class R>
    void unitTexts(R const* r) {
        // Asks only for these three members, so it serves both the records with a header (CP, WWN
        // card, blade) and the blower and power supply rows without one.
        text(out_, "VendorSerialNumber", r->VendorSerialNumber);
        text(out_, "VendorPartNumber", r->VendorPartNumber);
        text(out_, "VendorRevision", r->VendorRevision);
    }

    void cp(ObjTypeCP const* r) {
        open(out_, "CP", reinterpret_cast<ObjTypeGeneric const*>(r));
        hex(out_, "Index", uint32_t(r->Index));
        hex(out_, "CPSlotNumber", r->CPSlotNumber);
        hex(out_, "CPFruState", uint32_t(r->CPFruState));
        hex(out_, "CPHAState", uint32_t(r->CPHAState));
        hex(out_, "CPHAStatus", uint32_t(r->CPHAStatus));
        hex(out_, "PowerConsumeFactor", uint32_t(r->PowerConsumeFactor));
        hex(out_, "TimeAlive", uint32_t(r->TimeAlive));
        hex(out_, "TimeAwake", uint32_t(r->TimeAwake));
        text(out_, "CPSerialNumber", r->CPSerialNumber);
        text(out_, "CPPartNumber", r->CPPartNumber);
        text(out_, "CPMfgDate", r->CPMfgDate);
        text(out_, "CPUpdateDate", r->CPUpdateDate);
        unitTexts(r);
        // The limit is taken from the field's own size, so it follows the array if that changes.
        field(out_, "IPAddress", r->IPAddress, sizeof r->IPAddress);
        field(out_, "Netmask", r->Netmask, sizeof r->Netmask);
        field(out_, "IPGateway", r->IPGateway, sizeof r->IPGateway);
        hex(out_, "VersionMark", uint32_t(r->VersionMark));
        // An attribute, so it has to come before the tag closes; the FRU reference under the same
        // bits is a child and comes after.
        if ((r->VersionMark & 7) != 0) text(out_, "CPFirmwareVersion", r->CPFirmwareVersion);
        out_ += ">\n";
        fruReference(r->VersionMark, r->KTFRUCfg);
        out_ += "</CP>\n";
    }

    void wwnCard(ObjTypeWWNCard const* r) {
        open(out_, "WWNCard", reinterpret_cast<ObjTypeGeneric const*>(r));
        hex(out_, "Index", uint32_t(r->Index));
        hex(out_, "PowerConsumeFactor", uint32_t(r->PowerConsumeFactor));
        hex(out_, "TimeAlive", uint32_t(r->TimeAlive));
        hex(out_, "TimeAwake", uint32_t(r->TimeAwake));
        text(out_, "WWNCardSerialNumber", r->WWNCardSerialNumber);
        text(out_, "WWNCardPartNumber", r->WWNCardPartNumber);
        text(out_, "WWNCardMfgDate", r->WWNCardMfgDate);
        text(out_, "WWNCardUpdateDate", r->WWNCardUpdateDate);
        unitTexts(r);
        hex(out_, "VersionMark", uint32_t(r->VersionMark));
        out_ += ">\n";
        fruReference(r->VersionMark, r->KTFRUCfg);
        out_ += "</WWNCard>\n";
    }

    void blade(ObjTypeBlade const* r) {
        open(out_, "Blade", reinterpret_cast<ObjTypeGeneric const*>(r));
        hex(out_, "BladeType", uint32_t(r->BladeType));
        hex(out_, "BladeSlotNumber", r->BladeSlotNumber);
        hex(out_, "BladeState", uint32_t(r->BladeState));
        hex(out_, "PowerConsumeFactor", uint32_t(r->PowerConsumeFactor));
        hex(out_, "TimeAlive", uint32_t(r->TimeAlive));
        hex(out_, "TimeAwake", uint32_t(r->TimeAwake));
        text(out_, "BladeSerialNumber", r->BladeSerialNumber);
        text(out_, "BladePartNumber", r->BladePartNumber);
        text(out_, "BladeMfgDate", r->BladeMfgDate);
        text(out_, "BladeUpdateDate", r->BladeUpdateDate);
        unitTexts(r);
        hex(out_, "VersionMark", uint32_t(r->VersionMark));
        out_ += ">\n";
        fruReference(r->VersionMark, r->KTFRUCfg);
        out_ += "</Blade>\n";
    }

    // The caller's string, shared with the free functions; everything is appended in document
    // order and nothing is inserted later.
    std::string& out_;
    // Points at the caller's records without owning them.
    std::unordered_map<std::string, ObjTypeGeneric const*> byOid_;
    std::unordered_set<ObjTypeGeneric const*> written_;
    // Kept in list order, which is the order of the Fabric elements in the answer.
    std::vector<ObjTypeFabric const*> fabrics_;
    bool unknown_ = false;
};

}  // namespace

// Appends to out without clearing it. On false, out already holds the envelope up to the opening
// of Objects and is not a complete document, so the caller must not use it as an answer.
bool plainListingAnswer(ObjTypeGeneric* const* list, std::string const& release, std::string& out) {
    out += "<?xml version='1.0' encoding='utf-8'?>\n<TEQResponse>\n<Date>";
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    char date[64];
    // strftime returns the number of characters without the NUL, which is the length append needs.
    // The %e pads a one-digit day with a blank, so the fourth of March reads "Mar  4".
    out.append(date, std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &local));
    out += "</Date>\n<EchoMsgType>GetAllObjects</EchoMsgType>\n";
    out += "<APIVersion major=\"3\" minor=\"0\" vendor=\"Vestrel\" />\n<TEQVersion release=\"";
    out += release;
    out += "\" />\n<AttributeEncoding>en-us</AttributeEncoding>\n<Objects>\n";
    // The whole list is sorted here before any record is written, so the order of records in the
    // list does not matter for nesting.
    Writer writer(list, out);
    if (!writer.write()) return false;
    out += "</Objects>\n</TEQResponse>\n";
    return true;
}

}  // namespace orvbench
