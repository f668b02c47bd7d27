// The elements of the object records, byte for byte on records built here,
// the dispatch by type code and the nesting of a listing.
#include "teqlite/XMLBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "foundation/AttributeUtil.h"
#include "tests/teqlite/builder_records.h"
#include "tests/teqlite/encoded_names.h"

namespace {

using namespace buildertest;

// ---------------------------------------------------------------- switch

struct SwitchRecord {
    // The record and the arrays its pointers lead to live in one object. A copy would still point
    // into the object it was copied from, so the tests build a fresh SwitchRecord in place rather
    // than copying one.
    ObjTypeSwitch r;
    // Three slots for two modules: the zeroed last slot has an empty identifier, which ends the
    // list when it is walked.
    OID_t modules[3];
    // The address lists end at an empty row in the same way. One row of sntp and two rows of dns
    // are filled, and the row after them stays zero.
    char sntp[2][16];
    char dns[3][16];
    char syslog[1][16];

    explicit SwitchRecord(int32_t mark)
    {
        // Clearing the whole object has to come first. It gives every field that is not set below
        // a known zero, which the expected text shows as 0x0, an empty string or an empty
        // reference, and it supplies the list terminators. It works because the struct holds plain
        // data only, with no virtual functions.
        std::memset(this, 0, sizeof *this);
        r.objType = 2;
        r.oid = oid("0002100000051e000a01");
        unsigned char const wwn[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0x0a, 0x01};
        std::memcpy(r.WWN, wwn, 8);
        r.DomainId = 1;
        r.SwitchRole = 566;
        std::strcpy(r.InBandAddr, "10.0.0.1");
        // The sixteen characters fill the field completely. The expected text shows all sixteen
        // and nothing after them, so the writer has to stop at the field's size and not look for a
        // terminator.
        std::memcpy(r.OutBandAddr, "255.255.255.2551", 16);  // no NUL within the field
        r.IsManageable = 1;
        r.SwitchState = 561;
        r.SwitchStatus = 1;
        r.SwitchId = 0xfffc01;
        // Negative numbers are expected as their 32-bit two's complement in hex: -2 becomes
        // 0xfffffffe, and the time zone's -1 becomes 0xffffffff.
        r.SwitchTime = -2;
        r.SwitchTimeZone = -1;
        setString(r.VendorName, "Vestrel");
        // The explicit count of 4 wins over the text behind it, so the element shows "Silk" and
        // not "SilkWorm".
        setString(r.Model, "SilkWorm", 4);
        setString(r.FirmwareVersion, "v3.1.0");
        // One name covers the escaping cases: the markup characters become hex references, the
        // lone byte 0xe9 becomes &#xe9;, the control byte 0x01 becomes a question mark, and the
        // valid four-byte UTF-8 sequence passes unchanged.
        setString(r.SwitchName, "A&\"<\xe9\x01\xf0\x9f\x98\x80");
        std::strcpy(r.LoginName, "admin");
        // The record holds a real value here so that the test can show it is dropped: the expected
        // LoginPassword attribute is empty.
        std::strcpy(r.LoginPassword, "secret");
        r.MaxNumberOfModules = 2;
        modules[0] = oid("0017100000051e000a0100000001");
        modules[1] = oid("0017100000051e000a0100000002");
        r.PortModule = modules;
        r.Owner = oid("0009100000051e000a00");
        r.APIVersion = 33000;
        r.SwitchGIF = oid("0090100000051e000a01");
        r.VersionMark = mark;
        r.EnclosureObject = oid("0026100000051e000a01");
        r.HWZoningCapabilities = 9;
        r.SWZoningCapabilities = 17;
        r.TrunkingCapable = 1;
        r.SecurityStats = oid("0032100000051e000a01");
        setString(r.MfgSerialNumber, "SN1");
        // Setting the first and the last of the sixteen bytes pins both the byte order and the
        // full width of the dump: 32 hex digits that begin with ab and end with 01.
        r.QLAlpaBitmap[0] = 0xab;
        r.QLAlpaBitmap[15] = 0x01;
        // A null text pointer still yields its attribute, written as an empty string.
        r.SecureBanner = nullptr;
        r.BeaconEnable = 1;
        r.UpTime = 100;
        setString(r.BootUpReason, "power");
        // The upper half is set on purpose. The expected value is 0x2, so just the low 16 bits of
        // 0x10002 reach the text.
        r.DomainConfirmed = 0x10002;
        std::strcpy(sntp[0], "10.0.0.9");
        r.SNTPAddress = sntp;
        r.MSCapability = 3;
        setString(r.DomainName, "san.local");
        std::strcpy(dns[0], "10.0.0.7");
        std::strcpy(dns[1], "10.0.0.8");
        r.NameServerAddrSet = dns;
        // The array is present but its first row is empty. The expected text still has one
        // SysLogDIP element with an empty DIP, whereas an SNTP list ends silently at its empty
        // row.
        r.SysLogDIP = syslog;  // empty
        r.SecFCSFailover = -1;
        r.SwitchErrorLog = oid("0071100000051e000a01");
    }
};

// Attributes written for every mark under test. The string stops just before VersionMark because
// the cases put in their own mark value there, and the later groups follow it.
std::string const kSwitchFirst =
    head("Switch", 2, "0002100000051e000a01") +
    "WWN=\"10:00:00:05:1e:00:0a:01\" DomainId=\"0x1\" SwitchRole=\"0x236\" InBandAddr=\"10.0.0.1\" "
    "OutBandAddr=\"255.255.255.2551\" InBandNetMask=\"\" OutBandNetMask=\"\" IPGateway=\"\" IsManageable=\"0x1\" "
    "SwitchState=\"0x231\" SwitchStatus=\"0x1\" SwitchId=\"0xfffc01\" SwitchTime=\"0xfffffffe\" "
    "SwitchTimeZone=\"0xffffffff\" VendorName=\"Vestrel\" Model=\"Silk\" MfgName=\"\" MfgModel=\"\" "
    "FirmwareVersion=\"v3.1.0\" SwitchName=\"A&#x26;&#x22;&#x3c;&#xe9;?\xf0\x9f\x98\x80\" ZoningInstalled=\"0x0\" "
    "LoginName=\"admin\" LoginPassword=\"\" MaxNumberOfModules=\"0x2\" APIVersion=\"0x80e8\" ";

// The attributes that mark 3 adds to those of mark 1. They come after VersionMark and before the
// tag closes.
std::string const kSwitchSecond =
    "HWZoningCapabilities=\"0x9\" SWZoningCapabilities=\"0x11\" CurrentZoningEnforcement=\"0x0\" "
    "TrunkingCapable=\"0x1\" KestruneEventsEnable=\"0x0\" ValidCertificateInstalled=\"0x0\" MfgSerialNumber=\"SN1\" "
    "QLSwitchEnabled=\"0x0\" QLPartnerEnabled=\"0x0\" QLAlpaBitmap=\"ab000000000000000000000000000001\" ";

// The attributes that mark 7 adds, placed directly after the second group.
std::string const kSwitchThird =
    "SecureBanner=\"\" BeaconEnable=\"0x1\" UpTime=\"0x64\" BootUpReason=\"power\" LastConfigChangeTime=\"0x0\" "
    "RLSServiceEnable=\"0x0\" PortLogEnable=\"0x0\" FICONCapable=\"0x0\" IDIDEnable=\"0x0\" DomainConfirmed=\"0x2\" "
    "MSCapability=\"0x3\" SecFCSFailover=\"0xffffffff\" ";

// Child elements follow the groups of the attributes. Members of a set pass false to ref, while
// single references such as Owner leave that argument at its default.
std::string const kSwitchChildren = ref("PortModule", "0017100000051e000a0100000001", false) +
                                    ref("PortModule", "0017100000051e000a0100000002", false) +
                                    ref("Owner", "0009100000051e000a00") + ref("SwitchGIF", "0090100000051e000a01");

std::string const kSwitchSecondChildren =
    ref("EnclosureObject", "0026100000051e000a01") + ref("SecurityStats", "0032100000051e000a01");

// The tail of a single reference whose identifier was never set. Such a reference is written with
// empty values instead of being left out. It must be defined above kSwitchThirdChildren, since
// namespace-scope objects in one source file are initialised in the order of their definitions.
std::string const kEmptyRef = "OID=\"\" SessionID=\"0x0\"  />\n";

// Children added by mark 7. Mostly these are references the record leaves empty, then the address
// lists. The two name servers are wrapped in a DNSInfo element that carries the domain name, so
// DomainName does not appear among the switch's own attributes.
std::string const kSwitchThirdChildren =
    "<SwitchRNIDOID " + kEmptyRef + "<SwitchSupportLog " + kEmptyRef + ref("SwitchErrorLog", "0071100000051e000a01") +
    "<SNMPCfg " + kEmptyRef + "<SwitchFSPFInterface " + kEmptyRef + "<SwitchMemoryUsage " + kEmptyRef +
    "<SwitchStatus " + kEmptyRef + "<SwitchVoltageLevel " + kEmptyRef + "<SwitchCoreFiles " + kEmptyRef +
    "<SNTPAddress IPAddress=\"10.0.0.9\"  />\n"
    "<SysLogDIP DIP=\"\"  />\n"
    "<DNSInfo DomainName=\"san.local\" >\n"
    "<NameServerAddrSet IPAddress=\"10.0.0.7\"  />\n"
    "<NameServerAddrSet IPAddress=\"10.0.0.8\"  />\n"
    "</DNSInfo>\n";

// The marks add to one another: 1 gives the first group, 3 the first two, 7 all three, for
// attributes and children alike. The whole text is compared, so a change of order, spacing or line
// ends in the writer fails here.
TEST(XMLBuilderElements, SwitchByVersionMark)
{
    struct Case {
        int32_t mark;
        std::string expected;
    } const cases[] = {
        {1, kSwitchFirst + "VersionMark=\"0x1\" >\n" + kSwitchChildren + "</Switch>\n"},
        {3, kSwitchFirst + "VersionMark=\"0x3\" " + kSwitchSecond + ">\n" + kSwitchChildren + kSwitchSecondChildren +
                "</Switch>\n"},
        {7, kSwitchFirst + "VersionMark=\"0x7\" " + kSwitchSecond + kSwitchThird + ">\n" + kSwitchChildren +
                kSwitchSecondChildren + kSwitchThirdChildren + "</Switch>\n"},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.mark);
        // The mark is the constructor's argument, so each case renders a record that differs from
        // the others in the mark alone.
        SwitchRecord sw(c.mark);
        EXPECT_EQ(c.expected, render(sw.r));
    }
}

TEST(XMLBuilderElements, SwitchPartnerListsAndEncodedNames)
{
    SwitchRecord sw(7);
    // A QLPartner reference is expected here between SecurityStats and SwitchRNIDOID. In the test
    // above, where the flag is zero and the partner is empty, there is no such element at all,
    // unlike the other single references, which are written even when empty.
    sw.r.QLPartnerEnabled = 1;
    sw.r.QLPartner = oid("0002100000051e000a02");
    std::strcpy(sw.syslog[0], "");
    sw.r.SysLogDIP = nullptr;  // absent: still the one empty element
    // A null SNTP list leaves no element behind, in contrast to the null SysLogDIP list next to
    // it. The search for SysLogDIP followed directly by DNSInfo also shows that just one empty
    // element is written.
    sw.r.SNTPAddress = nullptr;
    std::string const out = render(sw.r);
    EXPECT_NE(std::string::npos, out.find(ref("SecurityStats", "0032100000051e000a01") +
                                          ref("QLPartner", "0002100000051e000a02") + "<SwitchRNIDOID "));
    EXPECT_EQ(std::string::npos, out.find("<SNTPAddress"));
    EXPECT_NE(std::string::npos, out.find("<SysLogDIP DIP=\"\"  />\n<DNSInfo"));

    // The second argument of render asks for encoded names: attribute names that have a tag are
    // replaced by an underscore and that tag in hex.
    std::string const encoded = render(sw.r, true);
    // Comparing the position with 0 anchors the text to the start of the output, so nothing may
    // stand before the switch element and the first five attributes must keep their order.
    EXPECT_EQ(0u, encoded.find("<Switch _40003=\"0x2\" _b0002=\"0002100000051e000a01\" _b0025=\"0x10001\" "
                               "_90005=\"10:00:00:05:1e:00:0a:01\" _40201=\"0x1\" "));
    // These attributes stay in plain words even in encoded output. The leading space and the
    // trailing equals sign make each search match a whole attribute name and not the end of a
    // longer one.
    for (char const *kept : {" SwitchId=", " APIVersion=", " UpTime=", " BootUpReason=", " LastConfigChangeTime=",
                             " FICONCapable=", " IDIDEnable=", " DomainConfirmed=", " MSCapability=", " DomainName="})
        EXPECT_NE(std::string::npos, encoded.find(kept)) << kept;
    EXPECT_NE(std::string::npos, encoded.find(" _15020f=\"\" "));  // the password, empty
    EXPECT_NE(std::string::npos, encoded.find("<Owner _b0002="));   // element names never change
}

// ---------------------------------------------------------------- fabric, session, error

TEST(XMLBuilderElements, FabricSessionAndError)
{
    // Reference sets are arrays ended by an entry with an empty identifier, so one real member
    // needs two slots.
    OID_t switches[2] = {oid("0002100000051e000a01"), oid("")};
    OID_t proxies[2] = {oid("0002100000051e000a01"), oid("")};
    ObjTypeFabric f;
    std::memset(&f, 0, sizeof f);
    f.objType = 9;
    f.oid = oid("0009100000051e000a00");
    f.WWN[0] = 0x10;
    f.Switch = switches;
    f.ProxySwitch = proxies;
    f.Session = oid("0044100000051e000a00");
    f.ZoningCapabilities = oid("0015100000051e000a00");
    f.EnableEventNotifications = 1;
    // FabricType is set from the start but is expected only once the mark is 3. It then stands
    // before EnableEventNotifications, so here the later group is not simply appended after
    // VersionMark as it is for a switch.
    f.FabricType = 1;
    f.VersionMark = 1;
    std::string const first = head("Fabric", 9, "0009100000051e000a00") + "WWN=\"10:00:00:00:00:00:00:00\" ";
    // The proxy switches come before the switches, although the record sets them in the other
    // order. KVRCapabilities was left zero and still shows as an empty reference.
    std::string const children = ref("Session", "0044100000051e000a00") +
                                 ref("ProxySwitch", "0002100000051e000a01", false) +
                                 ref("Switch", "0002100000051e000a01", false) +
                                 ref("ZoningCapabilities", "0015100000051e000a00") + "<KVRCapabilities " + kEmptyRef;
    EXPECT_EQ(first + "EnableEventNotifications=\"0x1\" VersionMark=\"0x1\" >\n" + children + "</Fabric>\n",
              render(f));
    f.VersionMark = 3;
    EXPECT_EQ(first + "FabricType=\"0x1\" EnableEventNotifications=\"0x1\" VersionMark=\"0x3\" >\n" + children +
                  "<SecurityCapabilities " + kEmptyRef + "</Fabric>\n",
              render(f));

    // The record and its proxy array are cleared together by one memset. Only proxies[0] is then
    // filled, so the zeroed second entry ends the list.
    struct {
        ObjTypeSession r;
        OID_t proxies[2];
    } s;
    std::memset(&s, 0, sizeof s);
    s.r.objType = 68;
    s.r.oid = oid("0044100000051e000a00");
    s.r.fabric = oid("0009100000051e000a00");
    s.proxies[0] = oid("0002100000051e000a01");
    s.r.pProxySwitches = s.proxies;
    s.r.accessPermission = 3;
    s.r.startTime = -1;
    s.r.accessCount = 2;
    s.r.retryCount = 3;
    s.r.retryInterval = 10;
    // A session writes no VersionMark. Its Fabric reference is spelled out in full because the
    // exact bytes matter: there is one space before the slash, where the empty references in
    // kEmptyRef have two.
    EXPECT_EQ(head("Session", 68, "0044100000051e000a00") +
                  "AccessPermission=\"0x3\" StartTime=\"0xffffffff\" LastAccessTime=\"0x0\" AccessCount=\"0x2\" "
                  "TransactionLock=\"0x0\" RetryCount=\"0x3\" RetryInterval=\"0xa\" >\n"
                  "<Fabric OID=\"0009100000051e000a00\" SessionID=\"0x10001\" />\n" +
                  ref("ProxySwitch", "0002100000051e000a01", false) + "</Session>\n",
              render(s.r));
    // Only the opening tag is compared, up to and including its newline. Were there no newline,
    // npos + 1 would wrap to 0 and the empty prefix would fail the comparison. Some names, such as
    // AccessPermission, stay plain while the retry fields become tags.
    EXPECT_EQ("<Session _40003=\"0x44\" _b0002=\"0044100000051e000a00\" _b0025=\"0x10001\" AccessPermission=\"0x3\" "
              "StartTime=\"0xffffffff\" LastAccessTime=\"0x0\" AccessCount=\"0x2\" TransactionLock=\"0x0\" "
              "_60ef5=\"0x3\" _60ef6=\"0xa\" >\n",
              render(s.r, true).substr(0, render(s.r, true).find('\n') + 1));

    ObjTypeError e;
    std::memset(&e, 0, sizeof e);
    e.objType = 0xFF00;
    e.oid = oid("ff000100000000000000");
    // The identifier contains markup characters and the session number is 7 instead of the default
    // 0x10001, so the test shows that the failed object's own identifier is escaped and its own
    // session is written.
    e.failedObject = oid("0002\"&<", 7);
    // The error code is written as a signed decimal, "-221", and not in hex like the other numbers
    // of these records.
    e.errorCode = -221;
    // An error has no children, so its element closes itself with a slash and there is no separate
    // end tag.
    EXPECT_EQ(head("Error", 0xff00, "ff000100000000000000") +
                  "OriginalObjectOID=\"0002&#x22;&#x26;&#x3c;\" OriginalObjectSessionID=\"0x7\" ErrorCode=\"-221\" />\n",
              render(e));
    EXPECT_NE(std::string::npos, render(e, true).find(" OriginalObjectOID=\"0002&#x22;&#x26;&#x3c;\" "
                                                      "OriginalObjectSessionID=\"0x7\" _6667fff=\"-221\" />\n"));
}

// ---------------------------------------------------------------- port module and port

TEST(XMLBuilderElements, PortModuleAndPort)
{
    OID_t ports[2] = {oid("0001200000051e000a01"), oid("")};
    // The first reading has a bit set above its low 16 bits. The expected value is 0x28, so only
    // the low half of a reading is written.
    int32_t temps[4] = {0x00010028, 30, 31, 32};
    ObjTypePortModule m;
    std::memset(&m, 0, sizeof m);
    m.objType = 23;
    m.oid = oid("0017100000051e000a0100000001");
    m.Owner = oid("0002100000051e000a01");
    m.ModuleSlotNumber = 1;
    m.ModulePortCount = 16;
    m.PortModuleState = 3665;
    m.PortModuleStatus = 3681;
    m.Port = ports;
    setString(m.PortModuleSN, "S1");
    // The sensor array has no end marker, so this count tells the writer how many readings to
    // take. It has to match the length of temps.
    m.PortModuleNumTempSensors = 4;
    m.PortModuleTempSensorValueSet = temps;
    m.PortModuleBeaconEnable = 1;
    std::string const first = head("PortModule", 23, "0017100000051e000a0100000001") +
                              "ModuleSlotNumber=\"0x1\" ModulePortCount=\"0x10\" StartSwitchPortIndex=\"0x0\" "
                              "PortModuleState=\"0xe51\" PortModuleStatus=\"0xe61\" ";
    std::string const refs = ref("Owner", "0002100000051e000a01") + ref("Port", "0001200000051e000a01", false);
    m.VersionMark = 1;
    EXPECT_EQ(first + "VersionMark=\"0x1\" >\n" + refs + "</PortModule>\n", render(m));
    // From mark 3 on, the text fields and the sensor count join the attributes, and the readings
    // follow the references as child elements. Mark 7 then adds a single attribute and leaves the
    // children as they were.
    m.VersionMark = 3;
    std::string const second = "PortModuleOEMSN=\"\" PortModuleSN=\"S1\" PortModuleMfgDate=\"\" "
                               "PortModulePartNumber=\"\" PortModuleRevision=\"\" PortModuleNumTempSensors=\"0x4\" ";
    std::string const sensors =
        "<PortModuleTempSensorValueSet PortModuleTempSensorValue=\"0x28\"  />\n"
        "<PortModuleTempSensorValueSet PortModuleTempSensorValue=\"0x1e\"  />\n"
        "<PortModuleTempSensorValueSet PortModuleTempSensorValue=\"0x1f\"  />\n"
        "<PortModuleTempSensorValueSet PortModuleTempSensorValue=\"0x20\"  />\n";
    EXPECT_EQ(first + "VersionMark=\"0x3\" " + second + ">\n" + refs + sensors + "</PortModule>\n", render(m));
    m.VersionMark = 7;
    EXPECT_EQ(first + "VersionMark=\"0x7\" " + second + "PortModuleBeaconEnable=\"0x1\" >\n" + refs + sensors +
                  "</PortModule>\n",
              render(m));
    m.PortModuleTempSensorValueSet = nullptr;  // absent readings: none written, whatever the count
    EXPECT_EQ(std::string::npos, render(m).find("<PortModuleTempSensorValueSet"));

    OID_t attached[2] = {oid("001a210000e08b000001"), oid("")};
    // The serial number is reached through a pointer, so the buffer must outlive the render calls.
    // GBICMfg stays null and is expected as an empty attribute.
    char serial[] = "GB1";
    ObjTypePort p;
    std::memset(&p, 0, sizeof p);
    p.objType = 1;
    p.oid = oid("0001200000051e000a01");
    p.Owner = oid("0017100000051e000a0100000001");
    p.PortState = 1;
    p.PortType = 321;
    p.GBICSerialNum = serial;
    p.ClassOfService = 0x0c;
    p.PortStats = oid("0012200000051e000a01");
    p.PortErrors = oid("0013200000051e000a01");
    p.AttchPort = attached;
    // The trunk fields, the port name and the SFP values are set before the first comparison,
    // which uses mark 1 and must not show them. They appear once the mark is 7.
    p.TrunkMasterPortNum = -1;
    p.TrunkDisable = 1;
    setString(p.PortName, "port0");
    p.PortSFPTemp = -5;
    setString(p.PortLinkInfo, "ok");
    // The protocol bitmap is written as base64 without padding: 32 zero bytes are 256 bits, and at
    // six bits a character that makes 43 letters A.
    std::string const pfirst = head("Port", 1, "0001200000051e000a01") +
                               "WWN=\"00:00:00:00:00:00:00:00\" PortState=\"0x1\" PortStatus=\"0x0\" "
                               "PortPhysicalState=\"0x0\" PortId=\"0x0\" PortNumber=\"0x0\" PortType=\"0x141\" "
                               "PortSpeed=\"0x0\" PortLinkDistance=\"0x0\" TxLinkRouteCost=\"0x0\" GBICType=\"0x0\" "
                               "GBICSerialNum=\"GB1\" GBICMfg=\"\" FC4Protocol=\"" +
                               std::string(43, 'A') + "\" ClassOfService=\"0xc\" ";
    // The same four references are expected at both marks. At mark 7 further single references
    // follow, empty because the record leaves them zero.
    std::string const prefs = ref("Owner", "0017100000051e000a0100000001") +
                              ref("PortStats", "0012200000051e000a01") + ref("PortErrors", "0013200000051e000a01") +
                              ref("AttchPort", "001a210000e08b000001", false);
    p.VersionMark = 1;
    EXPECT_EQ(pfirst + "VersionMark=\"0x1\" >\n" + prefs + "</Port>\n", render(p));
    p.VersionMark = 7;
    EXPECT_EQ(pfirst +
                  "VersionMark=\"0x7\" TrunkMasterPortNum=\"0xffffffff\" TrunkDisable=\"0x1\" QLPortEnabled=\"0x0\" "
                  "PortEnable=\"0x0\" PortCfgPersistentEnable=\"0x0\" PortCfgLockGport=\"0x0\" "
                  "PortCfgLockLport=\"0x0\" PortCfgEportDisable=\"0x0\" PortCfgISLModeEnable=\"0x0\" "
                  "PortCfgSpeed=\"0x0\" PortName=\"port0\" PortSFPTemp=\"0xfffffffb\" PortSFPRxp=\"0x0\" "
                  "PortSFPTxp=\"0x0\" PortSFPCurrent=\"0x0\" PortSFPVoltage=\"0x0\" PortLinkInfo=\"ok\" >\n" +
                  prefs + "<DiagProfile " + kEmptyRef + "<PortLog " + kEmptyRef + "<PortAvailability " + kEmptyRef +
                  "<SwappedPort " + kEmptyRef + "</Port>\n",
              render(p));
    // Encoding leaves these newer attributes in plain words, while PortName in the same record
    // gets a tag.
    std::string const encoded = render(p, true);
    for (char const *kept : {" PortSFPTemp=", " PortSFPVoltage=", " PortLinkInfo="})
        EXPECT_NE(std::string::npos, encoded.find(kept)) << kept;
    EXPECT_NE(std::string::npos, encoded.find(" _110129=\"port0\" "));
}

// ---------------------------------------------------------------- N-port, node, device, route

TEST(XMLBuilderElements, NPortNodeDeviceAndRoute)
{
    OID_t attached[2] = {oid("0001200000051e000a01"), oid("")};
    OID_t rnids[2] = {oid("0051210000e08b000001"), oid("")};
    ObjTypeNPort n;
    std::memset(&n, 0, sizeof n);
    n.objType = 26;
    n.oid = oid("001a210000e08b000001");
    n.Owner = oid("0004200000e08b000001");
    n.PortId = 0x010100;
    n.PortType = 324;
    // A single set byte checks the bit order of the base64 text: the first three bytes 0, 0, 1
    // form the group AAAB, and the remaining 29 zero bytes give 39 letters A.
    n.FC4Protocol[2] = 1;
    setString(n.PortSymbolicName, "hba0");
    n.AttchPort = attached;
    n.PortDeviceType = 343;
    n.HBA = oid("0007200000e08b000001");
    n.SupportedSpeed = 2;
    n.ELSNodeRNID = rnids;
    std::string const first = head("NPort", 26, "001a210000e08b000001") +
                              "WWN=\"00:00:00:00:00:00:00:00\" PortId=\"0x10100\" PortType=\"0x144\" FC4Protocol=\"AAAB" +
                              std::string(39, 'A') + "\" ClassOfService=\"0x0\" PortSymbolicName=\"hba0\" ";
    std::string const refs = ref("Owner", "0004200000e08b000001") + "<PortErrors " + kEmptyRef +
                             ref("AttchPort", "0001200000051e000a01", false);
    // One record is rendered three times with only the mark changed: 3 adds the device type, and 7
    // adds the second bitmap, the speed, the frame size and the device name together with three
    // more kinds of reference.
    n.VersionMark = 1;
    EXPECT_EQ(first + "VersionMark=\"0x1\" >\n" + refs + "</NPort>\n", render(n));
    n.VersionMark = 3;
    EXPECT_EQ(first + "VersionMark=\"0x3\" PortDeviceType=\"0x157\" >\n" + refs + "</NPort>\n", render(n));
    n.VersionMark = 7;
    EXPECT_EQ(first + "VersionMark=\"0x7\" PortDeviceType=\"0x157\" SupportedFC4Type=\"" + std::string(43, 'A') +
                  "\" SupportedSpeed=\"0x2\" MaxFrameSize=\"0x0\" OsDeviceName=\"\" >\n" + refs +
                  ref("HBA", "0007200000e08b000001") + ref("ELSNodeRNID", "0051210000e08b000001", false) +
                  "<ELSLIRR " + kEmptyRef + "</NPort>\n",
              render(n));

    OID_t nports[2] = {oid("001a210000e08b000001"), oid("")};
    OID_t hbas[2] = {oid("0007200000e08b000001"), oid("")};
    ObjTypeNode node;
    std::memset(&node, 0, sizeof node);
    node.objType = 4;
    node.oid = oid("0004200000e08b000001");
    node.Device = oid("0005200000e08b000001");
    node.Attached = 1;
    // The bytes after "host" are zero from the memset, and the expected text ends at the first of
    // them, so a count that is too large does not bring zero bytes into the attribute.
    setString(node.NodeSymbolicName, "host", 300);  // counts above 256 count as 256
    node.Ports = nports;
    // A node refers to its adapters through a set, while an N-port has a single HBA reference. In
    // both records the element is expected at mark 7 and not at 3.
    node.HBA = hbas;
    node.VersionMark = 3;
    std::string const nodeFirst = head("Node", 4, "0004200000e08b000001") +
                                  "WWN=\"00:00:00:00:00:00:00:00\" Attached=\"0x1\" NodeSymbolicName=\"host\" ";
    std::string const nodeRefs = ref("Device", "0005200000e08b000001") + ref("Ports", "001a210000e08b000001", false);
    EXPECT_EQ(nodeFirst + "VersionMark=\"0x3\" >\n" + nodeRefs + "</Node>\n", render(node));
    node.VersionMark = 7;
    EXPECT_EQ(nodeFirst + "VersionMark=\"0x7\" >\n" + nodeRefs + ref("HBA", "0007200000e08b000001", false) +
                  "</Node>\n",
              render(node));

    ObjTypeDevice d;
    std::memset(&d, 0, sizeof d);
    d.objType = 5;
    d.oid = oid("0005200000e08b000001");
    d.DeviceType = 1584;
    // This field is binary and is written as base64 over its counted length, so zero bytes do not
    // end it as they end a name: 36 bytes give 36 / 3 * 4 = 48 letters.
    d.SCSIInquiryString.length = 36;
    d.Node = oid("0004200000e08b000001");
    EXPECT_EQ(head("Device", 5, "0005200000e08b000001") + "DeviceType=\"0x630\" SCSIInquiryString=\"" +
                  std::string(48, 'A') + "\" >\n" + ref("Node", "0004200000e08b000001") + "</Device>\n",
              render(d));
    // The count is capped at 256 here as well. 256 bytes are 85 full groups and one byte over,
    // which makes 85 * 4 + 2 = 342 characters; 300 bytes would have given 400.
    d.SCSIInquiryString.length = 300;
    EXPECT_NE(std::string::npos, render(d).find("SCSIInquiryString=\"" + std::string(342, 'A') + "\" "));

    // The set is present but holds just the end marker. The route still gets a start tag and an
    // end tag with nothing between them, unlike an error record, which closes itself.
    OID_t none[1] = {oid("")};
    ObjTypeRoute route;
    std::memset(&route, 0, sizeof route);
    route.objType = 17;
    route.oid = oid("00110100000000000000");
    route.TxPort = none;
    EXPECT_EQ(head("Route", 17, "00110100000000000000") + ">\n</Route>\n", render(route));
}

// ---------------------------------------------------------------- dispatch and nesting

TEST(XMLBuilderElements, DispatchOfTypesWithoutElements)
{
    std::string out;
    // A null record is refused with -3. The cast picks the overload for one record, since a bare
    // nullptr would fit the list overload as well.
    EXPECT_EQ(-3, XMLBuilder::FormXML(static_cast<ObjTypeGeneric const *>(nullptr), out, false));
    ObjTypeGeneric g;
    std::memset(&g, 0, sizeof g);
    // A type without an element is not an error: the call returns 0 and appends nothing to the
    // output.
    g.objType = 3;  // no element
    g.oid = oid("0003100000051e000a00");
    EXPECT_EQ(0, XMLBuilder::FormXML(&g, out, false));
    EXPECT_EQ("", out);
    // A list is an array of pointers ended by null, so this one is empty. An empty list and a null
    // list must both leave the output untouched.
    ObjTypeGeneric *empty[] = {nullptr};
    out.clear();
    XMLBuilder::FormXML(empty, out, false, true);
    XMLBuilder::FormXML(empty, out, false, false);
    XMLBuilder::FormXML(static_cast<ObjTypeGeneric *const *>(nullptr), out, false, true);
    EXPECT_EQ("", out);
}

// A fabric, a switch, a port module, a port, an N-port, a node and a
// device, each referring to the next, and a session and error record.
struct Tree {
    // Two slots for one member in every set, so that the cleared second slot ends it. The records
    // below point into these arrays, which ties the pointers to this one object, and a copied Tree
    // would refer to the original's arrays.
    OID_t sw[2], modules[2], ports[2], nports[2], nodePorts[2], proxies[2];
    ObjTypeFabric fabric;
    ObjTypeSwitch swr;
    ObjTypePortModule module;
    ObjTypePort port;
    ObjTypeNPort nport;
    ObjTypeNode node;
    ObjTypeDevice device;
    ObjTypeSession session;
    ObjTypeError error;

    Tree()
    {
        // Must run before any field is set. It also leaves node.VersionMark and the unused
        // references at zero.
        std::memset(this, 0, sizeof *this);
        // Nesting works by equal identifiers: the text in a set entry or single reference has to
        // match the record's own oid. The chain runs from fabric to switch, module, port, N-port,
        // node and device, the node being reached through the N-port's Owner.
        sw[0] = oid("0002aa");
        modules[0] = oid("0017aa");
        ports[0] = oid("0001aa");
        nports[0] = oid("001aaa");
        nodePorts[0] = oid("001aaa");
        proxies[0] = oid("0002aa");
        fabric.objType = 9;
        fabric.oid = oid("0009aa");
        fabric.Switch = sw;
        fabric.VersionMark = 1;
        swr.objType = 2;
        swr.oid = oid("0002aa");
        swr.PortModule = modules;
        swr.Owner = oid("0009aa");
        swr.VersionMark = 1;
        module.objType = 23;
        module.oid = oid("0017aa");
        module.Owner = oid("0002aa");
        module.Port = ports;
        module.VersionMark = 1;
        port.objType = 1;
        port.oid = oid("0001aa");
        port.AttchPort = nports;
        port.VersionMark = 1;
        nport.objType = 26;
        nport.oid = oid("001aaa");
        nport.Owner = oid("0004aa");
        nport.VersionMark = 1;
        node.objType = 4;
        node.oid = oid("0004aa");
        node.Device = oid("0005aa");
        node.Ports = nodePorts;
        device.objType = 5;
        device.oid = oid("0005aa");
        device.Node = oid("0004aa");
        session.objType = 68;
        session.oid = oid("0044aa");
        session.pProxySwitches = proxies;
        error.objType = 0xFF00;
        error.oid = oid("ff00aa");
        error.failedObject = oid("0002bb");
        error.errorCode = -21;
    }

    std::string element(void const *record, bool enc = false)
    {
        // Renders one record by itself, with its references unfilled. The tests assemble their
        // expected listings from these pieces. The cast relies on each record starting with the
        // generic header that holds the type and the identifier.
        std::string out;
        XMLBuilder::FormXML(static_cast<ObjTypeGeneric const *>(record), out, enc);
        return out;
    }

    // text with the reference "<name OID=\"id\"...>\n" replaced by child.
    static std::string replaced(std::string text, std::string const &name, char const *id, std::string const &child)
    {
        // The key ends after the identifier, so the session number and the spacing before the
        // slash do not matter. The name follows the opening bracket and is followed by a space, so
        // "Port" does not match "Ports" or "PortModule".
        std::string const key = "<" + name + " OID=\"" + id + "\"";
        std::size_t const at = text.find(key);
        EXPECT_NE(std::string::npos, at) << key;
        // The cut reaches past the closing bracket and its newline. The child text ends with a
        // newline of its own, so the reference's whole line is exchanged and no empty line is
        // left.
        std::size_t const end = text.find(">\n", at) + 2;
        return text.substr(0, at) + child + text.substr(end);
    }
};

TEST(XMLBuilderElements, NestedListingPlacesChildrenInTheirParents)
{
    // Parents stand before their children in this list, which is what lets each record find its
    // reference in the text built so far.
    Tree t;
    ObjTypeGeneric *list[] = {reinterpret_cast<ObjTypeGeneric *>(&t.fabric), reinterpret_cast<ObjTypeGeneric *>(&t.swr),
                              reinterpret_cast<ObjTypeGeneric *>(&t.module), reinterpret_cast<ObjTypeGeneric *>(&t.port),
                              reinterpret_cast<ObjTypeGeneric *>(&t.nport), reinterpret_cast<ObjTypeGeneric *>(&t.node),
                              reinterpret_cast<ObjTypeGeneric *>(&t.device),
                              reinterpret_cast<ObjTypeGeneric *>(&t.session),
                              reinterpret_cast<ObjTypeGeneric *>(&t.error), nullptr};
    // The expected text is built from the outside in, since each reference becomes part of the
    // text only when its parent has been put in. Back references, such as the device's Node or the
    // node's Ports, stay as they are because those records have already been placed.
    std::string expected = t.element(&t.fabric);
    expected = Tree::replaced(expected, "Switch", "0002aa", t.element(&t.swr));
    expected = Tree::replaced(expected, "PortModule", "0017aa", t.element(&t.module));
    expected = Tree::replaced(expected, "Port", "0001aa", t.element(&t.port));
    expected = Tree::replaced(expected, "AttchPort", "001aaa", t.element(&t.nport));
    expected = Tree::replaced(expected, "Owner", "0004aa", t.element(&t.node));
    expected = Tree::replaced(expected, "Device", "0005aa", t.element(&t.device));
    expected += t.element(&t.error);  // the session has no place in a tree
    std::string nested;
    EXPECT_EQ(0, XMLBuilder::FormXML(list, nested, false, true));
    EXPECT_EQ(expected, nested);

    // Flat: one element after the other, the session included.
    std::string flat;
    // With the last argument false no reference is filled, so the output is the plain
    // concatenation of the single elements.
    XMLBuilder::FormXML(list, flat, false, false);
    std::string each;
    for (ObjTypeGeneric **r = list; *r != nullptr; ++r)
        each += t.element(*r);
    EXPECT_EQ(each, flat);

    // Encoded: no reference is found, every placed element stands at the top
    // of its group, in list order; each "_" name is the tag of the plain name.
    std::string encoded;
    XMLBuilder::FormXML(list, encoded, true, true);
    std::string top;
    for (ObjTypeGeneric **r = list; *r != nullptr; ++r)
        if ((*r)->objType != 68)
            top += t.element(*r, true);
    EXPECT_EQ(top, encoded);
}

TEST(XMLBuilderElements, TextThatLooksLikeAReferenceHoldsNoChild)
{
    // A switch's vendor text that reads like the module's reference, placed
    // before the real one: the module still lands at the switch's reference
    // element, and the text stays what it was.
    Tree t;
    // The array's size includes the terminating NUL, hence the - 1 in the copy and in the length:
    // the name must hold exactly the visible text and its newline.
    char const fake[] = "<PortModule OID=\"0017aa\" SessionID=\"0x0\" />\n";
    std::memcpy(t.swr.VendorName.text, fake, sizeof fake - 1);
    t.swr.VendorName.length = sizeof fake - 1;
    ObjTypeGeneric *list[] = {reinterpret_cast<ObjTypeGeneric *>(&t.fabric), reinterpret_cast<ObjTypeGeneric *>(&t.swr),
                              reinterpret_cast<ObjTypeGeneric *>(&t.module), nullptr};
    std::string const sw = t.element(&t.swr);
    // Checks the ground the test stands on: the bracket and the quotation marks in the vendor name
    // are written as character references, so a search for the raw reference cannot match there.
    // The test stops here if that fails.
    ASSERT_NE(std::string::npos, sw.find("VendorName=\"&#x3c;PortModule OID=&#x22;0017aa&#x22;")) << sw;
    std::string expected = Tree::replaced(t.element(&t.fabric), "Switch", "0002aa", sw);
    expected = Tree::replaced(expected, "PortModule", "0017aa", t.element(&t.module));
    std::string nested;
    EXPECT_EQ(0, XMLBuilder::FormXML(list, nested, false, true));
    EXPECT_EQ(expected, nested);
    // The vendor name is an attribute of the switch's start tag, and the module is a child
    // element, so the name must come first. The ASSERT keeps the comparison from passing with npos
    // as the module's position.
    std::size_t const text = nested.find("VendorName=");
    std::size_t const module = nested.find("<PortModule ObjType=");
    ASSERT_NE(std::string::npos, module);
    EXPECT_LT(text, module);
    EXPECT_EQ(std::string::npos, nested.find("<PortModule OID="));  // the one reference is filled
}

TEST(XMLBuilderElements, NestedListingInReverseAndOverTwoFabrics)
{
    Tree t;
    // Children first is the order in which nothing can nest, because the text that holds a child's
    // reference has not been written yet when the child's turn comes.
    ObjTypeGeneric *reverse[] = {reinterpret_cast<ObjTypeGeneric *>(&t.port),
                                 reinterpret_cast<ObjTypeGeneric *>(&t.module),
                                 reinterpret_cast<ObjTypeGeneric *>(&t.swr),
                                 reinterpret_cast<ObjTypeGeneric *>(&t.fabric), nullptr};
    std::string out;
    XMLBuilder::FormXML(reverse, out, false, true);
    // A child lands only in a parent already in the group: each element
    // stands at the top, the module and the switch keep their references.
    EXPECT_EQ(t.element(&t.port) + t.element(&t.module) + t.element(&t.swr) + t.element(&t.fabric), out);

    Tree second;
    // Only the fabric's identifier changes. Both fabrics still refer to switch 0002aa, so the
    // identifier alone would fit either, and the position in the list decides: a new fabric closes
    // the group of the one before it.
    second.fabric.oid = oid("0009bb");
    ObjTypeGeneric *two[] = {reinterpret_cast<ObjTypeGeneric *>(&t.fabric),
                             reinterpret_cast<ObjTypeGeneric *>(&second.fabric),
                             reinterpret_cast<ObjTypeGeneric *>(&t.swr), nullptr};
    out.clear();
    XMLBuilder::FormXML(two, out, false, true);
    // The switch can only land in the second fabric's group.
    EXPECT_EQ(t.element(&t.fabric) + Tree::replaced(second.element(&second.fabric), "Switch", "0002aa",
                                                    t.element(&t.swr)),
              out);
}

TEST(XMLBuilderElements, EncodedNamesAreTheDictionaryTagsOfThePlainNames)
{
    std::string dictionary;
    emitDictionaryXML(dictionary);
    Tree t;
    // Mark 7 makes the switch write all three groups of attributes, which puts many more names
    // under test than the sparse switch in Tree.
    SwitchRecord sw(7);
    ObjTypeGeneric *list[] = {reinterpret_cast<ObjTypeGeneric *>(&t.fabric), reinterpret_cast<ObjTypeGeneric *>(&sw.r),
                              reinterpret_cast<ObjTypeGeneric *>(&t.module), reinterpret_cast<ObjTypeGeneric *>(&t.port),
                              reinterpret_cast<ObjTypeGeneric *>(&t.nport), reinterpret_cast<ObjTypeGeneric *>(&t.node),
                              reinterpret_cast<ObjTypeGeneric *>(&t.device),
                              reinterpret_cast<ObjTypeGeneric *>(&t.session),
                              reinterpret_cast<ObjTypeGeneric *>(&t.error), nullptr};
    std::string plain, encoded;
    // Both renderings are flat so that their elements come in the same order. Nested, they would
    // differ, as references are filled in the plain text but not in the encoded one.
    XMLBuilder::FormXML(list, plain, false, false);
    XMLBuilder::FormXML(list, encoded, true, false);
    using namespace teqtest;
    int const encodedCount = expectEncodedAsDictionary(namesIn(plain, attributeNamePattern()),
                                                       namesIn(encoded, attributeNamePattern()), dictionary, true);
    // Guards against a comparison that passes because hardly any name was encoded.
    EXPECT_GT(encodedCount, 100);
}


// ---------------------------------------------------------------- nesting of a large listing

// The nested listing as its rules state it: every record written in both
// passes, and each placed one expanded into the group text through
// ExpandElement (the first reference in the whole text) or added at its end.
std::string nestedByTextSearch(std::vector<ObjTypeGeneric *> const &list, bool enc)
{
    // Says for a record type in which pass it is placed and which reference element it replaces.
    // The name is that of the reference in the parent, so an N-port goes by AttchPort and a node
    // by Owner.
    struct Placement {
        uint16_t type;
        int pass;
        char const *name;
    };
    // Each type appears once, so a record is placed at most once per listing entry. A type that is
    // absent, such as session 68, is dropped. The types of pass 2 wait until the records of pass 1
    // are in the text.
    static Placement const kPlaced[] = {
        {1, 1, "Port"},       {2, 1, "Switch"},     {4, 1, "Owner"}, {5, 1, "Device"},
        {7, 1, "HBA"},        {21, 1, "ZoningCapabilities"},         {23, 1, "PortModule"},
        {26, 1, "AttchPort"}, {38, 2, "EnclosureObject"},            {51, 2, "CP"},
        {52, 2, "WWNCard"},   {53, 2, "Blade"},
    };
    std::string out;
    std::string group;
    // Pass 2 sees only the group of the last fabric, since the earlier ones have moved to out.
    // With three fabrics, an enclosure of the first finds no reference in the third group and is
    // added at that group's end.
    for (int pass = 1; pass <= 2; ++pass) {
        for (ObjTypeGeneric *record : list) {
            if (record == nullptr)
                break;
            std::string element;
            XMLBuilder::FormXML(record, element, enc);
            if (record->objType == 9) {
                if (pass == 1) {
                    // A fabric closes the group before it and opens its own. The first fabric in
                    // this way also flushes whatever stood before it, such as a leading error.
                    out += group;
                    group = element;
                }
            } else if (record->objType == 0xFF00) {
                // Errors go to the end of the current group without any search, and in pass 1
                // only, as they would otherwise appear twice.
                if (pass == 1)
                    group += element;
            } else {
                // The order of the conditions matters: ExpandElement changes the group when it
                // finds a reference, so it may run only after type and pass match. A result of 0
                // means that nothing was replaced, and the element is then added at the end.
                for (Placement const &p : kPlaced)
                    if (p.type == record->objType && p.pass == pass &&
                        XMLBuilder::ExpandElement(group, p.name, record->oid.oid, element) == 0)
                        group += element;
            }
        }
    }
    return out + group;
}

// Fabrics of switches, port modules, ports with their N-ports (none, one or
// two), nodes owning two N-ports each (so one node is referenced by two
// Owner elements and its adapter by the N-ports' and the node's HBA
// references), devices, adapters, enclosures with a control processor,
// errors and sessions. Records are kept where they were made.
struct GeneratedFabrics {
    // Deques keep their elements in place when more are added at the end. The list stores pointers
    // to the records, and the constructor holds references to a fabric or switch while it makes
    // others, so a growing vector would leave both dangling.
    std::deque<ObjTypeFabric> fabrics;
    std::deque<ObjTypeSwitch> switches;
    std::deque<ObjTypePortModule> modules;
    std::deque<ObjTypePort> ports;
    std::deque<ObjTypeNPort> nports;
    std::deque<ObjTypeNode> nodes;
    std::deque<ObjTypeDevice> devices;
    std::deque<ObjTypeHBA> adapters;
    std::deque<ObjTypeSwitchEnclosure> enclosures;
    std::deque<ObjTypeCP> processors;
    std::deque<ObjTypeError> errors;
    std::deque<ObjTypeSession> sessions;
    // Owns the arrays that the records' set pointers lead to. They must stay unchanged in size
    // once handed out.
    std::deque<std::vector<OID_t>> sets;
    std::vector<ObjTypeGeneric *> list;  // parents before children
    // One counter for every type, so no two records share an identifier.
    int next = 0;

    template <class R>
    R &make(std::deque<R> &store, uint16_t type)
    {
        store.emplace_back();
        R &r = store.back();
        std::memset(&r, 0, sizeof r);
        ObjTypeGeneric &h = reinterpret_cast<ObjTypeGeneric &>(r);
        h.objType = type;
        char text[32];
        // Four hex digits of the type, then six digits of the counter. The leading error gets
        // ff00000000, the first fabric 0009000001 and its session 0044000002.
        std::snprintf(text, sizeof text, "%04x%06d", type, next++);
        h.oid = oid(text);
        // The list follows the order of the make calls, so the constructor has to make a parent
        // before its children.
        list.push_back(&h);
        return r;
    }

    OID_t *set(std::vector<OID_t> members)
    {
        // Adds the end marker, so callers pass only the real members. An empty vector becomes a
        // set with nothing but the marker.
        members.push_back(oid(""));
        sets.push_back(std::move(members));
        return sets.back().data();
    }

    GeneratedFabrics(int fabricCount, int switchCount, int portCount)
    {
        // Covers the text before the first fabric, a group that has no fabric element of its own.
        make(errors, 0xFF00);  // before any fabric
        for (int f = 0; f < fabricCount; ++f) {
            ObjTypeFabric &fabric = make(fabrics, 9);
            std::vector<OID_t> switchSet;
            make(sessions, 68);
            for (int s = 0; s < switchCount; ++s) {
                ObjTypeSwitch &sw = make(switches, 2);
                // The reference to the enclosure belongs to the second group of a switch's fields,
                // which a switch with mark 1 does not write.
                sw.VersionMark = 2;
                sw.Owner = fabric.oid;
                switchSet.push_back(sw.oid);
                ObjTypeSwitchEnclosure &enclosure = make(enclosures, 38);
                sw.EnclosureObject = enclosure.oid;
                ObjTypeCP &processor = make(processors, 51);
                enclosure.CPOIDSet = set({processor.oid});
                std::vector<OID_t> moduleSet;
                for (int m = 0; m < 2; ++m) {
                    ObjTypePortModule &module = make(modules, 23);
                    module.Owner = sw.oid;
                    moduleSet.push_back(module.oid);
                    std::vector<OID_t> portSet;
                    for (int p = 0; p < portCount; ++p) {
                        ObjTypePort &port = make(ports, 1);
                        port.Owner = module.oid;
                        portSet.push_back(port.oid);
                        std::vector<OID_t> attached;
                        // Ports 0 to 5 get 0, 1, 2, 0, 1 and 2 N-ports, so a module has six. With
                        // 3 fabrics, 2 switches each and 2 modules each, that makes 72 N-ports.
                        for (int n = 0; n < p % 3; ++n) {
                            ObjTypeNPort &nport = make(nports, 26);
                            nport.VersionMark = 4;
                            nport.AttchPort = set({port.oid});
                            attached.push_back(nport.oid);
                            // A new node is made when there is none yet or when the latest one has
                            // its second slot filled. The six N-ports of a module therefore share
                            // three nodes, and a pair can span two ports.
                            if (nodes.empty() || nodes.back().Ports[1].oid[0] != '\0') {
                                ObjTypeNode &node = make(nodes, 4);
                                node.VersionMark = 4;
                                ObjTypeDevice &device = make(devices, 5);
                                device.Node = node.oid;
                                node.Device = device.oid;
                                node.HBA = set({make(adapters, 7).oid});
                                // The extra empty entry reserves the slot that the next N-port
                                // fills. With the marker that set adds, the array has three
                                // entries, so writing Ports[1] later still leaves an end marker
                                // behind it.
                                node.Ports = set({nport.oid, oid("")});
                            } else {
                                nodes.back().Ports[1] = nport.oid;
                            }
                            nport.Owner = nodes.back().oid;
                            nport.HBA = nodes.back().HBA[0];
                        }
                        port.AttchPort = set(attached);
                    }
                    // The sets are attached only after the inner loops, when the children's
                    // identifiers are known. The order in the list is not affected, as the module
                    // was entered when it was made.
                    module.Port = set(portSet);
                }
                sw.PortModule = set(moduleSet);
            }
            fabric.Switch = set(switchSet);
            make(errors, 0xFF00);
        }
        // The null ends the list for FormXML and may be added only once, after the last record.
        // Code that reorders the list has to take it off first.
        list.push_back(nullptr);
    }
};

TEST(XMLBuilderElements, NestedListingOfGeneratedFabricsMatchesTheTextSearch)
{
    GeneratedFabrics generated(3, 2, 6);
    std::vector<std::vector<ObjTypeGeneric *>> orders;
    orders.push_back(generated.list);  // parents first: deep trees
    // Starting one past rbegin skips the null, which would otherwise come first and make the
    // listing empty.
    std::vector<ObjTypeGeneric *> reversed(generated.list.rbegin() + 1, generated.list.rend());
    reversed.push_back(nullptr);
    orders.push_back(reversed);  // children first: nothing nests
    // A fixed seed makes a failing order come back on the next run with the same library.
    std::mt19937 random(34);
    for (int i = 0; i < 4; ++i) {
        std::vector<ObjTypeGeneric *> shuffled(generated.list.begin(), generated.list.end() - 1);
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        shuffled.push_back(nullptr);
        orders.push_back(shuffled);
    }
    // Records listed twice (each fifth one again, somewhere later): the
    // second copy takes the next reference of its key, or the top.
    for (int i = 0; i < 2; ++i) {
        // The first round keeps parents before children, so the copies compete for references in
        // deep trees; the second shuffles the records before copying.
        std::vector<ObjTypeGeneric *> twice(generated.list.begin(), generated.list.end() - 1);
        if (i == 1)
            std::shuffle(twice.begin(), twice.end(), random);
        std::size_t const count = twice.size();
        for (std::size_t r = 0; r < count; r += 5) {
            // The position lies between r + 1 and the current size, so a copy goes somewhere
            // behind its original or at the very end. The bound uses the growing size, while the
            // loop runs to the count taken before the first insertion.
            std::size_t const at = r + 1 + random() % (twice.size() - r);
            twice.insert(twice.begin() + static_cast<std::ptrdiff_t>(at), twice[r]);
        }
        twice.push_back(nullptr);
        orders.push_back(twice);
    }
    for (std::size_t i = 0; i < orders.size(); ++i) {
        // Eight orders in two spellings are compared with the reference text. In encoded text no
        // reference can be filled, which checks the additions at the end of a group.
        for (bool enc : {false, true}) {
            SCOPED_TRACE("order " + std::to_string(i) + (enc ? ", encoded" : ""));
            std::string nested;
            EXPECT_EQ(0, XMLBuilder::FormXML(orders[i].data(), nested, enc, true));
            EXPECT_EQ(nestedByTextSearch(orders[i], enc), nested);
        }
    }
    // Parents first, the ports stand inside their modules (the module's
    // reference is gone), so the comparison above covered real nesting.
    std::string nested;
    XMLBuilder::FormXML(orders[0].data(), nested, false, true);
    // The comparison alone would also hold if neither side nested anything. The last generated
    // port belongs to the last fabric, and its reference must have been replaced.
    EXPECT_EQ(std::string::npos, nested.find(ref("Port", generated.ports.back().oid.oid, false)));
}

TEST(XMLBuilderElements, NestedListingOfADeepChainMatchesTheTextSearch)
{
    // N-ports attached each to the next, listed outermost first: every one
    // nests in the one before it, hundreds of levels deep.
    for (int depth : {40, 300}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        // Both containers get their full size before any pointer is taken, so the addresses in the
        // list and in AttchPort stay valid.
        std::deque<ObjTypeNPort> nports(static_cast<std::size_t>(depth));
        std::vector<std::vector<OID_t>> sets(nports.size());
        std::vector<ObjTypeGeneric *> list;
        for (std::size_t i = 0; i < nports.size(); ++i) {
            ObjTypeNPort &n = nports[i];
            std::memset(&n, 0, sizeof n);
            n.objType = 26;
            n.VersionMark = 4;
            // Counting from 100000 keeps the identifiers equally long, 001a100000, 001a100001 and
            // so on, and so none is the beginning of another.
            n.oid = oid(("001a" + std::to_string(100000 + i)).c_str());
            list.push_back(reinterpret_cast<ObjTypeGeneric *>(&n));
        }
        // The last N-port keeps the null AttchPort from the memset. The chain thus ends without an
        // open reference, which the final check of the loop depends on.
        for (std::size_t i = 0; i + 1 < nports.size(); ++i) {
            sets[i] = {nports[i + 1].oid, oid("")};
            nports[i].AttchPort = sets[i].data();
        }
        list.push_back(nullptr);
        std::string nested;
        EXPECT_EQ(0, XMLBuilder::FormXML(list.data(), nested, false, true));
        EXPECT_EQ(nestedByTextSearch(list, false), nested);
        EXPECT_EQ(std::string::npos, nested.find("<AttchPort OID="));  // every reference is filled
    }
}

TEST(XMLBuilderElements, RecordsWhoseIdentifiersAreEscapedStillNest)
{
    // Identifiers with markup, a tab and a high byte are written escaped in
    // the references; the records still land in them.
    Tree t;
    // Record and reference must change together, since they are matched by the same raw text. The
    // writer then escapes the identifier in the reference, and the search has to look for that
    // escaped form.
    t.sw[0] = t.swr.oid = oid("00&2\"<x y");
    t.modules[0] = t.module.oid = oid("0017\t'\xe9>");
    t.module.Owner = t.swr.oid;
    std::vector<ObjTypeGeneric *> list = {reinterpret_cast<ObjTypeGeneric *>(&t.fabric),
                                          reinterpret_cast<ObjTypeGeneric *>(&t.swr),
                                          reinterpret_cast<ObjTypeGeneric *>(&t.module), nullptr};
    std::string nested;
    EXPECT_EQ(0, XMLBuilder::FormXML(list.data(), nested, false, true));
    EXPECT_EQ(nestedByTextSearch(list, false), nested);
    // Needed beside the comparison: the text search uses ExpandElement, so if both sides failed to
    // match escaped identifiers, their outputs would still agree.
    EXPECT_EQ(std::string::npos, nested.find("<Switch OID="));
    EXPECT_EQ(std::string::npos, nested.find("<PortModule OID="));
}

}  // namespace
