// The object model's classes without a switch: level rules, the object
// store of level objects, the switch's status children, the pictures and
// the syslog address checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/ObjID.h"
#include "support/oid_text.h"
#include "foundation/sdd.h"
#include "zelt/objects/Fabric.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/NodeElements.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/PortElements.h"
#include "zelt/objects/Switch.h"
#include "zelt/objects/SwitchChildren.h"
#include "zelt/objects/SwitchGIF.h"
#include "zelt/session/SessionMgr.h"

namespace {

// The same switch in two forms: kSwitchText is the object type 2 as four hex digits, 0002,
// followed by these eight bytes in hex. The two must be changed together, since tests create the
// switch from the bytes and look it up by the text.
const unsigned char kSwitch[8] = {0x10, 0, 0, 5, 0x1e, 0x11, 0x22, 0x33};
const char kSwitchText[] = "000210000005" "1e112233";

// Session id 0 is the default; a test that cares which session an identifier names passes the id
// itself.
OID_t oid(std::string const& text, uint32_t session = 0) { return orvtest::oidOf(text, session); }

// Copies exactly eight bytes, so the argument must point at no fewer.
__wwn wwn(unsigned char const* bytes) {
    __wwn w;
    std::memcpy(w.bytes, bytes, 8);
    return w;
}

// The switch's discovery message with those module ranges and that many
// ports (port i: 20 00 00 05 1e 11 22 i+1).
struct DiscoveryMessage {
    // The message holds bare pointers into the two vectors, so this object must outlive each use
    // of the message. A copy's message would still point into the vectors of the object it was
    // copied from.
    DiscoveryMessage(std::vector<pmodule_msg> ranges, int count) : modules(std::move(ranges)), ports(count) {
        for (int i = 0; i < count; ++i) {
            // Ports share the switch's middle bytes; only the first and last differ. Port i = 2
            // becomes 20 00 00 05 1e 11 22 03, which the store knows as 0001200000051e112203.
            std::memcpy(ports[i].name, kSwitch, 8);
            ports[i].name[0] = 0x20;
            ports[i].name[7] = static_cast<unsigned char>(i + 1);
        }
        // Zeroed first, so a field that no test sets reads as 0 or null instead of stack garbage.
        std::memset(&message, 0, sizeof message);
        std::memcpy(message.wwn, kSwitch, 8);
        message.modules.modules_len = static_cast<u_int>(modules.size());
        message.modules.modules_val = modules.data();
        message.wwns.wwns_len = static_cast<u_int>(ports.size());
        // Views the wrapped names as a plain run of pwwn_t. This holds only while Name has no
        // padding, which the static_assert after the struct checks.
        message.wwns.wwns_val = reinterpret_cast<pwwn_t*>(ports.data());
    }
    // An array type cannot be a vector's element, so the name is wrapped in a struct.
    struct Name {
        pwwn_t name;
    };
    std::vector<pmodule_msg> modules;
    std::vector<Name> ports;
    ms_gsw_msg message;
};
static_assert(sizeof(DiscoveryMessage::Name) == sizeof(pwwn_t), "the names lie one after the other");

class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override { SessionMgr::KillSessionMgr(); }
    // A new registered session (its objects are freed with it once it names
    // its fabric).
    void fresh() {
        // The old manager goes first, so each call starts with an empty store. Pointers to
        // sessions or objects from before the call must not be used afterwards.
        SessionMgr::KillSessionMgr();
        session = SessionMgr::GetSessionMgr()->CreateNewSession();
        session->SetFabricOIDText("000910000005" "1e000000");
        ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
    }
    // Tests borrow this pointer and never delete it; killing the manager ends its use.
    Session* session = nullptr;
};

}  // namespace

TEST(SwitchLevel, FirmwareTextsGiveTheirLevels) {
    // Levels do not rise steadily with the version: v3.0.2 gives 13020, below v2.6.0 with 22600,
    // and v4.0.0 falls back to 22600 between v3.2 and v4.1.2 with 33000. A text without a leading
    // v or V gives 12200. Each number counts by its first digit: v2.10 gives 12000 like v2.1, and
    // v10.0 like v1.0.
    struct Case {
        char const* text;
        int level;
    } cases[] = {
        {"2.4.1", 12200}, {"a2.3", 12200}, {"", 12200},     {"v2.1", 12000},   {"v1.0", 12000},
        {"v10.0", 12000}, {"v2.10", 12000}, {"v2.2.0", 12200}, {"v2.3.0", 12300}, {"V2.5.1", 12300},
        {"v2.6.0", 22600}, {"v2.9", 22600}, {"v3.0.2", 13020}, {"v3.1.0", 33000}, {"v3.2", 33000},
        {"v4.0.0", 22600}, {"v4.1.2", 33000}, {"v4.4.0", 33000}, {"v5.0.1", 33000},
        // Short texts are never read past their end.
        {"v", 12000},     {"v2", 12000},    {"v3.", 12000},   {"v4", 12000},
    };
    for (Case const& c : cases) {
        ObjTypeSwitch record{};
        switchlevel::SetSwitchLevel(c.text, &record);
        EXPECT_EQ(c.level, record.APIVersion) << c.text;
    }
    switchlevel::SetSwitchLevel("v4.1.2", nullptr);  // nothing to write
    // No text at all gives the same level as the empty text in the table above.
    EXPECT_EQ(12200, switchlevel::levelOfFirmware(nullptr, 0));
}

TEST(SwitchLevel, StateCodesOutsideTheTableGiveZero) {
    // States 1 to 4 map to 560 to 563, while 5 and 6 stay as they are. Because state 0 also maps
    // to 0, a result of 0 does not tell a known state from an unknown one.
    uint16_t expected[] = {0, 560, 561, 562, 563, 5, 6};
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(expected[i], switchlevel::stateCode(i));
    EXPECT_EQ(0, switchlevel::stateCode(7));
    // Read as a signed number this index would be -1 and pass a plain upper-bound check, so the
    // case pins the unsigned comparison.
    EXPECT_EQ(0, switchlevel::stateCode(0xFFFFFFFFu));
}

// The two features part at v4.0.0: enclosures are supported there, security is not until 4.1.0,
// although v3.1.0 already has it. Neither test may be reduced to "this version or later" without
// checking that gap. The last case also shows that a capital V is accepted.
TEST(SwitchLevel, FeatureTests) {
    EXPECT_EQ(0, Switch_2_0::IsEnclosureSupported("v3.0.2"));
    EXPECT_EQ(1, Switch_2_0::IsEnclosureSupported("v3.1.0"));
    EXPECT_EQ(1, Switch_2_0::IsEnclosureSupported("v4.0.0"));
    EXPECT_EQ(1, Switch_2_0::IsSecuritySupported("v3.1.0"));
    EXPECT_EQ(0, Switch_2_0::IsSecuritySupported("v4.0.0"));
    EXPECT_EQ(1, Switch_2_0::IsSecuritySupported("V4.1.0"));
}

// The fabric's rules differ from SetSwitchLevel's, so the two must not be merged. v2.4.1 gives
// 12300 here but 12200 for v2.2.1, and a text without v, 3.0.1, gives 12300 instead of 12200.
// v3.0.2 keeps level 12300 and carries 13020 as its sub level, the one case here with a sub level
// other than 0.
TEST(FabricLevel, ConvertSwitchVersion) {
    struct Case {
        char const* text;
        int level;
        int subLevel;
    } cases[] = {
        {"v2.2", 12200, 0},   {"v2.2.0", 12200, 0}, {"v2.2.1", 12200, 0}, {"v2.4.1", 12300, 0},
        {"3.0.1", 12300, 0},  {"v3.0.2", 12300, 13020}, {"v3.1.0", 33000, 0}, {"v4.0.0", 22600, 0},
        {"v4.1.0", 33000, 0}, {"v5.0.1", 33000, 0}, {"v2.6.1", 22600, 0}, {"v2.7", 22600, 0},
        {"v2.3", 12300, 0},
    };
    for (Case const& c : cases) {
        // Starting at -1 proves that both outputs are written, even when the sub level is 0.
        int level = -1, sub = -1;
        Fabric::ConvertSwitchVersion(&level, &sub, c.text);
        EXPECT_EQ(c.level, level) << c.text;
        EXPECT_EQ(c.subLevel, sub) << c.text;
    }
}

TEST_F(ObjectModel, ElementsWithoutASessionFindAndMakeNothing) {
    // With a null session each lookup and creation returns null and the session id reads 0; none
    // of these calls may reach through the session pointer.
    Switch_2_2 alone(nullptr);
    std::string text = kSwitchText;
    EXPECT_EQ(nullptr, alone.FindObject(text));
    EXPECT_EQ(nullptr, alone.FindObject(kSwitchText));
    EXPECT_EQ(nullptr, alone.FindObjectNoSynch(text));
    EXPECT_EQ(nullptr, alone.CreateObject(2, wwn(kSwitch)));
    EXPECT_EQ(nullptr, alone.CreateObject(2, text));
    EXPECT_EQ(0u, alone.GetSessionID());
    EXPECT_EQ(0, alone.GetLevel());
    EXPECT_EQ(0, alone.GetSubLevel());
}

TEST_F(ObjectModel, ElementsReachTheirSessionsStore) {
    Switch_2_2 element(session);
    sdd* a = element.CreateObject(2, wwn(kSwitch));
    ASSERT_NE(nullptr, a);
    // Creating an object that the store already holds returns the existing one, so callers may
    // create without looking first.
    EXPECT_EQ(a, element.CreateObject(2, wwn(kSwitch)));
    EXPECT_EQ(a, element.FindObject(kSwitchText));
    // Type 23 is hex 17, which gives the key its 0017 prefix; the module number 5 follows the
    // switch's name as eight digits.
    sdd* module = element.CreateObject(23, wwn(kSwitch), 5ul);
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(module, session->FindObject("001710000005" "1e112233" "00000005"));
    EXPECT_EQ(session->GetSessionID(), element.GetSessionID());
    PortModule_2_0 fresh(session);
    EXPECT_EQ(0, fresh.GetLevel());
    EXPECT_EQ(0, fresh.GetSubLevel());
    // An object without a parent switch has no connection handle (-3).
    ObjTypeGeneric* record = reinterpret_cast<ObjTypeGeneric*>(&fresh);
    EXPECT_EQ(-3, fresh.BuildObject(oid(kSwitchText), &record));
    EXPECT_EQ(nullptr, record);
}

TEST_F(ObjectModel, UnknownSwitchIdentifierIsAnInvalidSwitch) {
    Switch_3_0 element(session);
    ObjTypeGeneric* record = nullptr;
    // The identifier is well formed and names the right session, but no switch was created in this
    // store, hence -6 rather than the -3 of a missing connection handle.
    EXPECT_EQ(-6, element.BuildObject(oid(kSwitchText, static_cast<uint32_t>(session->GetSessionID())), &record));
    EXPECT_EQ(nullptr, record);
    Switch_2_2 old(session);
    EXPECT_EQ(-6, old.BuildObject(oid("0002ffffffffffffffff"), &record));
}

// The status-listing children of a level-33000 switch by firmware text.
TEST_F(ObjectModel, StatusChildrenFollowTheFirmware) {
    struct Case {
        char const* firmware;
        bool newer;  // 119 and 120 made
        bool rnid;
    } cases[] = {
        {"v3.2.0", false, false}, {"4.4.0", false, false}, {"v4.1.0", true, false},
        {"v4.1.2", true, true},   {"v4.2.0", true, true},
    };
    // Children are looked up by type prefix in front of the switch's name: hex 74 to 78 are types
    // 116 to 120, and hex 54 is 84. Types 116 to 118 are made for each firmware listed. 119 and
    // 120 need v4.1.0, and the RNID child v4.1.2. The text 4.4.0, lacking its v, gets only the
    // first three.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.firmware);
        // Each case needs an empty store; otherwise children made for an earlier firmware would
        // still be found and hide a missing one.
        fresh();
        Switch_3_0 element(session);
        sdd* sw = element.CreateObject(2, wwn(kSwitch));
        // Zeroed, so the identifier of a child that is not made reads as an empty text.
        ObjTypeSwitch record{};
        std::strcpy(record.FirmwareVersion.text, c.firmware);
        OID_t id = oid(kSwitchText);
        ASSERT_EQ(0, element.BuildTelnetParityObject(&id, &record, sw));
        uint32_t sid = static_cast<uint32_t>(session->GetSessionID());
        EXPECT_STREQ("007410000005" "1e112233", record.SwitchFSPFInterface.oid);
        EXPECT_EQ(sid, record.SwitchFSPFInterface.sessionId);
        EXPECT_STREQ("007510000005" "1e112233", record.SwitchMemoryUsage.oid);
        EXPECT_STREQ("007610000005" "1e112233", record.SwitchStatusObject.oid);
        EXPECT_STREQ(c.newer ? "007710000005" "1e112233" : "", record.SwitchVoltageLevel.oid);
        EXPECT_STREQ(c.newer ? "007810000005" "1e112233" : "", record.SwitchCoreFiles.oid);
        EXPECT_STREQ(c.rnid ? "005410000005" "1e112233" : "", record.SwitchRNIDOID.oid);
        sdd* fspf = session->FindObject("007410000005" "1e112233");
        ASSERT_NE(nullptr, fspf);
        EXPECT_NE(nullptr, dynamic_cast<SwitchFSPFInterface*>(fspf->getVerObj()));
        // The link runs both ways: the switch's record names the child, and the child's parent set
        // holds the switch's identifier.
        EXPECT_TRUE(fspf->setExists("setParent", kSwitchText));
        std::string version;
        // The version attribute is present only for the newer firmware, so get's result is
        // compared before the text is looked at.
        EXPECT_EQ(c.newer, fspf->get("FSPFVersion", version));
        if (c.newer) {
            EXPECT_EQ(c.firmware, version);
        }
        EXPECT_EQ(c.newer, session->FindObject("007810000005" "1e112233") != nullptr);
    }
}

// Firmware v4.1.2 would get the full set of children, as the test above shows, so the sub level
// alone holds them back. The call still reports success.
TEST_F(ObjectModel, NoStatusChildrenUnderSubLevel30000) {
    Switch_3_0 element(session);
    element.SetSubLevel(30000);
    sdd* sw = element.CreateObject(2, wwn(kSwitch));
    ObjTypeSwitch record{};
    std::strcpy(record.FirmwareVersion.text, "v4.1.2");
    OID_t id = oid(kSwitchText);
    EXPECT_EQ(0, element.BuildTelnetParityObject(&id, &record, sw));
    EXPECT_STREQ("", record.SwitchFSPFInterface.oid);
    EXPECT_EQ(nullptr, session->FindObject("007410000005" "1e112233"));
}

TEST(SwitchPicture, TableSizesAndKeys) {
    struct Case {
        char const* model;
        size_t bytes;
        int width;
        int height;
    } cases[] = {{"4", 440, 126, 26}, {"5.1", 460, 126, 26}, {"3", 613, 126, 26}, {"2", 859, 126, 26},
                 {"16.2", 392, 126, 25}, {"9", 2317, 126, 26}, {"12", 487, 126, 26}, {"10.1", 1983, 100, 100},
                 {"38", 626, 126, 26}};
    for (Case const& c : cases) {
        // The assertion stops the test on an unknown model, since the lines after it read through
        // the pointer.
        SwitchPicture const* p = findSwitchPicture(c.model);
        ASSERT_NE(nullptr, p) << c.model;
        EXPECT_EQ(c.bytes, p->bytes.size()) << c.model;
        EXPECT_EQ(c.width, p->width);
        EXPECT_EQ(c.height, p->height);
        // A GIF89a image whose screen has the picture's size, ended by its trailer.
        ASSERT_GE(p->bytes.size(), 13u);
        EXPECT_EQ(0, std::memcmp(p->bytes.data(), "GIF89a", 6));
        // GIF stores sizes low byte first: a width of 126 is 7e 00. The shift binds tighter than
        // the or, so no brackets are needed.
        EXPECT_EQ(c.width, p->bytes[6] | p->bytes[7] << 8);
        EXPECT_EQ(c.height, p->bytes[8] | p->bytes[9] << 8);
        EXPECT_EQ(0x3b, p->bytes.back());
    }
    EXPECT_EQ(nullptr, findSwitchPicture(""));   // the default is never matched
    EXPECT_EQ(nullptr, findSwitchPicture("7"));
    // Keys match as a whole: 160 must not find the 16.2 picture by its beginning.
    EXPECT_EQ(nullptr, findSwitchPicture("160"));
    // The default sits last under an empty key, and even a search for the empty text gives null.
    // Code that wants the default has to take it from the table's end.
    EXPECT_EQ(440u, switchPictureTable().back().bytes.size());
    EXPECT_STREQ("", switchPictureTable().back().key);
}

TEST_F(ObjectModel, PictureObjectIsMadeOnceWithTheFirstModel) {
    Switch_2_3 element(session);
    element.CreateObject(2, wwn(kSwitch));
    std::string picture, model = "16.2";
    ASSERT_EQ(0, element.CreateGIFObject(oid(kSwitchText), picture, model));
    // The picture's identifier is type 144, hex 90, in front of the switch's whole identifier,
    // including its own 0002. That is how the owner can be read back from it.
    EXPECT_EQ(std::string("0090") + kSwitchText, picture);
    std::string other = "4";
    // The second call succeeds and yields the same identifier, but its model is ignored; the
    // stored one stays 16.2.
    ASSERT_EQ(0, element.CreateGIFObject(oid(kSwitchText), picture, other));
    sdd* object = session->FindObject(picture);
    ASSERT_NE(nullptr, object);
    std::string kept;
    ASSERT_TRUE(object->get("Model", kept));
    EXPECT_EQ("16.2", kept);

    uint32_t otherSession = 4242;  // the requested identifier's session id is the record's
    ObjTypeGeneric* record = nullptr;
    ASSERT_EQ(0, object->getVerObj()->BuildObject(oid(picture, otherSession), &record));
    ObjTypeSwitchGIF* gif = reinterpret_cast<ObjTypeSwitchGIF*>(record);
    EXPECT_EQ(144, gif->objType);
    EXPECT_EQ(otherSession, gif->oid.sessionId);
    EXPECT_STREQ(kSwitchText, gif->Owner.oid);
    EXPECT_EQ(otherSession, gif->Owner.sessionId);
    // Size, width and height are those of the 16.2 row in the picture table, so the record follows
    // the stored model and not the later request for 4.
    EXPECT_EQ(392u, gif->GIFBufLen);
    EXPECT_EQ(126, gif->GIFWidth);
    EXPECT_EQ(25, gif->GIFHeight);
    EXPECT_EQ(0, std::memcmp(gif->GIFBuf, "GIF89a", 6));
    // The built record belongs to the caller, who must release it; its fields may not be read
    // after this.
    EXPECT_EQ(0, orvFreeObject(record));

    // A missing output pointer gives -3, while an identifier whose switch or picture is not in the
    // store gives -17.
    EXPECT_EQ(-3, object->getVerObj()->BuildObject(oid(picture), nullptr));
    EXPECT_EQ(-17, object->getVerObj()->BuildObject(oid("0090ffffffffffffffffffff"), &record));
    EXPECT_EQ(-17, element.CreateGIFObject(oid("0002ffffffffffffffff"), picture, model));
}

TEST(SyslogAddresses, AddressChecks) {
    // The word none passes as an address, so callers that need a real one must refuse it
    // themselves.
    EXPECT_TRUE(objmodel::isGoodIpStr("none"));
    EXPECT_TRUE(objmodel::isGoodIpStr("10.1.2.3"));
    EXPECT_TRUE(objmodel::isGoodIpStr("255.255.255.255"));
    EXPECT_FALSE(objmodel::isGoodIpStr("10.1.2"));
    EXPECT_FALSE(objmodel::isGoodIpStr("10.1.2.256"));
    // The whole text has to match; a good address with anything after it is refused.
    EXPECT_FALSE(objmodel::isGoodIpStr("10.1.2.3;reboot"));
    EXPECT_FALSE(objmodel::isGoodIpStr(nullptr));
    // The values are in range, but groups padded to four digits are refused.
    EXPECT_FALSE(objmodel::isGoodIpStr("0010.0001.0002.0003"));
}

TEST_F(ObjectModel, SyslogChangesRefusedBeforeAnyRequest) {
    OID_t id = oid(kSwitchText);
    char none[] = "none", zero[] = "0.0.0.0", all[] = "255.255.255.255", bad[] = "1.2.3";
    const unsigned long tag = 0x800f027aUL;
    // No connection handle: a request would fail otherwise than these codes.
    EXPECT_EQ(-31, switchRemoveSetMember(session, &id, tag, none));
    EXPECT_EQ(-31, switchRemoveSetMember(session, &id, tag, zero));
    EXPECT_EQ(-31, switchRemoveSetMember(session, &id, tag, all));
    EXPECT_EQ(-31, switchAddSetMember(session, &id, tag, bad));
    // A tag differing only in its last digit is refused with -3, as are a too short identifier and
    // a null one below.
    EXPECT_EQ(-3, switchAddSetMember(session, &id, 0x800f0279UL, none));
    OID_t shortId = oid("0002abcd");
    EXPECT_EQ(-3, switchAddSetMember(session, &shortId, tag, none));
    EXPECT_EQ(-3, switchAddSetMember(session, nullptr, tag, none));
}

// Switch texts that fill their fields without a NUL stay within the record's
// fields, and the switch's password is never copied.
TEST_F(ObjectModel, RecordTextsStayInTheirFieldsAndThePasswordStaysOut) {
    ms_gswitch_msg2 reply;
    // No field of the reply has a terminating NUL unless set below, so a copy that trusts one
    // would run on into the next field.
    std::memset(&reply, 'x', sizeof reply);
    std::memcpy(reply.login_password, "secret", 7);
    std::memset(reply.ql_partner_wwn, 0, sizeof reply.ql_partner_wwn);
    reply.time_zone = 2;
    ObjTypeSwitch record;
    // Filled with a non-zero pattern so that the empty texts and zeros checked below must have
    // been written by the copy.
    std::memset(&record, 0x7f, sizeof record);
    Switch_2_0 element(session);
    element.CopySwitchAttr2(&record, &reply);
    // A 32-character switch text is read to its field's end, never beyond.
    EXPECT_EQ(32u, record.SwitchName.length);
    EXPECT_EQ(std::string(32, 'x'), record.SwitchName.text);
    // Plain character fields lose their last place to the NUL, giving 15 and 31 characters, while
    // the name above keeps all 32 beside its length.
    EXPECT_EQ(std::string(15, 'x'), std::string(record.InBandAddr));
    EXPECT_EQ(std::string(31, 'x'), std::string(record.LoginName));
    EXPECT_STREQ("", record.LoginPassword);
    EXPECT_EQ(0, record.SwitchTimeZone);
    // A partner name of eight zero bytes means no partner: the flag is 0 and the identifier stays
    // empty.
    EXPECT_EQ(0, record.QLPartnerEnabled);
    EXPECT_STREQ("", record.QLPartner.oid);
    EXPECT_EQ(std::string(32, 'x'), std::string(record.MfgSerialNumber.text));
}

// A discovery message's modules and port numbers are read only as far as the
// message holds them.
TEST_F(ObjectModel, DiscoveryMessageIsReadWithinItsLists) {
    Switch_3_0 element(session);
    element.SetSubLevel(22600);
    sdd* sw = element.CreateObject(2, wwn(kSwitch));
    // Each range is the first and last port index, both included, so {0, 1} holds two ports; {0,
    // 0} counts as empty. Modules are numbered from 1 in list order.
    DiscoveryMessage discovered({{0, 0}, {0, 1}, {2, 100}, {-1, 2}}, 3);
    ms_gsw_msg& message = discovered.message;
    message.word = 1;
    ASSERT_EQ(0, element.BuildSwitchHierarchy(nullptr, sw, &message));
    EXPECT_EQ(4, sw->setSize("setPortModules"));
    // Swaps the switch's 0002 prefix for the module's 0017 and appends the number. A missing
    // module gives -1, which keeps it apart from one without ports.
    auto portsOf = [&](char const* number) {
        sdd* module = session->FindObject((std::string("0017") + (kSwitchText + 4) + number).c_str());
        return module == nullptr ? -1 : module->setSize("setPort");
    };
    EXPECT_EQ(0, portsOf("00000001"));  // (0, 0): no port
    EXPECT_EQ(2, portsOf("00000002"));  // (0, 1)
    EXPECT_EQ(1, portsOf("00000003"));  // (2, 100): stops at the message's three ports
    EXPECT_EQ(0, portsOf("00000004"));  // a negative first port stops at once
    sdd* module = session->FindObject((std::string("0017") + (kSwitchText + 4) + "00000002").c_str());
    auto* moduleLevel = dynamic_cast<PortModule_3_0*>(module->getVerObj());
    ASSERT_NE(nullptr, moduleLevel);
    EXPECT_EQ(33000, moduleLevel->GetLevel());
    // The module's level object takes its sub level from the switch element, where it was set to
    // 22600 above.
    EXPECT_EQ(22600, moduleLevel->GetSubLevel());
    auto* port = dynamic_cast<Port_3_0*>(session->FindObject("0001200000051e112203")->getVerObj());
    ASSERT_NE(nullptr, port);
    // Index 2 is the third name in the message, the one ending in 03.
    EXPECT_EQ(2, port->GetPortIndex());

    // A second pass adds nothing and keeps every level object.
    SanElement* before = module->getVerObj();
    ASSERT_EQ(0, element.BuildSwitchHierarchy(nullptr, sw, &message));
    EXPECT_EQ(before, module->getVerObj());
    EXPECT_EQ(4, sw->setSize("setPortModules"));

    // More modules than any switch has: refused before anything is made.
    std::vector<pmodule_msg> many(objmodel::MAX_PORT_MODULES + 1, pmodule_msg{0, 0});
    message.modules.modules_len = static_cast<u_int>(many.size());
    message.modules.modules_val = many.data();
    std::memcpy(message.wwn, "\x10\x00\x00\x05\x1e\x99\x99\x99", 8);
    // A second switch is used because the first already has four modules; only an empty one can
    // show that nothing was made before the refusal.
    sdd* other = element.CreateObject(2, wwn(reinterpret_cast<unsigned char*>(message.wwn)));
    EXPECT_EQ(-56, element.BuildSwitchHierarchy(nullptr, other, &message));
    EXPECT_EQ(0, other->setSize("setPortModules"));
    EXPECT_EQ(-3, element.BuildSwitchHierarchy(nullptr, nullptr, &message));
    EXPECT_EQ(-3, element.BuildSwitchHierarchy(nullptr, sw, nullptr));
}

// Port level objects made in one block live and go one by one, in any order,
// the block with the last of them (the sanitizers see a leak or a second
// release); a block that is full, or too small for the class, makes them
// alone, and those go the same way.
TEST(PortLevelBlock, ObjectsGoOneByOneAndTheBlockWithTheLast) {
    std::vector<Port*> made;
    {
        // Three places for five objects: 0 to 2 lie in the block, 3 and 4 are made alone. The
        // inner scope ends both makers while their objects live on in the outer vector.
        PortLevelBlock block(3, sizeof(Port_3_0));
        for (int i = 0; i < 5; ++i) {
            Port_3_0* port = block.make<Port_3_0>(nullptr);
            port->SetLevel(33000);
            port->SetPortIndex(i);
            made.push_back(port);
        }
        // One byte short of the class, so even the first object is made alone. Its index 5 equals
        // its position in the vector, which the loop below relies on.
        PortLevelBlock small(2, sizeof(Port_3_0) - 1);
        made.push_back(small.make<Port_3_0>(nullptr));
        made.back()->SetPortIndex(5);
    }
    std::vector<Port*> alone{new Port_2_0(nullptr), new Port_2_2(nullptr)};
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(static_cast<int>(i), made[i]->GetPortIndex());
        EXPECT_NE(nullptr, dynamic_cast<Port_3_0*>(made[i]));
    }
    // Distinct places: none overlaps another.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_GE(reinterpret_cast<char*>(made[i]) - reinterpret_cast<char*>(made[i - 1]),
                  static_cast<std::ptrdiff_t>(sizeof(Port_3_0)));
    // Mixes objects 1 and 0 of the block with the lone 4 and 5, leaving object 2 as the block's
    // last one and 3 as the last made alone.
    for (size_t i : {1u, 4u, 0u, 5u}) delete made[i];
    EXPECT_EQ(2, made[2]->GetPortIndex());  // the block stays while one of its objects lives
    delete made[3];
    delete made[2];
    for (Port* port : alone) delete port;
    // A block that made nothing takes nothing.
    PortLevelBlock unused(64, sizeof(Port_3_0));
    // A block left with slots it never filled: an object that goes while
    // the maker still makes leaves the block, which goes with the last one
    // after the maker's end.
    Port* last = nullptr;
    {
        PortLevelBlock partly(4, sizeof(Port_3_0));
        // No object is alive after this delete, yet the block must stay, because the maker still
        // hands out its next place.
        delete partly.make<Port_3_0>(nullptr);
        last = partly.make<Port_3_0>(nullptr);
        last->SetPortIndex(7);
    }
    EXPECT_EQ(7, last->GetPortIndex());
    delete last;
}

// The ports a discovery message makes keep their level objects through a
// port's removal and the session's end, whatever the order.
TEST_F(ObjectModel, PortLevelObjectsOfAModuleGoWithTheirPorts) {
    Switch_3_0 element(session);
    sdd* sw = element.CreateObject(2, wwn(kSwitch));
    DiscoveryMessage discovered({{0, 3}}, 4);
    ms_gsw_msg& message = discovered.message;
    ASSERT_EQ(0, element.BuildSwitchHierarchy(nullptr, sw, &message));
    for (int i = 0; i < 4; ++i) {
        char key[32];
        // The last two hex digits are the port's byte i + 1, so index 0 has the key ending in 01.
        // The twenty digits and the NUL fit the buffer.
        std::snprintf(key, sizeof key, "0001200000051e1122%02x", i + 1);
        sdd* port = session->FindObject(key);
        ASSERT_NE(nullptr, port) << key;
        auto* level = dynamic_cast<Port_3_0*>(port->getVerObj());
        ASSERT_NE(nullptr, level) << key;
        EXPECT_EQ(i, level->GetPortIndex());
        EXPECT_EQ(33000, level->GetLevel());
    }
    std::string gone = "0001200000051e112202";
    // Removes the port with index 1 while its neighbours from the same module stay in use.
    session->DeleteObject(gone);
    EXPECT_EQ(nullptr, session->FindObject(gone.c_str()));
    // A level object bound in place of a block's goes as any other.
    sdd* third = session->FindObject("0001200000051e112203");
    ASSERT_NE(nullptr, third);
    // Replaces the level object of index 2 with one made by plain new, so the port now holds an
    // object from outside any block.
    bindLevelObject(third, new Port_3_0(session));
    ASSERT_EQ(0, element.BuildSwitchHierarchy(nullptr, sw, &message));
    // The second pass makes the removed port again, with its old index 1. The mix of old, replaced
    // and new level objects is then released by TearDown.
    EXPECT_EQ(1, dynamic_cast<Port_3_0*>(session->FindObject(gone.c_str())->getVerObj())->GetPortIndex());
}
