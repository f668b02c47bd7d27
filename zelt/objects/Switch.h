// The switch of a managed fabric (object type 2) in its four firmware
// levels: Switch_2_2 (level 12200), Switch_2_3 (12300), Switch_2_0 (22600)
// and Switch_3_0 (33000), each deriving from the one before. Discovery binds
// one to every switch object (Fabric.h) and hangs the switch's port modules,
// ports and per-port objects under it through the two hierarchy operations;
// BuildObject asks the switch afresh and hands out its ObjTypeSwitch,
// creating the switch's picture and, at the newer levels, its children
// (security statistics, enclosure, logs, SNMP settings, status listings);
// the physical switch group is read on its own when asked for.
#ifndef ZELT_OBJECTS_SWITCH_H
#define ZELT_OBJECTS_SWITCH_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "remapi.h"
#include "zelt/objects/PhySanElement.h"

class sdd;

class Switch : public PhySanElement {
public:
    explicit Switch(Session* session) : PhySanElement(session) {}
    ~Switch() override = 0;
    // Asks the switch (8-byte WWN) for its ports and builds the port module,
    // the ports and, from level 12300, their statistics and error objects.
    virtual int GetSwitchHierarchy(void* handle, sdd* switchObject, char* wwn) = 0;
    // The same from the switch's discovery message.
    virtual int BuildSwitchHierarchy(void* handle, sdd* switchObject, ms_gsw_msg* message) = 0;

    // Makes the switch's picture object (type 144) when it has none, with the
    // model text; pictureOID receives its identifier: 0, or -17 when the
    // switch object is unknown or not a switch.
    int CreateGIFObject(OID_t oid, std::string& pictureOID, std::string& model);

    // The domain id of the last record built through this object (0xFFFF
    // before the first).
    uint16_t GetDomainId() const { return domainId_; }
    void SetDomainId(uint16_t domain) { domainId_ = domain; }

private:
    uint16_t domainId_ = 0xFFFF;
};

class Switch_2_2 : public Switch {
public:
    explicit Switch_2_2(Session* session) : Switch(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    int GetSwitchHierarchy(void* handle, sdd* switchObject, char* wwn) override;
    int BuildSwitchHierarchy(void* handle, sdd* switchObject, ms_gsw_msg* message) override;
};

class Switch_2_3 : public Switch_2_2 {
public:
    explicit Switch_2_3(Session* session) : Switch_2_2(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    int GetSwitchHierarchy(void* handle, sdd* switchObject, char* wwn) override;
    int BuildSwitchHierarchy(void* handle, sdd* switchObject, ms_gsw_msg* message) override;
    // Copies a first-form information reply into the record: 0.
    int CopySwitchAttr(ObjTypeSwitch* record, ms_gswitch_msg* reply);
};

class Switch_2_0 : public Switch_2_3 {
public:
    explicit Switch_2_0(Session* session) : Switch_2_3(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    int BuildSwitchHierarchy(void* handle, sdd* switchObject, ms_gsw_msg* message) override;
    // 1 when the firmware text (one leading 'v' or 'V' skipped) is at or
    // above "3.1" over three characters, else 0.
    static int IsEnclosureSupported(char const* firmware);
    // 0 for firmware "4.0" (three characters after one leading 'v' or 'V'),
    // else 1.
    static int IsSecuritySupported(char const* firmware);
    // Copies a second-form information reply into the record: 0.
    int CopySwitchAttr2(ObjTypeSwitch* record, ms_gswitch_msg2* reply);
    // Reads the switch's physical switch group (0x801) and enters it in the
    // session as its group object (type 35), or drops that object when the
    // switch names no group or the read fails: 0, or the code of a switch
    // object without a connection or WWN. The switch's record reads no
    // group; this is read when a call asks for the group object.
    int ReadPhysicalGroup(OID_t const& switchOid);
};

class Switch_3_0 : public Switch_2_0 {
public:
    explicit Switch_3_0(Session* session) : Switch_2_0(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    int BuildSwitchHierarchy(void* handle, sdd* switchObject, ms_gsw_msg* message) override;
    // Makes the status-listing children of the switch (types 116 to 120) and
    // fills their record fields and SwitchRNIDOID: 0, or -2 when a level
    // object cannot be made.
    virtual int BuildTelnetParityObject(OID_t const* oid, ObjTypeSwitch* record, sdd* switchObject);
    // Copies a third-form information reply into a record whose block was
    // sized for it (SwitchLists): 0.
    int CopySwitchAttr3(ObjTypeSwitch* record, ms_gswitch_msg_ng* reply);
};

// Syslog daemon addresses of a switch ("SysLogDIPSet", tag 0x800f027a):
// adds or removes one dotted IPv4 address on the switch itself: 0, -3 for
// another tag or a malformed identifier, -31 for a refused address, -2, or
// the switch's answer translated.
int switchAddSetMember(Session* session, OID_t* oid, unsigned long tag, void* value);
int switchRemoveSetMember(Session* session, OID_t* oid, unsigned long tag, void* value);

namespace switchlevel {

// The object-model level of a switch firmware text, read from at most the
// text's first four characters (F[0], F[1], F[3]) and never past its end.
int levelOfFirmware(char const* firmware, size_t length);
// Writes that level of the text into the record's APIVersion.
void SetSwitchLevel(char const* firmware, ObjTypeSwitch* record);
// The API code of a switch-reported state: 0 -> 0, 1 -> 560, 2 -> 561,
// 3 -> 562, 4 -> 563, 5 -> 5, 6 -> 6, any other value 0.
uint16_t stateCode(uint32_t reported);

}  // namespace switchlevel

#endif
