// Attribute writes over XML without switches: how a value text is split,
// checked and turned into the value AddAttributes takes, the composite
// records byte for byte, and which requests reach the export (the library is
// not started, so a request that reaches it answers -98) and which the handler
// refuses itself with -3.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/AttributeDictionary.h"
#include "support/xml_check.h"
#include "teqlite/TeqAttributeValues.h"

using orvtest::checkedAnswer;
using orvtest::xmlAnswer;
using orvtest::xmlFault;

namespace {

// Result of one split: the return code and two parallel lists, where names[i] belongs to
// values[i].
struct Split {
    int rc;
    std::vector<std::string> names, values;
};

// The parser takes a writable character pointer, so the text is copied into a buffer of its own,
// and the terminator is added by hand because the iterators of a string leave it out.
Split split(std::string const &text)
{
    Split s;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    s.rc = teq::ParseComplicatedValueString(buffer.data(), s.names, s.values);
    return s;
}

TEST(CompositeValues, Split)
{
    // A name is what stands before the opening quote, less its equals sign. For a=b='1' that is
    // a=b=, whose first equals sign is at index 1 and not at the end, hence -1. Blanks before a
    // name are skipped but commas are not, which is why ,b turns up as a name.
    struct Case {
        char const *text;
        int rc;
        std::vector<std::string> names, values;
    } const cases[] = {
        {"", 0, {}, {}},
        {"   a='1'    b='2'", 0, {"a", "b"}, {"1", "2"}},
        {"a='1',b='2'", 0, {"a", ",b"}, {"1", "2"}},  // a comma starts the next name
        {"a='x y'", 0, {"a"}, {"x y"}},
        {"a='open", 0, {"a"}, {"open"}},  // a value not closed runs to the end
        {"a=''", -1, {}, {}},             // an empty value cannot be written
        {"a='1' b=", -1, {}, {}},         // a name without its value
        {"a'1'", -1, {}, {}},             // no equals sign
        {"a=b='1'", -1, {}, {}},          // the first equals sign is not the last character
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.text);
        Split const s = split(c.text);
        EXPECT_EQ(c.rc, s.rc);
        // The lists are compared only after a success; what they hold after -1 is left open.
        if (c.rc == 0) {
            EXPECT_EQ(c.names, s.names);
            EXPECT_EQ(c.values, s.values);
        }
    }
    std::vector<std::string> names, values;
    // No text at all is an error, unlike the empty text in the table, which succeeds with no
    // pairs.
    EXPECT_EQ(-1, teq::ParseComplicatedValueString(nullptr, names, values));
}

// Looks up the dictionary row of an attribute. An unknown name records a failure and gives a
// static empty row, so that the returned reference stays usable after the call.
AttributeDictionaryEntry const &row(char const *xmlName)
{
    AttributeDictionaryEntry const *entry = attrEntryByXmlName(xmlName);
    EXPECT_NE(nullptr, entry) << xmlName;
    static AttributeDictionaryEntry const none{};
    return entry != nullptr ? *entry : none;
}

// A null value stands for an attribute that is absent, which the conversion treats differently
// from an empty one. The local text is gone on return, so out must hold its own copy of whatever
// the caller reads from it later.
int convert(char const *name, char const *value, teq::AttributeValue &out)
{
    std::string text = value != nullptr ? value : "";
    return teq::convertAttributeValue(row(name), value != nullptr ? &text : nullptr, out);
}

// Goes by the stored length and not by a terminator, so a text of the full length compares
// correctly as well.
std::string str(String_t const &s)
{
    return std::string(s.text, s.length);
}

TEST(AttributeValues, NumbersAndActions)
{
    // These attributes travel inside the pointer-sized word itself. PortState is held to 16 bits,
    // so 65535 passes and 70000 does not, while SwitchTime goes up to 4294967295. An empty value
    // counts as 0 but an absent one is refused. Reading stops at a blank, so "1 2" gives 1,
    // whereas "1x2" is refused.
    struct Case {
        char const *name;
        char const *value;
        int rc;
        uintptr_t word;  // the number passed by value
    } const byValue[] = {
        {"PortState", "0x10", 0, 16}, {"PortState", "16", 0, 16},  {"PortState", "", 0, 0},
        {"PortState", " 12", 0, 12},  {"PortState", "1 2", 0, 1},  {"PortState", "0x1f", -3, 0},
        {"PortState", "abc", -3, 0},  {"PortState", "-1", -3, 0},  {"PortState", "70000", -3, 0},
        {"PortState", "65535", 0, 65535}, {"PortState", nullptr, -3, 0}, {"PortState", "1x2", -3, 0},
        {"SwitchTime", "4294967295", 0, 4294967295u}, {"SwitchTime", "99999999999", -3, 0},
        {"SwitchTime", "0x123456789", -3, 0},
        {"QLSwitchEnabled", "70000", 0, 70000},  // converted by its tag: a 32-bit number
    };
    for (Case const &c : byValue) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.value != nullptr ? c.value : "(absent)"));
        teq::AttributeValue v;
        EXPECT_EQ(c.rc, convert(c.name, c.value, v));
        // A refused conversion promises nothing about the word, so it is examined only after a 0.
        if (c.rc == 0) {
            EXPECT_EQ(c.word, reinterpret_cast<uintptr_t>(v.word()));
        }
    }
    // For these attributes the word is the address of a 16-bit number and must be dereferenced.
    // ZoneTransactionCommit accepts numbers such as 5 that fit 16 bits. ActiveZoneSet is stricter:
    // 0 and 1 pass, while 01 and the empty text are refused, although PortState reads an empty
    // text as 0.
    struct Action {
        char const *name;
        char const *value;
        int rc;
        uint16_t number;  // at the address passed
    } const actions[] = {
        {"ZoneTransactionCommit", "1", 0, 1}, {"ZoneTransactionCommit", "5", 0, 5},
        {"ZoneTransactionCommit", "70000", -3, 0},
        {"ActiveZoneSet", "1", 0, 1},  {"ActiveZoneSet", "0", 0, 0},  {"ActiveZoneSet", "true", -3, 0},
        {"ActiveZoneSet", "", -3, 0},  {"ActiveZoneSet", nullptr, -3, 0}, {"ActiveZoneSet", "01", -3, 0},
    };
    for (Action const &c : actions) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.value != nullptr ? c.value : "(absent)"));
        teq::AttributeValue v;
        EXPECT_EQ(c.rc, convert(c.name, c.value, v));
        if (c.rc == 0) {
            // Stops before the dereference below if the conversion succeeded without supplying an
            // address.
            ASSERT_NE(nullptr, v.word());
            EXPECT_EQ(c.number, *static_cast<uint16_t *>(v.word()));
        }
    }
}

TEST(AttributeValues, TextsAndStrings)
{
    teq::AttributeValue text;
    ASSERT_EQ(0, convert("LoginPassword", "old:new", text));  // the earlier of its two rows: a text
    EXPECT_STREQ("old:new", static_cast<char *>(text.word()));
    teq::AttributeValue absent;
    // For a plain text an absent value succeeds and is passed on as a null pointer.
    ASSERT_EQ(0, convert("LoginPassword", nullptr, absent));
    EXPECT_EQ(nullptr, absent.word());

    // 255 characters is the longest switch name the conversion takes; one more is refused and not
    // cut short.
    std::string const longest(255, 'n');
    teq::AttributeValue name;
    ASSERT_EQ(0, convert("SwitchName", longest.c_str(), name));
    String_t const *s = static_cast<String_t *>(name.word());
    EXPECT_EQ(255u, s->length);
    EXPECT_EQ(longest, str(*s));
    teq::AttributeValue tooLong;
    EXPECT_EQ(-3, convert("SwitchName", std::string(256, 'n').c_str(), tooLong));
    teq::AttributeValue none;
    // Unlike a plain text, an absent String_t still yields a structure, with length 0, so the word
    // can be dereferenced.
    ASSERT_EQ(0, convert("SwitchName", nullptr, none));
    EXPECT_EQ(0u, static_cast<String_t *>(none.word())->length);
}

TEST(AttributeValues, CommunityAndAccessSets)
{
    // The records form an array closed by one with an empty community. An empty text therefore
    // gives just that closing record at index 0.
    teq::AttributeValue empty;
    ASSERT_EQ(0, convert("CommunityInfoSet", "", empty));
    EXPECT_EQ(0u, static_cast<SNMPCommunityInfo *>(empty.word())[0].SNMPCommunity.length);

    teq::AttributeValue two;
    ASSERT_EQ(0, convert("CommunityInfoSet",
                         "SNMPCommunity='public' SNMPIPAddress='10.0.0.1'  SNMPCommunity='private' "
                         "SNMPIPAddress='0.0.0.0'",
                         two));
    SNMPCommunityInfo const *c = static_cast<SNMPCommunityInfo *>(two.word());
    EXPECT_EQ("public", str(c[0].SNMPCommunity));
    EXPECT_STREQ("10.0.0.1", c[0].SNMPIPAddress);
    EXPECT_EQ("private", str(c[1].SNMPCommunity));
    EXPECT_STREQ("0.0.0.0", c[1].SNMPIPAddress);
    EXPECT_EQ(0u, c[2].SNMPCommunity.length);

    std::string const longest = "SNMPCommunity='" + std::string(256, 'c') + "' SNMPIPAddress='255.255.255.255'";
    teq::AttributeValue full;
    ASSERT_EQ(0, convert("CommunityInfoSet", longest.c_str(), full));
    EXPECT_EQ(256u, static_cast<SNMPCommunityInfo *>(full.word())[0].SNMPCommunity.length);

    // Items must come in complete pairs, the community first, under exactly these names. The last
    // entry already fails in the splitter, which rejects an empty value.
    char const *refused[] = {
        "SNMPCommunity='a' SNMPIPAddress='1.1.1.1' SNMPCommunity='b'",  // three items
        "SNMPIPAddress='1.1.1.1' SNMPCommunity='a'",                    // out of order
        "SNMPCommunity='a' SNMPIPAddress='1111.1111.1111.1'",            // 16 characters
        "SNMPCommunity='a',SNMPIPAddress='1.1.1.1'",                     // a comma joins the name
        "SNMPCommunity=''",
    };
    for (char const *value : refused) {
        SCOPED_TRACE(value);
        teq::AttributeValue v;
        EXPECT_EQ(-3, convert("CommunityInfoSet", value, v));
    }

    teq::AttributeValue access;
    // Pairs in this set start with the address. The second flag is a word and not a number, yet
    // the set is accepted.
    ASSERT_EQ(0, convert("AccessInfoSet",
                         "SNMPIPAddress='10.0.0.1' isAccessAllowed='1' SNMPIPAddress='10.0.0.2' isAccessAllowed='yes'",
                         access));
    SNMPAccessInfo const *a = static_cast<SNMPAccessInfo *>(access.word());
    EXPECT_STREQ("10.0.0.1", a[0].SNMPIPAddress);
    EXPECT_EQ(1u, a[0].isAccessAllowed);
    EXPECT_STREQ("10.0.0.2", a[1].SNMPIPAddress);
    EXPECT_EQ(0u, a[1].isAccessAllowed);  // read as atoi reads it
    // The end is marked by an empty address, because a flag of 0 is also a legitimate setting and
    // could not serve as the mark.
    EXPECT_STREQ("", a[2].SNMPIPAddress);
    teq::AttributeValue wrongName;
    // Names are checked in this set, so an unknown one refuses the whole value, whereas DNSInfo
    // below skips it.
    EXPECT_EQ(-3, convert("AccessInfoSet", "SNMPIPAddress='10.0.0.1' allowed='1'", wrongName));
}

TEST(AttributeValues, DnsFtpAndDirectories)
{
    teq::AttributeValue servers;
    // The unknown item between the two servers is dropped without leaving a gap: the addresses end
    // up at indexes 0 and 1, and an empty text closes the list at 2.
    ASSERT_EQ(0, convert("DNSInfo", "NameServerAddr='10.1.1.1' other='x' NameServerAddr='10.1.1.2'", servers));
    DNSInfo_t const *d = static_cast<DNSInfo_t *>(servers.word());
    EXPECT_EQ(0u, d->DomainName.length);
    ASSERT_NE(nullptr, d->NameServerAddrSet);
    EXPECT_STREQ("10.1.1.1", d->NameServerAddrSet[0]);
    EXPECT_STREQ("10.1.1.2", d->NameServerAddrSet[1]);
    EXPECT_STREQ("", d->NameServerAddrSet[2]);
    teq::AttributeValue empty;
    ASSERT_EQ(0, convert("DNSInfo", "", empty));
    EXPECT_EQ(0u, static_cast<DNSInfo_t *>(empty.word())->DomainName.length);
    // Without any server the list pointer is null and not the address of an empty list, so a
    // reader has to test it before looking at the first entry.
    EXPECT_EQ(nullptr, static_cast<DNSInfo_t *>(empty.word())->NameServerAddrSet);
    teq::AttributeValue domain;
    ASSERT_EQ(0, convert("DNSInfo", "DomainName='example.com',x='1'", domain));  // the odd item is ignored
    EXPECT_EQ("example.com", str(static_cast<DNSInfo_t *>(domain.word())->DomainName));
    teq::AttributeValue twoDomains;
    // A repeated NameServerAddr adds to the list, but there is room for only one domain name, so a
    // second is refused.
    EXPECT_EQ(-3, convert("DNSInfo", "DomainName='a' DomainName='b'", twoDomains));

    teq::AttributeValue ftp;
    // Password and remote directory may be left out, and CoreFileDirectory can then follow the
    // login directly. The items left out keep length 0.
    ASSERT_EQ(0, convert("FTPCoreFiles", "FTPServerAddress='10.2.2.2' LoginName='anonymous' CoreFileDirectory='/core'",
                         ftp));
    SwitchCoreFilesFTP const *f = static_cast<SwitchCoreFilesFTP *>(ftp.word());
    EXPECT_STREQ("10.2.2.2", f->FTPServerAddress);
    EXPECT_EQ("anonymous", str(f->LoginName));
    EXPECT_EQ("/core", str(f->CoreFileDirectory));
    EXPECT_EQ(0u, f->LoginPassword.length);
    EXPECT_EQ(0u, f->RemoteDir.length);
    // In turn: nothing after the login, the login ahead of the server, a sixth item, and the
    // password after the directory. Optional items may be skipped but not moved.
    char const *refusedFtp[] = {
        "FTPServerAddress='1.1.1.1' LoginName='u'",
        "LoginName='u' FTPServerAddress='1.1.1.1' RemoteDir='d'",
        "FTPServerAddress='1.1.1.1' LoginName='u' LoginPassword='p' RemoteDir='d' CoreFileDirectory='c' "
        "RemoteDir='e'",
        "FTPServerAddress='1.1.1.1' LoginName='u' RemoteDir='d' LoginPassword='p'",
    };
    for (char const *value : refusedFtp) {
        SCOPED_TRACE(value);
        teq::AttributeValue v;
        EXPECT_EQ(-3, convert("FTPCoreFiles", value, v));
    }

    // Directory names may have 256 characters, and the list ends with an entry of length 0, here
    // at index 2 after two names.
    std::string const longest = "Directory='" + std::string(256, 'd') + "' Directory='core.2'";
    teq::AttributeValue dirs;
    ASSERT_EQ(0, convert("DirectorySet", longest.c_str(), dirs));
    String_t const *list = static_cast<String_t *>(dirs.word());
    EXPECT_EQ(256u, list[0].length);
    EXPECT_EQ("core.2", str(list[1]));
    EXPECT_EQ(0u, list[2].length);
    teq::AttributeValue absent;
    ASSERT_EQ(0, convert("DirectorySet", nullptr, absent));
    // An absent set is passed on as a null pointer, as for a plain text, and not as a list holding
    // only its end.
    EXPECT_EQ(nullptr, absent.word());
    teq::AttributeValue wrong;
    EXPECT_EQ(-3, convert("DirectorySet", "Dir='x'", wrong));
}

// Puts the references ahead of the attribute. The default is a single reference without a session,
// which is enough because the library is not started.
std::string attributeRequest(std::string const &attribute,
                             std::string const &refs = "<ObjectReference>00011000000000000001</ObjectReference>")
{
    return refs + attribute;
}

// The library is not started: a request the handler passes on meets -98.
TEST(XmlAddAttributes, WhichRequestsReachTheExport)
{
    std::string const reached = xmlAnswer("AddAttributes", xmlFault("ERR_API_NOT_INITIALIZED", -98));
    std::string const refused = xmlAnswer("AddAttributes", xmlFault("ERR_INVALID_PARAMETER", -3));
    std::string const name255(255, 's');
    // The conversions tested above decide the outcome here: a value they turn down answers -3, and
    // one they accept goes on to -98. The entries point at the two expected answers, which
    // therefore have to be declared before the table.
    struct Case {
        std::string attribute;
        std::string const *answer;
    } const cases[] = {
        {"<TeqAttribute name='PortState' value='0x10'/>", &reached},
        {"<TeqAttribute name='PortState' value='16'/>", &reached},
        {"<TeqAttribute name='PortState' value=''/>", &reached},
        {"<TeqAttribute name='PortState' value='0x1f'/>", &refused},
        {"<TeqAttribute name='PortState' value='abc'/>", &refused},
        {"<TeqAttribute name='PortState' value='-1'/>", &refused},
        {"<TeqAttribute name='PortState' value='70000'/>", &refused},
        {"<TeqAttribute name='SwitchTime' value='99999999999'/>", &refused},
        {"<TeqAttribute name='SwitchName' value='" + name255 + "'/>", &reached},
        {"<TeqAttribute name='SwitchName' value='" + name255 + "s'/>", &refused},
        {"<TeqAttribute name='ActiveZoneSet' value='true'/>", &refused},
        {"<TeqAttribute value='1'/>", &refused},
        {"<TeqAttribute name='' value='1'/>", &refused},
        {"<TeqAttribute name='NoSuchAttribute' value='1'/>", &refused},
        {"", &refused},
        // Only the first TeqAttribute counts.
        {"<TeqAttribute name='PortState' value='abc'/><TeqAttribute name='PortState' value='1'/>", &refused},
        {"<TeqAttribute name='PortState' value='1'/><TeqAttribute name='PortState' value='abc'/>", &reached},
        {"<TeqAttribute name='CommunityInfoSet' value=\"SNMPCommunity='a'\"/>", &refused},
    };
    for (Case const &c : cases) {
        // The trace is cut to 80 characters because two of the requests carry names of 255 and 256
        // characters.
        SCOPED_TRACE(c.attribute.substr(0, 80));
        EXPECT_EQ(*c.answer, checkedAnswer("AddAttributes", attributeRequest(c.attribute)));
    }
    // No reference at all: the export gets the empty list and answers.
    EXPECT_EQ(reached, checkedAnswer("AddAttributes", "<TeqAttribute name='PortState' value='1'/>"));
}

// No session has been opened, so the id is made up. That does not matter here, since requests that
// get as far as the export meet -98.
std::string const kRef = "<ObjectReference SessionID='0x5'>00091000000000000001</ObjectReference>";

TEST(XmlSetMembers, WhichRequestsReachTheExport)
{
    std::string const refused3 = xmlFault("ERR_INVALID_PARAMETER", -3);
    std::string const reached = xmlFault("ERR_API_NOT_INITIALIZED", -98);
    // The set is named by the first TeqAttribute alone: later ones may lack a name or carry
    // another and the request still goes through. The 300-character value shows that the handler
    // leaves the length of a member to the export. The reference, by contrast, must be present and
    // not empty.
    struct Case {
        std::string body;
        std::string const *fault;
    } const cases[] = {
        {kRef + "<TeqAttribute name='ZoneMemberSet' value='a'/><TeqAttribute value='b'/><TeqAttribute name='x' value='c'/>",
         &reached},
        {kRef + "<TeqAttribute name='ManagementAddrSet' value='" + std::string(300, '1') + "'/>", &reached},
        {kRef, &refused3},
        {"<ObjectReference></ObjectReference><TeqAttribute name='ZoneMemberSet' value='a'/>", &refused3},
        {"<TeqAttribute name='ZoneMemberSet' value='a'/>", &refused3},
        {kRef + "<TeqAttribute name='' value='a'/>", &refused3},
        {kRef + "<TeqAttribute value='a'/>", &refused3},
        {kRef + "<TeqAttribute name='NoSuchSet' value='a'/>", &refused3},
    };
    // Both commands follow the same rules, and the answer element bears the name of the command,
    // so the table keeps just the fault and the full answer is put together here.
    for (char const *command : {"AddSetMember", "RemoveSetMember"}) {
        for (Case const &c : cases) {
            SCOPED_TRACE(std::string(command) + " " + c.body.substr(0, 90));
            EXPECT_EQ(xmlAnswer(command, *c.fault), checkedAnswer(command, c.body));
        }
    }
}

TEST(XmlDeleteObjects, EmptyReferencesAreLeftOutAndTheExportAnswers)
{
    std::string const reached = xmlAnswer("DeleteObjects", xmlFault("ERR_API_NOT_INITIALIZED", -98));
    EXPECT_EQ(reached, checkedAnswer("DeleteObjects", kRef + "<ObjectReference/>" + kRef));
    // References that are all empty or blank still count as given, and the export is called with
    // nothing left in the list. Only a request without any reference element, as in the next
    // check, is refused by the handler.
    EXPECT_EQ(reached, checkedAnswer("DeleteObjects", "<ObjectReference/><ObjectReference> </ObjectReference>"));
    EXPECT_EQ(xmlAnswer("DeleteObjects", xmlFault("ERR_INVALID_PARAMETER", -3)), checkedAnswer("DeleteObjects"));
}

TEST(XmlZoningObjectNameExists, AFailureIsNeverAPlainNo)
{
    std::string const no = "<ObjectExists>No</ObjectExists>";
    // The answer still says No after a failure, with the Fault element in front of it. A client
    // has to look for the fault first, or it would take the No for a real result.
    EXPECT_EQ(xmlAnswer("ZoningObjectNameExists", xmlFault("ERR_API_NOT_INITIALIZED", -98) + no),
              checkedAnswer("ZoningObjectNameExists", kRef + "<ObjectSpecs ObjName='z1'/>"));
    // The name can be lacking in three ways: no ObjectSpecs element, no ObjName attribute, or an
    // empty one.
    for (std::string const &body : {kRef, kRef + "<ObjectSpecs/>", kRef + "<ObjectSpecs ObjName=''/>"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(xmlAnswer("ZoningObjectNameExists", xmlFault("ERR_INVALID_PARAMETER", -3) + no),
                  checkedAnswer("ZoningObjectNameExists", body));
    }
}

// The object text is pasted in as raw attributes, so callers write their own quotes, and the sets
// follow the Object element inside the definition.
std::string definition(std::string const &object, std::string const &sets = "")
{
    return kRef + "<ObjectDefinition><Object " + object + "/>" + sets + "</ObjectDefinition>";
}

// Wraps the text in a single Set without a name. An empty argument gives a Set with no members,
// which is not the same as having no Sets element.
std::string members(std::string const &set)
{
    return "<Sets><Set>" + set + "</Set></Sets>";
}

// Before the library starts every request that reaches the export gets the
// export's refusal; the handler's own refusals are -3.
TEST(XmlCreateFabricObject, WhichDefinitionsReachTheExport)
{
    std::string const one = members("<SetMember>0001100000051e000001</SetMember>");
    // The expected answer is taken from a live request that is known to be complete, so the table
    // does not depend on the wording of the export's refusal.
    std::string const reached = checkedAnswer(
        "CreateFabricObject",
        definition("ObjType='0x81' NumberOfInitiators='1' NumberOfTargets='0'",
                   "<Sets><Set name='InitiatorNodePort'><SetMember>001a1000000000000001</SetMember></Set></Sets>"));
    // Guards the reference answer: it has to be a fault other than -3. Otherwise reached and
    // refused could be the same text and the table would prove nothing.
    ASSERT_EQ(std::string::npos, reached.find("-3<")) << reached;
    ASSERT_NE(std::string::npos, reached.find("<Fault>")) << reached;
    std::string const refused = xmlAnswer("CreateFabricObject", xmlFault("ERR_INVALID_PARAMETER", -3));
    // Eight pairs of digits and seven colons make 23 characters. The table also tries the name
    // without its first character, 22 long, which is refused.
    std::string const wwn23 = "10:00:00:05:1e:00:00:01";
    // Types may be written in decimal or hexadecimal, so 129 and 0x81 are the same. For that type
    // the counts must agree with the members: two initiators against one member is refused, while
    // zero of both needs only the Sets element. An empty ObjType falls back to ObjectType, and
    // ObjectName can stand in for ZoneName.
    struct Case {
        std::string body;
        // Whether a Sets element is needed depends on the type. Type 15 is refused without one,
        // even with a name, but takes a set that has no members. Type 49 needs only its
        // PolicyName. For type 10 blank members do not count, so a set holding nothing else is
        // refused.
        bool reaches;
    } const cases[] = {
        {definition("ObjType='129' NumberOfInitiators='0' NumberOfTargets='0'", "<Sets> </Sets>"), true},
        {definition("ObjType='0x81' NumberOfInitiators='2'",
                    "<Sets><Set name='InitiatorNodePort'><SetMember>a</SetMember></Set></Sets>"), false},
        {definition("ObjType='0x81' NumberOfTargets='1'", "<Sets> </Sets>"), false},  // no target set at all
        {definition("ObjType='' ObjectType='10' ZoneName='z1'", one), true},
        {definition("ObjType='10' ObjectName='z1'", one), true},
        {definition("ObjType='10' ZoneName='z1'"), false},  // no Sets
        {definition("ObjType='10' ZoneName='z1'", "<Sets><x/></Sets>"), false},  // no Set
        {definition("ObjType='10' ZoneName='z1'", members("<SetMember/><SetMember> </SetMember>")), false},
        {definition("ObjType='10'", one), false},
        {definition("ObjType='11' ZoneSetName='s' ActivateZoneSet='1'", one), true},
        {definition("ObjType='11' ZoneSetName='s' ActivateZoneSet='2'", one), false},
        {definition("ObjType='11' ZoneSetName='s' ActivateZoneSet='yes'", one), false},
        {definition("ObjType='20' ZoneAliasName='a'", one), true},
        {definition("ObjType='22' ZoneMemberTarget='0001100000051e000001' ZMType='1' ZoneMemberModifier='5'"), true},
        {definition("ObjType='22' ZMType='0'"), false},
        {definition("ObjType='0xF000' DomainId='1' PortId='2'"), true},
        {definition("ObjType='0xF000' DomainId='1'"), false},
        {definition("ObjType='0xFFF7' wwn='" + wwn23 + "'"), true},
        {definition("ObjType='0xFFF9' wwn='" + wwn23 + "'"), true},
        {definition("ObjType='0xFFF7' wwn='" + wwn23.substr(1) + "'"), false},
        {definition("ObjType='15' PlatformName='host'", "<Sets><Set name='PlatformNodeSet'/></Sets>"), true},
        {definition("ObjType='15' PlatformName=''", "<Sets><Set name='PlatformNodeSet'/></Sets>"), false},
        {definition("ObjType='15' PlatformName='host'"), false},
        {definition("ObjType='49' PolicyName='TELNET_POLICY'"), true},
        {definition("ObjType='49' PolicyName='TELNET_POLICY'", members("")), true},
        {definition("ObjType='49'", members("")), false},
        {definition("ObjType='35'", one), false},
        {definition("ObjType='999'", one), false},
        {definition(""), false},
        {kRef + "<Object ObjType='22' ZoneMemberTarget='0001100000051e000001'/>", false},  // no ObjectDefinition
        {"<ObjectDefinition><Object ObjType='22' ZoneMemberTarget='x'/></ObjectDefinition>", false},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.body.substr(0, 120));
        // Complete answers are compared, so a request that passes the handler has to fail in
        // exactly the same way as the reference request.
        EXPECT_EQ(c.reaches ? reached : refused, checkedAnswer("CreateFabricObject", c.body));
    }
}

}  // namespace
