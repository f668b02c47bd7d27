// Every object a session builds, one at a time over XML: a session opened
// through a switch of the newest level whose fabric holds a second switch
// and a link, attached N-ports with an adapter and FICON records, a chassis
// with its parts, logs, status texts, SNMP settings, a platform and threshold
// settings; then GetObjects of one object of each type the listing refers
// to, plain and with encoded names, each answer checked against the
// answers' schema; the texts that come back whole; the chassis parts nested
// in the full listing; and the answer of an element that cannot be formed.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include <orvane/orvapi.h>

#include "support/xml_check.h"
#include "teqlite/XMLBuilder.h"
#include "tests/teqlite/answer_elements.h"
#include "tests/zelt/session/session_support.h"
#include "zelt/objects/ObjectModelUtil.h"

using orvtest::checkedAnswer;
using teqtest::Element;
using teqtest::objectsOf;

namespace {

// One log line of 20 characters: markup characters, CR LF, a tab and the
// Latin-1 byte 0xE9; 5000 of them make a log of 100,000 characters.
std::string const kLogLine = "A&<\"\r\n\tlog line \xe9 ok";
std::string const kFspf = "port  if  state ]]> cost 500\n";
// A chassis name at its field's size (255 characters and the NUL).
std::string const kChassisName = "C&" + std::string(253, 'c');

std::string scenarioText()
{
    return "fabric 10:00:00:05:1e:40:00:00\n"
           "user admin password 4\n"
           "switch .1 10:00:00:05:1e:40:00:01 api-version=0x03000041 chassis=c1\n"
           "firmware v4.1.2\n"
           "domain 1\n"
           "name \"rest one\"\n"
           "port 0 20:00:00:05:1e:40:01:00 type=F type-code=2\n"
           "port 1 20:01:00:05:1e:40:01:00 type=E\n"
           "slot 0 first=0 last=1\n"
           "isl 1,2,1,0,500,1 2,1,0,1,500,1\n"
           "device 0 21:00:00:e0:8b:40:00:01 20:00:00:e0:8b:40:00:01 type=1 fcid=0x010001 inquiry=08\n"
           "hba 10:00:00:00:c9:40:00:01 20:00:00:e0:8b:40:00:01\n"
           "hba-port 10:00:00:00:c9:40:00:01 21:00:00:e0:8b:40:00:01\n"
           "hba-attr 10:00:00:00:c9:40:00:01 2 \"" + std::string(64, 'M') + "\"\n"
           "rnid 0 21:00:00:e0:8b:40:00:01 50:00:00:00:00:00:00:01 type=002105 model=F20 mfr=IBM plant=13"
           " seq=000000012345 tag=00a0\n"
           "lirr 0 10:00:00:05:1e:40:00:01 21:00:00:e0:8b:40:00:01\n"
           "rlir 10:00:00:05:1e:40:00:01 21:00:00:e0:8b:40:00:01\n"
           "switch-rnid 0 10:00:00:05:1e:40:00:01 params=0a0b0c type=002109 model=F64 mfr=VST plant=02"
           " seq=000000054321 tag=0010\n"
           "platform \"host&1\" type=5 addr=10.0.0.1;10.0.0.2 node=20:00:00:e0:8b:40:00:01\n"
           "kt-config 7 unit=Error(s) high=70000 low=5\n"
           "kt-threshold 7 2 name=th-two label=portlabel status=1 current=42\n"
           "set log-text \"A&<\\\"\\x0d\\x0a\\x09log line \\xe9 ok\"\n"
           "set log-repeat 5000\n"
           "set tct-text-interfaceshow \"port  if  state ]]> cost 500\\x0a\"\n"
           "set snmp-access 10.0.0.1:1,10.0.0.2:0,10.0.0.3:1\n"
           "set chassis-text \"ip=10.0.0.1\\x0aip=255.255.255.255\\x0a" + kChassisName + "\"\n"
           "switch .2 10:00:00:05:1e:40:00:02 api-version=0x03000041 chassis=c1\n"
           "firmware v4.1.2\n"
           "domain 2\n"
           "port 0 20:00:00:05:1e:40:02:00 type=E\n"
           "port 1 20:01:00:05:1e:40:02:00 type=E\n";
}

// Every element of a listing and every reference below it, by identifier.
void collect(Element const &e, std::map<std::string, Element> &elements, std::map<std::string, uint32_t> &references)
{
    for (Element const &c : e.children) {
        if (c.isReference()) {
            if (!c.attribute("OID").empty())
                references.emplace(c.attribute("OID"), std::stoul(c.attribute("SessionID"), nullptr, 16));
        } else {
            if (!c.attribute("OID").empty())
                elements.emplace(c.attribute("OID"), c);
            collect(c, elements, references);
        }
    }
}

std::string objectReference(std::string const &oid, uint32_t session)
{
    return "<ObjectReference SessionID='" + std::to_string(static_cast<int32_t>(session)) + "'>" + oid +
           "</ObjectReference>";
}

// The single element a GetObjects answer holds.
Element onlyObject(std::string const &answer)
{
    Element const objects = objectsOf(answer);
    EXPECT_EQ(1u, objects.children.size()) << answer;
    return objects.children.empty() ? Element() : objects.children[0];
}

char const *g_failAt = nullptr;
bool failAt(char const *element)
{
    return g_failAt != nullptr && std::string(element) == g_failAt;
}

class XmlObjectElements : public sesstest::SessionSim {
protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }

    char const *scenario() const override
    {
        static std::string const text = scenarioText();
        return text.c_str();
    }
    void SetUp() override
    {
        objmodel::setBusyPauseMs(20);
        SessionSim::SetUp();
        std::string const opened = checkedAnswer("OrvAPI_EstablishFabricSessionEx",
                                                 "<Switch IPaddress='" + addr(0) +
                                                     "' LoginName='admin' Password='password'/>");
        ASSERT_NE(std::string::npos, opened.find("<Session ")) << opened;
        std::string const flatText = checkedAnswer("GetAllObjects", "<TEQFormat>Dictionary</TEQFormat>");
        Element const flat = objectsOf(flatText);
        collect(flat, elements, references);
        for (auto const &e : elements) {
            session = std::stoul(e.second.attribute("SessionID"), nullptr, 16);
            if (e.second.name == "Switch" && e.second.attribute("DomainId") == "0x1")
                proxy = e.first;
        }
        ASSERT_FALSE(proxy.empty());
    }
    void TearDown() override
    {
        teqSetXmlBuilderAllocFailureHook(nullptr);
        SessionSim::TearDown();
        objmodel::setBusyPauseMs(1000);
    }

    // GetObjects of one object, its answer checked against the schema.
    std::string getObject(std::string const &oid, bool encoded = false)
    {
        return checkedAnswer("GetObjects", objectReference(oid, session) +
                                               (encoded ? "<AttributeEncoding>teqattr</AttributeEncoding>" : ""));
    }
    // The identifier of a referenced object of the type (four hex digits).
    std::string referenced(char const *type) const
    {
        for (auto const &r : references)
            if (r.first.compare(0, 4, type) == 0)
                return r.first;
        return std::string();
    }
    // The identifier a child reference of the listed element names.
    std::string childReference(std::string const &oid, std::string const &name) const
    {
        auto const it = elements.find(oid);
        if (it != elements.end())
            for (Element const &c : it->second.children)
                if (c.name == name && c.isReference())
                    return c.attribute("OID");
        ADD_FAILURE() << "no reference " << name << " in " << oid;
        return std::string();
    }
    std::string listed(std::string const &name) const
    {
        for (auto const &e : elements)
            if (e.second.name == name)
                return e.first;
        ADD_FAILURE() << "no " << name << " listed";
        return std::string();
    }
    OID_t proxyOID() const
    {
        OID_t o;
        std::memset(&o, 0, sizeof o);
        std::strncpy(o.oid, proxy.c_str(), sizeof o.oid - 1);
        o.sessionId = session;
        return o;
    }

    std::map<std::string, Element> elements;
    std::map<std::string, uint32_t> references;
    uint32_t session = 0;
    std::string proxy;
};

TEST_F(XmlObjectElements, EveryObjectOfTheSessionAnswersItsElementInBothEncodings)
{
    // One object of each type: those of the listing, those they refer to,
    // and so on; the threshold objects are named through their identifier
    // encodings. The zone databases are left out: the full one builds no
    // record yet, and this fabric has no zoning for the active one to read.
    OID_t sw = proxyOID(), classArea, klass, entry;
    ASSERT_EQ(0, EncodeKTClassAreaOID(&sw, 2, 6, &classArea));
    ASSERT_EQ(0, EncodeKTClassOID(&sw, 2, &klass));
    ASSERT_EQ(0, EncodeKTThresholdEntryOID(&sw, 2, 6, 2, &entry));
    std::map<std::string, std::string> pending;  // type -> identifier
    std::set<std::string> done = {"0018", "0019"};
    auto want = [&](std::string const &oid) {
        std::string const type = oid.substr(0, 4);
        if (done.count(type) == 0)
            pending.emplace(type, oid);
    };
    for (auto const &e : elements)
        want(e.first);
    for (auto const &r : references)
        want(r.first);
    for (OID_t const *o : {&classArea, &klass, &entry})
        want(o->oid);

    std::set<std::string> names;
    while (!pending.empty()) {
        auto const next = *pending.begin();
        pending.erase(pending.begin());
        done.insert(next.first);
        SCOPED_TRACE(next.second);
        std::string const plain = getObject(next.second);
        std::string const encoded = getObject(next.second, true);
        EXPECT_EQ(std::string::npos, plain.find("<Fault>")) << plain;
        Element const e = onlyObject(plain);
        names.insert(e.name);
        EXPECT_EQ(next.second, e.attribute("OID"));
        EXPECT_EQ(std::stoul(next.first, nullptr, 16), std::stoul(e.attribute("ObjType"), nullptr, 16));
        Element const en = onlyObject(encoded);
        EXPECT_EQ(e.name, en.name);
        EXPECT_EQ(e.attribute("OID"), en.attribute("_b0002"));
        EXPECT_EQ(e.attributes.size(), en.attributes.size());
        std::map<std::string, Element> inner;
        std::map<std::string, uint32_t> referred;
        Element holder;
        holder.children.push_back(e);
        collect(holder, inner, referred);
        for (auto const &r : referred)
            want(r.first);
    }
    for (char const *name :
         {"Fabric", "Switch", "PortModule", "Port", "NPort", "Node", "Device", "HBA", "PortStats", "PortErrors",
          "PortAvailability", "PortLog", "DiagPortProfile", "ISL", "Platform", "SwitchGIF", "SNMPCfg",
          "SecurityCapabilities", "SecurityStats", "SwitchEnclosure", "CP",
          "WWNCard", "Blade", "FRULog", "KtFruCfg", "SwitchErrorLog", "SwitchSupportLog", "SwitchFSPFInterface",
          "SwitchMemoryUsage", "SwitchStatus", "SwitchVoltageLevel", "SwitchCoreFiles", "ELSNodeRNID", "ELSLIRR",
          "ELSRLIR", "ELSSwitchRNID", "KVRCapabilities", "KVRMatrix", "KVRMonitors", "KVROpResults", "KTClassArea",
          "KTClass", "KTThresholdEntry", "Session", "ZoningCapabilities"})
        EXPECT_EQ(1u, names.count(name)) << name;
}

// The zoning references the library composes from their identifiers answer
// their elements over XML, plain and encoded (the zone records themselves
// come with the zoning objects).
TEST_F(XmlObjectElements, ZoningReferencesAnswerTheirElements)
{
    Element const port = onlyObject(getObject("f0000112000000000000"));
    EXPECT_EQ("DomainPortRefObject", port.name);
    EXPECT_EQ("0xf000", port.attribute("ObjType"));
    EXPECT_EQ("0x1", port.attribute("DomainId"));
    EXPECT_EQ("0x12", port.attribute("PortId"));
    EXPECT_TRUE(port.children.empty());
    Element const encodedPort = onlyObject(getObject("f0000112000000000000", true));
    EXPECT_EQ("0x12", encodedPort.attribute("_60103"));
    for (char const *type : {"fff7", "fff8", "fff9"}) {
        SCOPED_TRACE(type);
        Element const wwn = onlyObject(getObject(std::string(type) + "100000051e0a0b0c"));
        EXPECT_EQ("WWNObject", wwn.name);
        EXPECT_EQ("10:00:00:05:1e:0a:0b:0c", wwn.attribute("WWN"));
        EXPECT_EQ("10:00:00:05:1e:0a:0b:0c", onlyObject(getObject(std::string(type) + "100000051e0a0b0c", true))
                                                 .attribute("_90005"));
    }
}

// The switch's texts come back, once the answer is parsed, exactly as the
// switch sent them (0xE9 as the character it stands for, U+00E9).
TEST_F(XmlObjectElements, TextsComeBackWhole)
{
    std::string log;
    for (int i = 0; i < 5000; ++i)
        log += kLogLine;
    ASSERT_EQ(100000u, log.size());
    std::string expected = log;
    for (std::size_t at = expected.find('\xe9'); at != std::string::npos; at = expected.find('\xe9', at + 2))
        expected.replace(at, 1, "\xc3\xa9");
    for (char const *name : {"SwitchErrorLog", "SwitchSupportLog"}) {
        SCOPED_TRACE(name);
        std::string const oid = childReference(proxy, name);
        for (bool encoded : {false, true}) {
            Element const e = onlyObject(getObject(oid, encoded));
            EXPECT_EQ(name, e.name);
            EXPECT_TRUE(expected == e.attribute("LogData")) << e.attribute("LogData").size();
        }
    }

    Element const fspf = onlyObject(getObject(childReference(proxy, "SwitchFSPFInterface")));
    ASSERT_FALSE(fspf.children.empty());
    EXPECT_EQ("DataBuffer", fspf.children[0].name);
    // The section starts and ends with a line feed of its own, then a blank.
    EXPECT_EQ("\n\n" + kFspf + "\n \n", fspf.children[0].text);

    Element const snmp = onlyObject(getObject(childReference(proxy, "SNMPCfg")));
    std::vector<std::string> rows;
    for (Element const &c : snmp.children)
        if (c.name == "AccessInfo")
            rows.push_back(c.attribute("SNMPIPAddress") + "=" + c.attribute("isAccessAllowed"));
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1=0x1", "10.0.0.2=0x0", "10.0.0.3=0x1"}), rows);

    OID_t sw = proxyOID(), classArea;
    ASSERT_EQ(0, EncodeKTClassAreaOID(&sw, 2, 6, &classArea));
    EXPECT_EQ("0x11170", onlyObject(getObject(classArea.oid)).attribute("DefaultHighBoundary"));
    EXPECT_EQ("0x11170", onlyObject(getObject(classArea.oid, true)).attribute("_60d5e"));

    // Adapter, identification and chassis texts at their fields' sizes.
    EXPECT_EQ(std::string(64, 'M'), onlyObject(getObject(listed("HBA"))).attribute("Manufacturer"));
    Element const rnid = onlyObject(getObject(referenced("0051")));
    EXPECT_EQ("002105", rnid.attribute("Type"));
    EXPECT_EQ("000000012345", rnid.attribute("Sequence"));
    EXPECT_EQ("00a0", rnid.attribute("Tag"));
    Element const enclosure = onlyObject(getObject(listed("SwitchEnclosure")));
    EXPECT_EQ(kChassisName, enclosure.attribute("ChassisName"));
    std::vector<std::string> addresses;
    for (Element const &c : enclosure.children)
        if (c.name == "SwitchIPAddress")
            addresses.push_back(c.attribute("IPAddress"));
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1", "255.255.255.255"}), addresses);
}

// True when a chain of elements of these names, each inside the one before,
// starts at the element.
bool hasChain(Element const &e, std::vector<std::string> const &names, std::size_t at = 0)
{
    if (e.name != names[at])
        return false;
    if (at + 1 == names.size())
        return true;
    for (Element const &c : e.children)
        if (hasChain(c, names, at + 1))
            return true;
    return false;
}

TEST_F(XmlObjectElements, TheNestedListingHoldsTheChassisPartsInTheirEnclosure)
{
    Element const nested = objectsOf(checkedAnswer("GetAllObjects"));
    ASSERT_FALSE(nested.children.empty());
    for (char const *part : {"CP", "WWNCard", "Blade"})
        EXPECT_TRUE(hasChain(nested.children[0], {"Fabric", "Switch", "SwitchEnclosure", part})) << part;
    checkedAnswer("GetAllObjects", "<AttributeEncoding>teqattr</AttributeEncoding>");
}

TEST_F(XmlObjectElements, AnElementWithoutMemoryAnswersTheFaultOfMinusTwo)
{
    std::string const oid = childReference(proxy, "SwitchErrorLog");
    g_failAt = "SwitchErrorLog";
    teqSetXmlBuilderAllocFailureHook(&failAt);
    for (bool encoded : {false, true}) {
        std::string const answer = getObject(oid, encoded);
        std::size_t const preamble = answer.find("</AttributeEncoding>\n");
        ASSERT_NE(std::string::npos, preamble) << answer;
        EXPECT_EQ(orvtest::xmlFault("ERR_NO_MEMORY", -2) + "</TEQResponse>\n",
                  answer.substr(preamble + std::strlen("</AttributeEncoding>\n")));
        EXPECT_EQ(0u, answer.find(orvtest::xmlAnswer("GetObjects").substr(0, 80)));
    }
    // The other elements are not touched.
    EXPECT_EQ(std::string::npos, getObject(childReference(proxy, "SwitchSupportLog")).find("<Fault>"));
    teqSetXmlBuilderAllocFailureHook(nullptr);
    EXPECT_EQ(std::string::npos, getObject(oid).find("<Fault>"));
}

}  // namespace
