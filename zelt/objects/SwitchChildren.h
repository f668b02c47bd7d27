// Level classes of the children a switch record creates: security
// statistics, the enclosure and its chassis parts, the error and support
// logs, the SNMP settings and the objects mirroring the switch's
// command-line status listings.
#ifndef ZELT_OBJECTS_SWITCHCHILDREN_H
#define ZELT_OBJECTS_SWITCHCHILDREN_H

#include <string>

#include "zelt/objects/LogSanElement.h"
#include "zelt/objects/SwitchLogs.h"

class sdd;

// Security statistics (object type 50) of level-22600 and level-33000 switches.
// Their records (ObjTypeSecurityStats) are built in zelt/admin/SecureSAN.cpp:
// the base counters, and the extended ones at level 33000 (form 2).
class SecurityStats : public LogSanElement {
public:
    explicit SecurityStats(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    int BuildSecStatsObject(int form, OID_t oid, ObjTypeGeneric** out);
};
class SecurityStats_3_0 : public SecurityStats {
public:
    explicit SecurityStats_3_0(Session* session) : SecurityStats(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

// The switch's enclosure (object type 38) and the chassis parts its record
// creates: control processors (51), WWN cards (52) and blades (53). Their
// records come from the switch's enclosure call (zelt/objects/Enclosure.cpp).
class SwitchEnclosure_2_0 : public LogSanElement {
public:
    explicit SwitchEnclosure_2_0(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};
class ControlProcessor_2_0 : public LogSanElement {
public:
    explicit ControlProcessor_2_0(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};
class WWNCard_2_0 : public LogSanElement {
public:
    explicit WWNCard_2_0(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};
class Blade_2_0 : public LogSanElement {
public:
    explicit Blade_2_0(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // The slot number at the end of a blade identifier; 0 when it has none.
    static unsigned long GetPortModuleNumber(OID_t* oid);
};

// The firmware levels that decide which enclosure fields are filled: 3.x
// (from "v3.1" below "v4") and 4.1 (from "v4.1"); "v4.0" and "" are neither.
namespace enclosure {
bool isLevel3x(std::string const& version);
bool isLevel41(std::string const& version);
// The FRU alert-configuration identifier of a chassis unit: type 70, the 8
// WWN bytes, the unit kind, 0 and the unit number.
std::string fruConfigOid(unsigned char const* wwn, int kind, int number);
// The chassis name and addresses of the switch's chassis text into the
// record: "ip=<a>\nip=<b>\n<name>\n", or a name alone.
void chassisText(char const* text, ObjTypeSwitchEnclosure* record);
}  // namespace enclosure

// The switch's SNMP agent settings (object type 69), read and written with
// one management request each (zelt/objects/SNMPCfg.cpp).
class SNMPCfg : public LogSanElement {
public:
    static const unsigned long TAG_MIB_CAP = 0x60F00;
    static const unsigned long TAG_SYS_DESCR = 0x110F01;
    static const unsigned long TAG_SYS_LOCATION = 0x110F02;
    static const unsigned long TAG_SYS_CONTACT = 0x110F03;
    static const unsigned long TAG_EVENT_TRAP_LEVEL = 0x60F04;
    static const unsigned long TAG_AUTH_TRAPS_ENABLED = 0x60F05;
    static const unsigned long TAG_COMMUNITY_INFO_SET = 0x1B0F06;
    static const unsigned long TAG_ACCESS_INFO_SET = 0x1C0F07;

    // The switch is kept by identifier and found in the session when used
    // (null once it is gone).
    SNMPCfg(Session* session, sdd* switchObject);
    sdd* GetSwitchObject();
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // Writes one setting of the switch's agent: 0; -3 (no such object, an
    // unknown tag, a bad value), -1 (the switch refused), -2, or the code of
    // the connection.
    static int AddAttribute(sdd* object, unsigned long tag, void* value);

private:
    std::string switchOid_;
};

// Status listings of the switch's command line (object types 116 to 120):
// each record carries the output of one command run on the switch through
// the management server, which answers on the asynchronous-response
// receiver (zelt/objects/SwitchStatusReadings.cpp).
class SwitchFSPFInterface : public LogSanElement {
public:
    explicit SwitchFSPFInterface(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};
class SwitchMemoryUsage : public LogSanElement {
public:
    explicit SwitchMemoryUsage(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};
class SwitchStatus : public LogSanElement {
public:
    explicit SwitchStatus(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};
class SwitchVoltage : public LogSanElement {
public:
    explicit SwitchVoltage(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};
class SwitchSaveCore : public LogSanElement {
public:
    static const unsigned long TAG_FTP_CORE_FILES = 0x1A0782;
    static const unsigned long TAG_REMOVE_CORE = 0x80110781;
    static const int ERR_COMMAND_FAILED = -234;
    explicit SwitchSaveCore(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // Sends the core files to an FTP server (SwitchCoreFilesFTP) or removes
    // them (an array of names, or null for all): 0; -3 for a value that
    // would change the command, nothing sent; -234 when the switch's output
    // does not report success; or the command's failure code.
    static int AddAttribute(Session* session, sdd* object, unsigned long tag, void* value);
    // The command an attribute value gives; -3 when it cannot be made.
    static int MakeCommand(unsigned long tag, void const* value, std::string& command, char const** expected);
};

// Runs a command on the switch object's switch and waits for its output
// under a request tag of its own (commands of other callers run meanwhile).
// 0 with *text (malloc'd, NUL after
// *length characters; null when the switch sent nothing), or -223 (no
// asynchronous-response receiver), -6 (not a switch), -3, -16 (no free
// request tag), -4001 (the output did not come), or the translated code of
// the switch's refusal.
int RunSwitchCommand(Session* session, sdd* switchObject, char const* command, unsigned char** text, int* length,
                     char* file);

#endif
