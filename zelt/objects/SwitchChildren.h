// Level classes of the children a switch record creates: security
// statistics, the enclosure, the error and support logs, the SNMP settings
// and the objects mirroring the switch's command-line status listings. Until
// their records are built they answer -36 (not supported) from BuildObject,
// which each class overrides as its record comes.
#ifndef ZELT_OBJECTS_SWITCHCHILDREN_H
#define ZELT_OBJECTS_SWITCHCHILDREN_H

#include "zelt/objects/LogSanElement.h"

class sdd;

// Security statistics (object type 50) of level-22600 and level-33000 switches.
class SecurityStats : public LogSanElement {
public:
    explicit SecurityStats(Session* session) : LogSanElement(session) {}
};
class SecurityStats_3_0 : public SecurityStats {
public:
    explicit SecurityStats_3_0(Session* session) : SecurityStats(session) {}
};

// The switch's enclosure (object type 38).
class SwitchEnclosure_2_0 : public LogSanElement {
public:
    explicit SwitchEnclosure_2_0(Session* session) : LogSanElement(session) {}
};

// Logs kept by a switch, made with the session and the switch object.
class SwitchLog : public LogSanElement {
public:
    SwitchLog(Session* session, sdd* switchObject) : LogSanElement(session), switch_(switchObject) {}
    sdd* GetSwitchObject() const { return switch_; }

private:
    sdd* switch_;  // not owned
};
class SwitchErrorLog : public SwitchLog {  // object type 113
public:
    using SwitchLog::SwitchLog;
};
class SwitchSupportLog : public SwitchLog {  // object type 112
public:
    using SwitchLog::SwitchLog;
};

// The switch's SNMP settings (object type 69).
class SNMPCfg : public LogSanElement {
public:
    SNMPCfg(Session* session, sdd* switchObject) : LogSanElement(session), switch_(switchObject) {}
    sdd* GetSwitchObject() const { return switch_; }

private:
    sdd* switch_;  // not owned
};

// Status listings of the switch's command line (object types 116 to 120).
class SwitchFSPFInterface : public LogSanElement {
public:
    explicit SwitchFSPFInterface(Session* session) : LogSanElement(session) {}
};
class SwitchMemoryUsage : public LogSanElement {
public:
    explicit SwitchMemoryUsage(Session* session) : LogSanElement(session) {}
};
class SwitchStatus : public LogSanElement {
public:
    explicit SwitchStatus(Session* session) : LogSanElement(session) {}
};
class SwitchVoltage : public LogSanElement {
public:
    explicit SwitchVoltage(Session* session) : LogSanElement(session) {}
};
class SwitchSaveCore : public LogSanElement {
public:
    explicit SwitchSaveCore(Session* session) : LogSanElement(session) {}
};

#endif
