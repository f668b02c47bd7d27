// The elements of the records beyond the fabric's tree, byte for byte on
// records built here: performance monitors, policies and zone members,
// chassis parts, FICON and adapter records, port readings and links,
// platforms and pictures, SNMP settings, security, enclosures, switch logs
// and status texts, threshold monitoring; their encoded names, their places
// in a nested listing, and elements written whole or not at all.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "foundation/AttributeUtil.h"
#include "tests/teqlite/builder_records.h"
#include "tests/teqlite/encoded_names.h"

namespace {

using namespace buildertest;

// Moves on by one character after a hit, so overlapping hits count separately: "aa" is found twice
// in "aaa". The tests pass patterns such as "<Owner " that cannot overlap themselves. An empty
// pattern would match at each position and give the length plus one.
std::size_t countOf(std::string const &text, std::string const &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The attributes of the element's start tag (its first line).
std::size_t attributesOfStartTag(std::string const &element)
{
    // The builder ends a start tag with a line break and writes breaks inside values as
    // references, so the first line holds the whole tag. If the text has no line break, find gives
    // npos and substr takes everything.
    std::string const first = element.substr(0, element.find('\n'));
    // Counts the "=\"" pairs, one for each attribute, including the ObjType, OID and SessionID
    // that head() puts first; callers therefore subtract 3. A quote inside a value is written as a
    // reference and adds nothing, but a value ending in "=" would be counted as one attribute
    // more, so test values must not end that way.
    return countOf(first, "=\"");
}

// ---------------------------------------------------------------- performance monitors

TEST(XMLBuilderParts, PerformanceMonitors)
{
    // An OID list carries no count and ends at the first empty OID. This one starts with the end
    // mark, so it stands for a set that is present but has no entries.
    OID_t none[1] = {oid("")};
    OID_t initiators[3] = {oid("001a01"), oid("001a02"), oid("")};
    OID_t targets[2] = {oid("001a03"), oid("")};

    // The expected texts count on record() leaving unset numbers at 0 and unset texts empty. The
    // second argument is the object type, shown in hexadecimal (128 becomes 0x80), and the third
    // is the record's own OID.
    auto caps = record<ObjTypeKVRCapabilities>(128, "0080aa");
    caps.owner = oid("0009aa");
    caps.matrices = none;
    EXPECT_EQ(head("KVRCapabilities", 128, "0080aa") + ">\n" + ref("Owner", "0009aa") + "</KVRCapabilities>\n",
              render(caps));
    // The same record with one entry before the end mark. References that come from a set are
    // built with false as the third argument of ref(), while single references such as Owner use
    // its default.
    OID_t matrices[2] = {oid("0081aa"), oid("")};
    caps.matrices = matrices;
    EXPECT_EQ(head("KVRCapabilities", 128, "0080aa") + ">\n" + ref("Owner", "0009aa") +
                  ref("KVRMatrix", "0081aa", false) + "</KVRCapabilities>\n",
              render(caps));

    auto matrix = record<ObjTypeKVRMatrix>(129, "0081aa");
    matrix.owner = oid("0009aa");
    matrix.fabricOpCode = 2;
    matrix.matrixOpCode = 0xffff;
    matrix.opResults = oid("0083aa");
    matrix.monitors = oid("0082aa");
    matrix.numInitiators = 2;
    matrix.initiators = initiators;
    matrix.numTargets = 1;
    matrix.targets = targets;
    // The children are built once with plain names. For the encoded check, regex_replace turns
    // "OID=" into "_b0002=" and "SessionID=" into "_b0025="; the first pattern does not hit inside
    // "SessionID=", because there an "n" stands before "ID=". The element names remain plain in
    // both modes.
    std::string const matrixChildren = ref("Owner", "0009aa") + ref("KVROpResults", "0083aa") +
                                       ref("KVRMonitors", "0082aa") + ref("InitiatorNodePort", "001a01", false) +
                                       ref("InitiatorNodePort", "001a02", false) +
                                       ref("TargetNodePort", "001a03", false) + "</KVRMatrix>\n";
    // Without a map: the plain name, empty, with no blank after it, in both modes.
    EXPECT_EQ("<KVRMatrix _40003=\"0x81\" _b0002=\"0081aa\" _b0025=\"0x10001\" _a0ee0=\"0x2\" _40ee2=\"0xffff\" "
              "NumberOfInitiators=\"0x2\" NumberOfTargets=\"0x1\"  MatrixMap=\"\">\n" +
                  std::regex_replace(std::regex_replace(matrixChildren, std::regex("OID="), "_b0002="),
                                     std::regex("SessionID="), "_b0025="),
              render(matrix, true));
    // With a map present the attribute has its usual shape, a blank after it and none extra
    // before, and the ampersand becomes a numeric reference: 10&1 is written as 10&#x26;1.
    char map[] = "10&1";
    matrix.matrixMap = map;
    EXPECT_EQ(head("KVRMatrix", 129, "0081aa") +
                  "FabricOpCode=\"0x2\" MatrixOpCode=\"0xffff\" NumberOfInitiators=\"0x2\" NumberOfTargets=\"0x1\" "
                  "MatrixMap=\"10&#x26;1\" >\n" +
                  matrixChildren,
              render(matrix));
    // Under encoding the name is replaced by its tag once there is a map, whereas a missing map
    // keeps the plain MatrixMap. The value is escaped the same way in both modes.
    EXPECT_NE(std::string::npos, render(matrix, true).find(" _70ee5=\"10&#x26;1\" >\n"));

    auto monitors = record<ObjTypeKVRMonitors>(130, "0082aa");
    monitors.owner = oid("0081aa");
    monitors.queryStartTimeStamp = 5;
    monitors.queryCompleteTimeStamp = 6;
    KVRMonitorEntry rows[2];
    // Clears both rows, so that counters not set below come out as 0x0 and the second row stays
    // blank.
    std::memset(rows, 0, sizeof rows);
    rows[0].initiator = oid("001a01");
    rows[0].target = oid("001a03");
    rows[0].status = 1;
    // A 64-bit counter is given as two halves, the upper first. The second half is printed under
    // the plain name and the first under the name with _Top_Int: {1, 2} becomes TxWords="0x2" and
    // TxWords_Top_Int="0x1".
    rows[0].txWords = {1, 2};
    rows[0].crcErrors = {0, 0xffffffffu};
    // The list is set while numMonitors is still 0, so the first check proves that the count holds
    // back the rows even though the pointer is valid.
    monitors.monitorList = rows;
    std::string const monitorsHead = head("KVRMonitors", 130, "0082aa") +
                                     "QueryStartTimeStamp=\"0x5\" QueryCompleteTimeStamp=\"0x6\" ";
    EXPECT_EQ(monitorsHead + "NumberOfMonitors=\"0x0\" >\n" + ref("Owner", "0081aa") + "</KVRMonitors>\n",
              render(monitors));
    // A count of 1 writes one of the two rows. Rows stand before the Owner reference, and each
    // carries its two node ports as children of its own.
    monitors.numMonitors = 1;
    EXPECT_EQ(monitorsHead + "NumberOfMonitors=\"0x1\" >\n"
                             "<Monitor Status=\"0x1\" TxWords=\"0x2\" TxWords_Top_Int=\"0x1\" RxWords=\"0x0\" "
                             "RxWords_Top_Int=\"0x0\" CRCErrors=\"0xffffffff\" CRCErrors_Top_Int=\"0x0\"  >\n" +
                  ref("InitiatorNodePort", "001a01") + ref("TargetNodePort", "001a03") + "</Monitor>\n" +
                  ref("Owner", "0081aa") + "</KVRMonitors>\n",
              render(monitors));
    monitors.monitorList = nullptr;  // no rows, whatever the count
    EXPECT_EQ(0u, countOf(render(monitors), "<Monitor "));

    auto results = record<ObjTypeKVROpResults>(131, "0083aa");
    results.owner = oid("0081aa");
    // The value is cut to its low 16 bits on the way to the text: 0x12345 is shown as 0x2345.
    results.lastOpCode = 0x12345;
    // The counts are left at 0 while two initiators are listed, and both still appear. The builder
    // walks the list to its end mark; NumberOfInitiators is just a number that is printed.
    results.initiators = initiators;
    results.targets = none;
    std::string const resultsHead = head("KVROpResults", 131, "0083aa") +
                                    "LastOpCode=\"0x2345\" OpCompleteTimeStamp=\"0x0\" NumberOfInitiators=\"0x0\" "
                                    "NumberOfTargets=\"0x0\" ";
    std::string const resultsChildren = ref("Owner", "0081aa") + ref("InitiatorNodePort", "001a01", false) +
                                        ref("InitiatorNodePort", "001a02", false) + "</KVROpResults>\n";
    // A missing code matrix has the same odd shape as a missing matrix map: an extra blank before
    // the name and none after the closing quote. These blanks are part of the expected bytes, so
    // they must stay when the strings are edited.
    EXPECT_EQ(resultsHead + " RetCodeMatrix=\"\">\n" + resultsChildren, render(results));
    char codes[] = "01";
    results.retCodeMatrix = codes;
    EXPECT_EQ(resultsHead + "RetCodeMatrix=\"01\" >\n" + resultsChildren, render(results));
}

// ---------------------------------------------------------------- policies and zone members

TEST(XMLBuilderParts, PoliciesAndZoneMembers)
{
    OID_t none[1] = {oid("")};
    OID_t members[3] = {oid("0002aa"), oid("0002bb"), oid("")};
    auto policy = record<ObjTypeSecurityPolicy>(34, "0022aa");
    // The object type picks the element name, not the C++ type of the record: 34 gives
    // ActivePolicy, and 49 further down gives DefinedPolicy from the same struct.
    policy.Owner = oid("0021aa");
    char name[] = "SCC_POLICY";
    policy.PolicyName = name;
    policy.PolicyMemberSet = none;
    EXPECT_EQ(head("ActivePolicy", 34, "0022aa") + "PolicyName=\"SCC_POLICY\" >\n" + ref("Owner", "0021aa") +
                  "</ActivePolicy>\n",
              render(policy));
    policy.objType = 49;  // the same record as a defined policy
    policy.PolicyMemberSet = members;
    // A null name is written as an empty attribute with the normal blank after it, unlike the
    // missing texts of the KVR records.
    policy.PolicyName = nullptr;
    EXPECT_EQ(head("DefinedPolicy", 49, "0022aa") + "PolicyName=\"\" >\n" + ref("Owner", "0021aa") +
                  ref("PolicyMember", "0002aa", false) + ref("PolicyMember", "0002bb", false) + "</DefinedPolicy>\n",
              render(policy));
    // Comparing find() with 0 tests that the output begins with the given text, so the order of
    // the first attributes is checked as well. Type 49 appears as 0x31.
    EXPECT_EQ(0u, render(policy, true).find("<DefinedPolicy _40003=\"0x31\" _b0002=\"0022aa\" _b0025=\"0x10001\" "
                                            "_70e9a=\"\" >\n"));

    auto set = record<ObjTypeSecurityPolicySet>(33, "0021aa");
    set.Owner = oid("0009aa");
    set.PolicySetOIDSet = members;
    // The field is 16 bits wide but is printed as a signed number widened to 32 bits: 1 gives 0x1,
    // while 0xffff counts as -1 and gives 0xffffffff. Other 16-bit fields, such as CPSlotNumber,
    // are not widened this way.
    for (auto const &c : {std::make_pair(uint16_t{1}, "0x1"), std::make_pair(uint16_t{0xffff}, "0xffffffff")}) {
        set.ActivatePolicySet = c.first;
        EXPECT_EQ(head("ActivePolicySet", 33, "0021aa") + "ActivatePolicySet=\"" + c.second + "\" >\n" +
                      ref("Owner", "0009aa") + ref("Policy", "0002aa", false) + ref("Policy", "0002bb", false) +
                      "</ActivePolicySet>\n",
                  render(set));
    }
    // Type 48 (0x30) turns the same record into DefinedPolicySet; both the opening and the closing
    // tag must follow the type.
    set.objType = 48;
    EXPECT_EQ(0u, render(set).find("<DefinedPolicySet ObjType=\"0x30\" "));
    EXPECT_NE(std::string::npos, render(set).find("</DefinedPolicySet>\n"));

    // ZoneMemberModifier is left unset and must still appear as an empty attribute. The target
    // reference stands before Owner here, while in the policy records Owner comes first.
    auto member = record<ObjTypeZoneMember>(22, "0016aa");
    member.ZoneMemberTarget = oid("001aaa");
    member.ZMType = 2;
    member.Owner = oid("000aaa");
    EXPECT_EQ(head("ZoneMember", 22, "0016aa") + "ZMType=\"0x2\" ZoneMemberModifier=\"\" >\n" +
                  ref("ZoneMemberTarget", "001aaa") + ref("Owner", "000aaa") + "</ZoneMember>\n",
              render(member));
}

// ---------------------------------------------------------------- chassis parts and replaceable units

TEST(XMLBuilderParts, ChassisPartsByVersionMark)
{
    auto cp = record<ObjTypeCP>(51, "0033aa");
    cp.Index = 1;
    // Two widths side by side: the 16-bit slot number 0xffff stays 0xffff, while the state of -1
    // is shown as 0xffffffff.
    cp.CPSlotNumber = 0xffff;
    cp.CPHAState = -1;
    setString(cp.CPPartNumber, "PN");
    // The stored length of 1 wins over the text's terminator, so "SN" is written as "S".
    setString(cp.CPSerialNumber, "SN", 1);
    std::strcpy(cp.IPAddress, "10.0.0.5");
    std::memcpy(cp.Netmask, "255.255.255.2551", 16);  // no NUL within the field
    setString(cp.CPFirmwareVersion, "v4.1");
    cp.KTFRUCfg = oid("0046aa");
    // The part common to all marks, holding 18 attributes after those from head(). The serial
    // number is written before the part number, although the record is filled the other way round.
    std::string const cpFirst = head("CP", 51, "0033aa") +
                                "Index=\"0x1\" CPSlotNumber=\"0xffff\" CPFruState=\"0x0\" CPHAState=\"0xffffffff\" "
                                "CPHAStatus=\"0x0\" PowerConsumeFactor=\"0x0\" TimeAlive=\"0x0\" TimeAwake=\"0x0\" "
                                "CPSerialNumber=\"S\" CPPartNumber=\"PN\" CPMfgDate=\"\" CPUpdateDate=\"\" "
                                "VendorSerialNumber=\"\" VendorPartNumber=\"\" VendorRevision=\"\" "
                                "IPAddress=\"10.0.0.5\" Netmask=\"255.255.255.2551\" IPGateway=\"\" ";

    auto blade = record<ObjTypeBlade>(53, "0035aa");
    blade.BladeSlotNumber = 0xffff;
    blade.BladeType = 2;
    setString(blade.BladePartNumber, "BP");
    setString(blade.BladeSerialNumber, "BS");
    blade.KTFRUCfg = oid("0046bb");
    std::string const bladeFirst = head("Blade", 53, "0035aa") +
                                   "BladeType=\"0x2\" BladeSlotNumber=\"0xffff\" BladeState=\"0x0\" "
                                   "PowerConsumeFactor=\"0x0\" TimeAlive=\"0x0\" TimeAwake=\"0x0\" "
                                   "BladeSerialNumber=\"BS\" BladePartNumber=\"BP\" BladeMfgDate=\"\" "
                                   "BladeUpdateDate=\"\" VendorSerialNumber=\"\" VendorPartNumber=\"\" "
                                   "VendorRevision=\"\" ";

    // Which marks bring the later fields: 1 and 7 do, 0 and 8 do not. Mark 8 is larger than 7 yet
    // leaves them out, so the choice follows the low three bits and is not a comparison of size.
    struct Case {
        int32_t mark;
        bool later;
    } const cases[] = {{0, false}, {1, true}, {7, true}, {8, false}};
    for (Case const &c : cases) {
        SCOPED_TRACE(c.mark);
        // to_string writes decimal and the builder writes hexadecimal. They agree here because all
        // marks are below 10; a mark such as 16 would need real hexadecimal.
        std::string const mark = "VersionMark=\"0x" + std::to_string(c.mark) + "\" ";
        cp.VersionMark = c.mark;
        blade.VersionMark = c.mark;
        EXPECT_EQ(cpFirst + mark + (c.later ? "CPFirmwareVersion=\"v4.1\" " : "") + ">\n" +
                      (c.later ? ref("KTFRUCfg", "0046aa") : "") + "</CP>\n",
                  render(cp));
        // The blade gains just the KTFRUCfg reference from its mark; its start tag is the same in
        // all four cases. The CP gains the reference and the firmware version attribute too.
        EXPECT_EQ(bladeFirst + mark + ">\n" + (c.later ? ref("KTFRUCfg", "0046bb") : "") + "</Blade>\n",
                  render(blade));
        // 18 fixed attributes plus VersionMark make 19, and CPFirmwareVersion makes 20. The 3
        // taken away are the ones written by head().
        EXPECT_EQ(c.later ? 20u : 19u, attributesOfStartTag(render(cp)) - 3);
    }
    // Encoded: the firmware version has no dictionary row.
    cp.VersionMark = 7;
    std::string const encoded = render(cp, true);
    EXPECT_NE(std::string::npos, encoded.find(" _60260=\"0x1\" _40261=\"0xffff\" "));
    // The plain CPFirmwareVersion stands between encoded neighbours, and the names inside the
    // child reference are encoded too.
    EXPECT_NE(std::string::npos, encoded.find(" _60e13=\"0x7\" CPFirmwareVersion=\"v4.1\" >\n<KTFRUCfg _b0002="));

    auto fru = record<ObjTypeKtFruCfg>(70, "0046aa");
    fru.Switch = oid("0002aa");
    fru.OwnerType = 1;
    fru.OwnerIndex = 2;
    fru.AlarmState = -1;
    EXPECT_EQ(head("KtFruCfg", 70, "0046aa") +
                  "OwnerType=\"0x1\" OwnerIndex=\"0x2\" AlarmState=\"0xffffffff\" AlarmLevel=\"0x0\" "
                  "CfgStatus=\"0x0\" >\n" +
                  ref("Switch", "0002aa") + "</KtFruCfg>\n",
              render(fru));

    // LogData is unset at first. Its empty form here has an extra blank before the name and also
    // one after the value, a different spacing from a missing RetCodeMatrix or MatrixMap.
    auto log = record<ObjTypeFRULog>(115, "0073aa");
    log.Owner = oid("0026aa");
    char file[] = "fru.log";
    log.FRULogFileName = file;
    EXPECT_EQ(head("FRULog", 115, "0073aa") + " LogData=\"\" FRULogFileName=\"fru.log\" >\n" + ref("Owner", "0026aa") +
                  "</FRULog>\n",
              render(log));
    // The quote, carriage return and line feed become &#x22;, &#x0d; and &#x0a;. A raw quote would
    // end the value early, and an XML parser would turn raw line breaks in an attribute into
    // blanks. Codes below 0x10 keep two digits.
    char text[] = "a\"b\r\n";
    log.LogData = text;
    EXPECT_EQ(head("FRULog", 115, "0073aa") + "LogData=\"a&#x22;b&#x0d;&#x0a;\" FRULogFileName=\"fru.log\" >\n" +
                  ref("Owner", "0026aa") + "</FRULog>\n",
              render(log));
}

// ---------------------------------------------------------------- FICON and adapters

TEST(XMLBuilderParts, FiconAndAdapterRecords)
{
    auto rnid = record<ObjTypeELSNodeRNID>(81, "0051aa");
    rnid.Owner = oid("001aaa");
    rnid.Options = 1;
    rnid.Flag = -1;
    setString(rnid.Type, "002105");
    setString(rnid.Model, "F20");
    setString(rnid.Manufacturer, "IBM");
    setString(rnid.ManufacturerPlant, "13");
    setString(rnid.Sequence, "000000012345", 5);  // the stored length counts
    setString(rnid.Tag, "00a0");
    // Kept apart because these five names are the same with encoding on and off. In the encoded
    // check below, Model becomes _70208 while Manufacturer right after it stays plain.
    std::string const rnidAttrs = "Options=\"0x1\" Protocol=\"0x0\" Class=\"0x0\" Flag=\"0xffffffff\" Type=\"002105\" ";
    EXPECT_EQ(head("ELSNodeRNID", 81, "0051aa") + rnidAttrs +
                  "Model=\"F20\" Manufacturer=\"IBM\" ManufacturerPlant=\"13\" Sequence=\"00000\" Tag=\"00a0\" >\n" +
                  ref("Owner", "001aaa") + "</ELSNodeRNID>\n",
              render(rnid));
    EXPECT_NE(std::string::npos, render(rnid, true).find(rnidAttrs + "_70208=\"F20\" Manufacturer=\"IBM\" "));

    // Flag and NodeParameters come first here; the six texts that follow show that unset ones are
    // written as empty attributes rather than left out.
    auto sw = record<ObjTypeELSSwitchRNID>(84, "0054aa");
    sw.Owner = oid("0002aa");
    setString(sw.NodeParameters, "0a0b0c");
    EXPECT_EQ(head("ELSSwitchRNID", 84, "0054aa") +
                  "Flag=\"0x0\" NodeParameters=\"0a0b0c\" Type=\"\" Model=\"\" Manufacturer=\"\" "
                  "ManufacturerPlant=\"\" Sequence=\"\" Tag=\"\" >\n" +
                  ref("Owner", "0002aa") + "</ELSSwitchRNID>\n",
              render(sw));

    auto lirr = record<ObjTypeELSLIRR>(82, "0052aa");
    lirr.Owner = oid("001aaa");
    // Printed from its low 16 bits: 0x10001 becomes 0x1.
    lirr.Conditional = 0x10001;
    EXPECT_EQ(head("ELSLIRR", 82, "0052aa") + "Conditional=\"0x1\" >\n" + ref("Owner", "001aaa") + "</ELSLIRR>\n",
              render(lirr));

    auto rlir = record<ObjTypeELSRLIR>(83, "0053aa");
    rlir.Owner = oid("001aaa");
    rlir.Format = 2;
    // Negative values are shown as the 32-bit pattern, so -2 becomes 0xfffffffe.
    rlir.LinkFailureType = -2;
    rlir.TransactionID = 0xabc;
    setString(rlir.TimeStamp, "12:00:00 01/02/2003");
    rlir.VendorSpecificPortNumber = 7;
    EXPECT_EQ(head("ELSRLIR", 83, "0053aa") +
                  "Format=\"0x2\" LinkFailureType=\"0xfffffffe\" TransactionID=\"0xabc\" "
                  "TimeStamp=\"12:00:00 01/02/2003\" VendorSpecificPortNumber=\"0x7\" >\n" +
                  ref("Owner", "001aaa") + "</ELSRLIR>\n",
              render(rlir));

    OID_t ports[3] = {oid("001aaa"), oid("001abb"), oid("")};
    OID_t none[1] = {oid("")};
    auto hba = record<ObjTypeHBA>(7, "0007aa");
    // The eight bytes are written in memory order as two-digit hexadecimal joined by colons, with
    // leading zeros kept: 10:00:00:00:c9:30:00:01.
    unsigned char const wwn[8] = {0x10, 0, 0, 0, 0xc9, 0x30, 0, 0x01};
    std::memcpy(hba.WWN, wwn, 8);
    hba.Port = none;
    hba.Node = oid("0004aa");
    setString(hba.Manufacturer, "Emulex");
    setString(hba.Model, "LP9002");
    setString(hba.FirmwareVersion, "3.90a7");
    std::string const big(255, 'x');
    setString(hba.OSNameAndVersion, big.c_str());  // a text at its field's size
    hba.MaxCTPayload = 2048;
    std::string const hbaHead = head("HBA", 7, "0007aa") +
                                "WWN=\"10:00:00:00:c9:30:00:01\" Manufacturer=\"Emulex\" SerialNumber=\"\" "
                                "Model=\"LP9002\" ModelDescription=\"\" HardwareVersion=\"\" DriverVersion=\"\" "
                                "ROMVersion=\"\" FirmwareVersion=\"3.90a7\" OSNameAndVersion=\"" +
                                big + "\" MaxCTPayload=\"0x800\" VendorSpecificData=\"\" >\n";
    EXPECT_EQ(hbaHead + ref("Node", "0004aa") + "</HBA>\n", render(hba));
    // Node is written before the ports, and the port list ends at its empty OID. With the list
    // holding nothing but the end mark, the element closes right after Node.
    hba.Port = ports;
    EXPECT_EQ(hbaHead + ref("Node", "0004aa") + ref("Port", "001aaa", false) + ref("Port", "001abb", false) +
                  "</HBA>\n",
              render(hba));
    EXPECT_NE(std::string::npos, render(hba, true).find(" _90005=\"10:00:00:00:c9:30:00:01\" Manufacturer="));
    // Model has the same tag here as in ELSNodeRNID, while Manufacturer stays plain in both. Tags
    // belong to the attribute name.
    EXPECT_NE(std::string::npos, render(hba, true).find(" _70208=\"LP9002\" "));
    EXPECT_NE(std::string::npos, render(hba, true).find(" _70209=\"3.90a7\" "));
}

// ---------------------------------------------------------------- ports and links

TEST(XMLBuilderParts, PortReadingsLinksLogsAndDiagnostics)
{
    auto stats = record<ObjTypePortStats>(18, "0012aa");
    // PortStatsReset is signed and prints as 0xffffffff; RateSamplePeriod is a 16-bit value that
    // stays 0xffff.
    stats.PortStatsReset = -1;
    stats.RateSamplePeriod = 0xffff;
    stats.CntRxByte = {1, 2};
    std::string const s = render(stats);
    // Two single values and 24 counters written as two attributes each make 50, with the three
    // from head() taken off. A counter added to the element without both of its halves would break
    // this sum.
    EXPECT_EQ(2u + 24 * 2, attributesOfStartTag(s) - 3);
    EXPECT_EQ(0u, s.find(head("PortStats", 18, "0012aa") +
                         "PortStatsReset=\"0xffffffff\" RateSamplePeriod=\"0xffff\" RateTxFrame=\"0x0\" "
                         "RateTxFrame_Top_Int=\"0x0\" "));
    EXPECT_NE(std::string::npos, s.find(" CntRxByte=\"0x2\" CntRxByte_Top_Int=\"0x1\" "));
    // The element closes directly after the start tag, so it has no Owner or other child.
    EXPECT_NE(std::string::npos, s.find(" CntTxMcastFrames=\"0x0\" CntTxMcastFrames_Top_Int=\"0x0\" >\n</PortStats>\n"));
    std::string const se = render(stats, true);
    // The encoding can split a pair: CntRxByte has a tag, its _Top_Int partner does not. CntTxByte
    // on the next line has none for either half.
    EXPECT_NE(std::string::npos, se.find(" _60e4c=\"0x2\" CntRxByte_Top_Int=\"0x1\" "));
    EXPECT_NE(std::string::npos, se.find(" CntTxByte=\"0x0\" CntTxByte_Top_Int=\"0x0\" "));
    EXPECT_NE(std::string::npos, se.find(" _a0e41=\"0xffffffff\" RateSamplePeriod="));

    auto errors = record<ObjTypePortErrors>(19, "0013aa");
    errors.CntTxLinkResets = {1, 2};
    std::string const e = render(errors);
    // One reset value and 20 counters of two attributes each, 41 in all.
    EXPECT_EQ(1u + 20 * 2, attributesOfStartTag(e) - 3);
    EXPECT_EQ(0u, e.find(head("PortErrors", 19, "0013aa") +
                         "PortErrorsReset=\"0x0\" CntTxLinkResets=\"0x2\" CntTxLinkResets_Top_Int=\"0x1\" "
                         "CntRxLinkResets=\"0x0\" "));
    EXPECT_NE(std::string::npos, e.find(" CntRxLCs=\"0x0\" CntRxLCs_Top_Int=\"0x0\" >\n</PortErrors>\n"));

    auto isl = record<ObjTypeISL>(64, "0040aa");
    isl.Owner = oid("0009aa");
    isl.SwitchPort1 = oid("0001aa");
    isl.SwitchPort2 = oid("0001bb");
    // 500 is written as 0x1f4. The children keep a fixed order, Owner first and then the two
    // switch ports.
    isl.ISLLinkCost = 500;
    EXPECT_EQ(head("ISL", 64, "0040aa") + "ISLLinkType=\"0x0\" ISLLinkCost=\"0x1f4\" ISLLinkCount=\"0x0\" >\n" +
                  ref("Owner", "0009aa") + ref("SwitchPort1", "0001aa") + ref("SwitchPort2", "0001bb") + "</ISL>\n",
              render(isl));

    auto availability = record<ObjTypePortAvailability>(54, "0036aa");
    availability.Owner = oid("0001aa");
    // A value with its top bit set must come out with its eight digits unchanged.
    availability.TotalUpTime = 0x80000000u;
    EXPECT_EQ(head("PortAvailability", 54, "0036aa") +
                  "NumberOfFailures=\"0x0\" TotalDownTime=\"0x0\" TotalUpTime=\"0x80000000\" "
                  "TotalOfflineTime=\"0x0\" >\n" +
                  ref("Owner", "0001aa") + "</PortAvailability>\n",
              render(availability));

    auto log = record<ObjTypePortLog>(114, "0072aa");
    log.Owner = oid("0001aa");
    // LogData is left unset, so two blanks stand before it: one that ends LastTimeStamp and one
    // that belongs to the empty form. With encoding on, LogData and LastTimeStamp keep their plain
    // names.
    log.PortLogLogTimeSince = 3;
    EXPECT_EQ(head("PortLog", 114, "0072aa") +
                  "PortLogLogTimeSince=\"0x3\" LastTimeStamp=\"\"  LogData=\"\" PortLogFileName=\"\" >\n" +
                  ref("Owner", "0001aa") + "</PortLog>\n",
              render(log));
    EXPECT_NE(std::string::npos, render(log, true).find(" _60ed4=\"0x3\" LastTimeStamp=\"\"  LogData=\"\" _70ed5=\"\" >"));

    auto diag = record<ObjTypeDiagPortProfile>(97, "0061aa");
    diag.Owner = oid("0001aa");
    // Both iteration numbers are signed: -1 gives 0xffffffff and -2 gives 0xfffffffe. The two are
    // set differently so that a swap of the setting and the configured value would show.
    diag.IterationSetting = -1;
    diag.ConfigIteration = -2;
    diag.State = 2;
    diag.Status = 1;
    setString(diag.ErrorCodeString, "0xFF110C");
    EXPECT_EQ(head("DiagPortProfile", 97, "0061aa") +
                  "DiagEnable=\"0x0\" IntervalSetting=\"0x0\" IterationSetting=\"0xffffffff\" "
                  "TimeoutSetting=\"0x0\" PatternSetting=\"0x0\" PayLoadSizeSetting=\"0x0\" SeedSetting=\"0x0\" "
                  "ConfigInterval=\"0x0\" ConfigIteration=\"0xfffffffe\" ConfigTimeout=\"0x0\" "
                  "ConfigPattern=\"0x0\" ConfigPayLoadSize=\"0x0\" ConfigSeed=\"0x0\" StartTime=\"0x0\" "
                  "EndTime=\"0x0\" State=\"0x2\" Status=\"0x1\" CurIteration=\"0x0\" TotalFail=\"0x0\" "
                  "ConsecFail=\"0x0\" ErrorCodeString=\"0xFF110C\" >\n" +
                  ref("Owner", "0001aa") + "</DiagPortProfile>\n",
              render(diag));
}

// ---------------------------------------------------------------- platforms and pictures

TEST(XMLBuilderParts, PlatformsAndPictures)
{
    OID_t nodes[2] = {oid("0004aa"), oid("")};
    // A set of texts ends at the first empty one, as OID lists end at the empty OID. The two
    // addresses are written as child elements, each with two blanks before its closing mark.
    String_t addresses[3];
    setString(addresses[0], "10.0.0.1");
    setString(addresses[1], "fe80::1");
    setString(addresses[2], "");
    auto platform = record<ObjTypePlatform>(15, "000faa");
    platform.Owner = oid("0009aa");
    platform.PlatformType = 5;
    setString(platform.PlatformName, "host&1");
    platform.PlatformNode = nodes;
    platform.ManagementAddrSet = addresses;
    std::string const platformHead = head("Platform", 15, "000faa") +
                                     "PlatformType=\"0x5\" PlatformName=\"host&#x26;1\" >\n" + ref("Owner", "0009aa") +
                                     ref("PlatformNode", "0004aa", false);
    EXPECT_EQ(platformHead + "<ManagementAddrSet IPAddress=\"10.0.0.1\"  />\n"
                             "<ManagementAddrSet IPAddress=\"fe80::1\"  />\n</Platform>\n",
              render(platform));
    platform.ManagementAddrSet = addresses + 2;  // the first entry empty
    EXPECT_EQ(platformHead + "</Platform>\n", render(platform));
    platform.ManagementAddrSet = addresses;
    // The address children are encoded as well: IPAddress becomes _70267 inside ManagementAddrSet.
    // Element names such as PlatformNode are not encoded.
    std::string const encoded = render(platform, true);
    EXPECT_NE(std::string::npos, encoded.find(" _40e04=\"0x5\" _110e01=\"host&#x26;1\" >\n<Owner "));
    EXPECT_NE(std::string::npos, encoded.find("<ManagementAddrSet _70267=\"10.0.0.1\"  />\n"));
    EXPECT_NE(std::string::npos, encoded.find("<PlatformNode _b0002="));

    // The picture goes out as base64 without the usual "=" at the end. The first three bytes give
    // R0lG and the remaining two give ODk, so five bytes become seven characters.
    unsigned char picture[] = {'G', 'I', 'F', '8', '9'};
    auto gif = record<ObjTypeSwitchGIF>(144, "0090aa");
    gif.Owner = oid("0002aa");
    gif.GIFBuf = picture;
    gif.GIFBufLen = 5;
    gif.GIFWidth = 640;
    gif.GIFHeight = -1;
    EXPECT_EQ(head("SwitchGIF", 144, "0090aa") +
                  "GIFWidth=\"0x280\" GIFHeight=\"0xffffffff\" GIFBuf=\"R0lGODk\" >\n" + ref("Owner", "0002aa") +
                  "</SwitchGIF>\n",
              render(gif));
    // The length alone decides: with 0 the attribute is empty even though the buffer pointer is
    // still set.
    gif.GIFBufLen = 0;
    EXPECT_NE(std::string::npos, render(gif).find(" GIFBuf=\"\" >\n"));
}

// ---------------------------------------------------------------- SNMP

TEST(XMLBuilderParts, SnmpSettingsListEveryAccessEntryUpToTheEndMark)
{
    SNMPCommunityInfo communities[3];
    // Clearing the array also makes its end mark, since entry 2 is not filled afterwards. Entries
    // 0 and 1 are the two that must appear.
    std::memset(communities, 0, sizeof communities);
    setString(communities[0].SNMPCommunity, "pub&lic");
    std::strcpy(communities[0].SNMPIPAddress, "10.0.0.1");
    setString(communities[1].SNMPCommunity, "private");
    std::memcpy(communities[1].SNMPIPAddress, "255.255.255.2551", 16);  // no NUL within the field
    SNMPAccessInfo access[5];
    // Entry 3 stays blank and ends the list. The end is told by the empty address and not by
    // isAccessAllowed, because entry 1 has that flag at 0 and must still be written.
    std::memset(access, 0, sizeof access);
    std::strcpy(access[0].SNMPIPAddress, "10.0.0.1");
    access[0].isAccessAllowed = 1;
    std::strcpy(access[1].SNMPIPAddress, "10.0.0.2");
    access[1].isAccessAllowed = 0;  // denies access: still a row
    std::strcpy(access[2].SNMPIPAddress, "10.0.0.3");
    access[2].isAccessAllowed = 0x10001;
    std::strcpy(access[4].SNMPIPAddress, "10.0.0.5");  // behind the end mark
    access[4].isAccessAllowed = 1;

    auto cfg = record<ObjTypeSNMPCfg>(69, "0045aa");
    cfg.Switch = oid("0002aa");
    cfg.SNMPMIBCap = 0x3f;
    // The length of 5 cuts the text to "Fibre".
    setString(cfg.SystemDescription, "Fibre Channel Switch", 5);
    setString(cfg.SystemLocation, "lab");
    cfg.AuthTrapsEnabled = 1;
    cfg.CommunityInfo = communities + 2;  // the end entries alone
    cfg.AccessInfo = access + 3;
    std::string const attrs = "SNMPMIBCap=\"0x3f\" SystemDescription=\"Fibre\" SystemLocation=\"lab\" "
                              "SystemContact=\"\" SwitchEventTrapLevel=\"0x0\" AuthTrapsEnabled=\"0x1\" >\n";
    EXPECT_EQ(head("SNMPCfg", 69, "0045aa") + attrs + ref("Switch", "0002aa") + "</SNMPCfg>\n", render(cfg));

    // Now both lists are read from their starts. Community rows come first, then access rows, then
    // the Switch reference. Entry 4 of the access list is filled but must not appear, and the flag
    // 0x10001 of entry 2 is shown as 0x1.
    cfg.CommunityInfo = communities;
    cfg.AccessInfo = access;
    EXPECT_EQ(head("SNMPCfg", 69, "0045aa") + attrs +
                  "<CommunityInfo SNMPCommunity=\"pub&#x26;lic\" SNMPIPAddress=\"10.0.0.1\" />\n"
                  "<CommunityInfo SNMPCommunity=\"private\" SNMPIPAddress=\"255.255.255.2551\" />\n"
                  "<AccessInfo SNMPIPAddress=\"10.0.0.1\" isAccessAllowed=\"0x1\" />\n"
                  "<AccessInfo SNMPIPAddress=\"10.0.0.2\" isAccessAllowed=\"0x0\" />\n"
                  "<AccessInfo SNMPIPAddress=\"10.0.0.3\" isAccessAllowed=\"0x1\" />\n" +
                  ref("Switch", "0002aa") + "</SNMPCfg>\n",
              render(cfg));
    // The settings in the start tag are encoded, while the attributes of the access rows keep
    // their plain names.
    std::string const encoded = render(cfg, true);
    EXPECT_NE(std::string::npos, encoded.find(" _60f00=\"0x3f\" _110f01=\"Fibre\" _110f02=\"lab\" _110f03=\"\" "
                                              "_60f04=\"0x0\" _60f05=\"0x1\" >\n"));
    EXPECT_NE(std::string::npos, encoded.find("<AccessInfo SNMPIPAddress=\"10.0.0.2\" isAccessAllowed=\"0x0\" />\n"));
}

// ---------------------------------------------------------------- security

TEST(XMLBuilderParts, SecurityCapabilitiesAndStatistics)
{
    auto stats = record<ObjTypeSecurityStats>(50, "0032aa");
    stats.Switch = oid("0002aa");
    stats.TelnetPolicyViolations = 1;
    stats.LoginViolations = 12;
    stats.NoFCS = 21;
    // Pairs a mask with the number of attributes it must give and the text that must end the start
    // tag. Without the extended counters 12 attributes are written, ending at LoginViolations;
    // with them 21, ending at NoFCS. Masks 7 and 1 switch them on, 0 and 8 do not, so one of the
    // low three bits is enough.
    struct Case {
        uint32_t mask;
        std::size_t attributes;
        char const *last;
    } const cases[] = {{0, 12, "LoginViolations=\"0xc\" >\n"}, {7, 21, "NoFCS=\"0x15\" >\n"},
                       {8, 12, "LoginViolations=\"0xc\" >\n"}, {1, 21, "NoFCS=\"0x15\" >\n"}};
    for (Case const &c : cases) {
        SCOPED_TRACE(c.mask);
        stats.ExtendedCounterFlags = c.mask;
        std::string const out = render(stats);
        EXPECT_EQ(c.attributes, attributesOfStartTag(out) - 3);
        // The last attribute is searched together with the child and the closing tag, which proves
        // that nothing else stands between them.
        EXPECT_NE(std::string::npos, out.find(std::string(c.last) + ref("Switch", "0002aa") + "</SecurityStats>\n"));
    }
    // The record still has mask 1 from the last case, so these checks see the full form.
    // InvalidSignatures, two lines below, is written only in that form; ending the cases with a
    // mask of 0 or 8 would make that check fail.
    EXPECT_EQ(0u, render(stats).find(head("SecurityStats", 50, "0032aa") + "TelnetPolicyViolations=\"0x1\" "));
    EXPECT_NE(std::string::npos, render(stats, true).find(" _60eb0=\"0x1\" "));
    EXPECT_NE(std::string::npos, render(stats, true).find(" _60eba=\"0x0\" LoginViolations=\"0xc\" InvalidSignatures="));

    auto caps = record<ObjTypeSecurityCapabilities>(32, "0020aa");
    caps.Owner = oid("0009aa");
    caps.ActivePolicySet = oid("0021aa");
    caps.DefinedPolicySet = oid("0030aa");
    caps.PrimaryFCS = oid("0002aa");
    caps.SecureModeEnabled = 1;
    // Two fields given the same 0xffff differ in the text: SecurityTransactionActive is widened
    // with its sign to 0xffffffff, SecDBStatus stays 0xffff.
    caps.SecurityTransactionActive = 0xffff;
    caps.SecDBStatus = 0xffff;
    // Both password fields are set, yet the expected text has them empty. The builder must write
    // the attributes but not their values, and the encoded check below asks the same of _70e96 and
    // _70e97.
    char password[] = "secret";
    caps.FCSAdminPassword = password;
    caps.NonFCSAdminPassword = password;
    std::strcpy(caps.PolicyVersionStamp, "None");
    std::string const expected = head("SecurityCapabilities", 32, "0020aa") +
                                 "SecureModeEnabled=\"0x1\" SecurityTransactionActive=\"0xffffffff\" "
                                 "CommitSecurityTransaction=\"0x0\" SecurityTransactionDirty=\"0x0\" "
                                 "FCSAdminPassword=\"\" NonFCSAdminPassword=\"\" PolicyVersionStamp=\"None\" "
                                 "SecDBStatus=\"0xffff\" SecVersionReset=\"0x0\" >\n" +
                                 ref("ActivePolicySet", "0021aa") + ref("DefinedPolicySet", "0030aa") +
                                 ref("PrimaryFCS", "0002aa") + ref("Owner", "0009aa") + "</SecurityCapabilities>\n";
    EXPECT_EQ(expected, render(caps));
    std::memset(caps.PolicyVersionStamp, 'v', sizeof caps.PolicyVersionStamp);  // no NUL: 128 characters
    EXPECT_NE(std::string::npos, render(caps).find("PolicyVersionStamp=\"" + std::string(128, 'v') + "\" "));
    EXPECT_NE(std::string::npos, render(caps, true).find(" _70e96=\"\" _70e97=\"\" _70e9c=\"" +
                                                          std::string(128, 'v') + "\" SecDBStatus=\"0xffff\" "
                                                                                  "_a0d05=\"0x0\" >\n"));
}

// ---------------------------------------------------------------- enclosure and WWN cards

struct EnclosureRecord {
    // The pointers in this record lead into the arrays of the same object. A copy of an
    // EnclosureRecord would still point into the one it was copied from, so the tests build each
    // in place and do not copy it.
    ObjTypeSwitchEnclosure r;
    SwitchBlower blowers[2];
    SwitchTempSensor sensors[1];
    SwitchPowerSupply supplies[1];
    SwitchIPAddress addresses[3];
    // Room for one OID and an end mark in each set. The constructor fills at most the first place,
    // and the cleared second place ends the list.
    OID_t switches[2], cps[2], cards[2], blades[2];

    explicit EnclosureRecord(int32_t mark)
    {
        // Has to come first, since it wipes all members, and works because they are plain data. It
        // also supplies the end marks of the sets and of the address list.
        std::memset(this, 0, sizeof *this);
        r = record<ObjTypeSwitchEnclosure>(38, "0026aa");
        r.ChassisType = 13;
        setString(r.ChassisSerialNumber, "CSN");
        setString(r.ChassisName, "chassis one");
        r.NumberOfBlowers = 1;
        blowers[0].FanRPM = 3000;
        // The blower gets the mark too, because it decides by its own mark and not by the
        // enclosure's whether its KTFRUCfg is written.
        blowers[0].VersionMark = mark;
        blowers[0].KTFRUCfg = oid("0046b1");
        r.Blowers = blowers;
        r.NumberOfTempSensors = 1;
        sensors[0].SensorValue = -1;
        sensors[0].SensorLocation = 0xffff;
        r.TempSensors = sensors;
        r.NumberOfPowerSupplies = 1;
        supplies[0].PSValue = 1;
        setString(supplies[0].PSPartNumber, "PS0");
        // This reference is set while the supply's own VersionMark stays 0, so it must stay out of
        // the output even when the enclosure and the blower have a mark that brings the later
        // fields.
        supplies[0].KTFRUCfg = oid("0046p1");
        r.PowerSupplies = supplies;
        switches[0] = oid("0002aa");
        cps[0] = oid("0033aa");
        cards[0] = oid("0034aa");
        r.SwitchOIDSet = switches;
        r.CPOIDSet = cps;
        r.WWNCardOIDSet = cards;
        r.BladeOIDSet = blades;  // empty
        r.VersionMark = mark;
        r.FRULog = oid("0073aa");
        std::strcpy(addresses[0].IPAddress, "10.0.0.1");
        // Sixteen characters fill the field without a terminator, so the writer has to stop at the
        // field's size. The third address stays blank and ends the list.
        std::memcpy(addresses[1].IPAddress, "255.255.255.2551", 16);
        r.IPAddresses = addresses;
    }
};

TEST(XMLBuilderParts, EnclosureAndWwnCardByVersionMark)
{
    std::string const first = head("SwitchEnclosure", 38, "0026aa") +
                              "ChassisType=\"0xd\" ChassisSerialNumber=\"CSN\" ChassisPartNumber=\"\" "
                              "ChassisMfgDate=\"\" ChassisUpdateDate=\"\" VendorSerialNumber=\"\" "
                              "VendorPartNumber=\"\" VendorRevision=\"\" NumberOfBlowers=\"0x1\" "
                              "NumberOfTempSensors=\"0x1\" NumberOfPowerSupplies=\"0x1\" ";
    // The blower's text up to its version mark; 3000 turns per minute appear as 0xbb8.
    std::string const blower = "<SwitchBlower FanRPM=\"0xbb8\" FanIntakeTemp=\"0x0\" PowerConsumeFactor=\"0x0\" "
                               "TimeAlive=\"0x0\" TimeAwake=\"0x0\" FanSerialNumber=\"\" FanPartNumber=\"\" "
                               "FanMfgDate=\"\" FanUpdateDate=\"\" VendorSerialNumber=\"\" VendorPartNumber=\"\" "
                               "VendorRevision=\"\" ";
    std::string const sensor = "<SwitchTempSensor SensorValue=\"0xffffffff\" SensorLocation=\"0xffff\" "
                               "SensorSlotNumber=\"0x0\" SensorLocationType=\"0x0\" SensorState=\"0x0\" />\n";
    // Complete text of the supply. With a mark of 0 it has no child, but it is still closed by a
    // separate end tag, unlike the sensor, which closes itself.
    std::string const supply = "<SwitchPowerSupply PSValue=\"0x1\" PowerConsumeFactor=\"0x0\" TimeAlive=\"0x0\" "
                               "TimeAwake=\"0x0\" PSSerialNumber=\"\" PSPartNumber=\"PS0\" PSMfgDate=\"\" "
                               "PSUpdateDate=\"\" VendorSerialNumber=\"\" VendorPartNumber=\"\" VendorRevision=\"\" "
                               "VersionMark=\"0x0\" >\n</SwitchPowerSupply>\n";
    // The order of the sets in the element. The blade set holds just its end mark, so it adds
    // nothing here.
    std::string const sets = ref("Switch", "0002aa", false) + ref("CP", "0033aa", false) +
                             ref("WWNCard", "0034aa", false);
    struct Case {
        int32_t mark;
        bool later;
    } const cases[] = {{0, false}, {1, true}, {7, true}, {8, false}};
    for (Case const &c : cases) {
        SCOPED_TRACE(c.mark);
        EnclosureRecord e(c.mark);
        std::string const mark = "VersionMark=\"0x" + std::to_string(c.mark) + "\" ";
        // The reference inside the row depends on the mark that the constructor passed to the
        // blower. All four cases keep the end tag on its own, with or without the child.
        std::string const blowerRow =
            blower + mark + ">\n" +
            (c.later ? "<KTFRUCfg OID=\"0046b1\" SessionID=\"0x10001\" />\n" : "") + "</SwitchBlower>\n";
        // Mark 1 or 7 adds three things in separate places: two attributes after VersionMark, the
        // FRULog reference after the sets, and the address rows at the end. With 0 or 8 the
        // element ends right after the WWNCard reference.
        EXPECT_EQ(first + mark +
                      (c.later ? "ChassisName=\"chassis one\" ResetKTFRUCfgToDefault=\"0x0\" " : "") + ">\n" +
                      blowerRow + sensor + supply + sets +
                      (c.later ? ref("FRULog", "0073aa") +
                                     "<SwitchIPAddress IPAddress=\"10.0.0.1\"  />\n"
                                     "<SwitchIPAddress IPAddress=\"255.255.255.2551\"  />\n"
                               : "") +
                      "</SwitchEnclosure>\n",
                  render(e.r));
    }
    // No rows for counts of 0 or less; empty sets write nothing.
    EnclosureRecord e(7);
    e.r.NumberOfBlowers = -1;
    e.r.NumberOfTempSensors = 0;
    e.r.NumberOfPowerSupplies = 0;
    // The blade array is all blank and serves here as an empty set for the other three.
    e.r.SwitchOIDSet = e.blades;
    e.r.CPOIDSet = e.blades;
    e.r.WWNCardOIDSet = e.blades;
    // The start tag must be followed directly by FRULog. A row for the count of -1, or a reference
    // from an empty set, would stand between them and break the match.
    EXPECT_NE(std::string::npos, render(e.r).find(" ResetKTFRUCfgToDefault=\"0x0\" >\n" + ref("FRULog", "0073aa")));
    EXPECT_NE(std::string::npos, render(e.r, true).find(" _70241=\"0xd\" _70240=\"CSN\" "));
    EXPECT_NE(std::string::npos, render(e.r, true).find(" _110276=\"chassis one\" _a027d=\"0x0\" >\n"));
    EXPECT_NE(std::string::npos, render(e.r, true).find("<SwitchIPAddress _70267=\"10.0.0.1\"  />\n"));

    auto card = record<ObjTypeWWNCard>(52, "0034aa");
    card.Index = 0;
    setString(card.WWNCardPartNumber, "WP");
    setString(card.WWNCardSerialNumber, "WS");
    card.KTFRUCfg = oid("0046c1");
    std::string const cardFirst = head("WWNCard", 52, "0034aa") +
                                  "Index=\"0x0\" PowerConsumeFactor=\"0x0\" TimeAlive=\"0x0\" TimeAwake=\"0x0\" "
                                  "WWNCardSerialNumber=\"WS\" WWNCardPartNumber=\"WP\" WWNCardMfgDate=\"\" "
                                  "WWNCardUpdateDate=\"\" VendorSerialNumber=\"\" VendorPartNumber=\"\" "
                                  "VendorRevision=\"\" ";
    // Same rule as for the CP and the blade: 8 leaves the reference out and 7 brings it, although
    // KTFRUCfg is set both times.
    card.VersionMark = 8;
    EXPECT_EQ(cardFirst + "VersionMark=\"0x8\" >\n</WWNCard>\n", render(card));
    card.VersionMark = 7;
    EXPECT_EQ(cardFirst + "VersionMark=\"0x7\" >\n" + ref("KTFRUCfg", "0046c1") + "</WWNCard>\n", render(card));
}

// ---------------------------------------------------------------- switch logs and status texts

TEST(XMLBuilderParts, SwitchLogsAndStatusTexts)
{
    auto errorLog = record<ObjTypeSwitchErrorLog>(113, "0071aa");
    errorLog.Owner = oid("0002aa");
    errorLog.SwitchErrorLogLogTimeSince = 1;
    errorLog.SaveLevel = 2;
    // ClearErrorLog is widened with its sign, so 0xffff is written as 0xffffffff.
    errorLog.ClearErrorLog = 0xffff;
    std::string const errorHead = head("SwitchErrorLog", 113, "0071aa") +
                                  "SwitchErrorLogLogTimeSince=\"0x1\" LastTimeStamp=\"\" SaveLevel=\"0x2\" "
                                  "ClearErrorLog=\"0xffffffff\" ";
    // Head and tail are kept apart so that the log text can change between them: first the empty
    // form with its extra blank, later the long one without.
    std::string const errorTail = "SwitchErrorLogFileName=\"\" >\n" + ref("Owner", "0002aa") + "</SwitchErrorLog>\n";
    EXPECT_EQ(errorHead + " LogData=\"\" " + errorTail, render(errorLog));
    EXPECT_NE(std::string::npos,
              render(errorLog, true).find(" _50ed1=\"0x1\" LastTimeStamp=\"\" _60ed7=\"0x2\" _a0ed8=\"0xffffffff\" "
                                          " LogData=\"\" _70ed2=\"\" >\n"));
    // A long text needing a reference for every character is written whole.
    std::string const ampersands(100000, '&');
    // The field takes a plain char pointer, hence the cast. The record does not own the text, so
    // the string has to stay alive and unchanged until the last render.
    errorLog.LogData = const_cast<char *>(ampersands.c_str());
    std::string escaped;
    for (int i = 0; i < 100000; ++i)
        escaped += "&#x26;";
    // Each ampersand grows to six characters, so the expected value is 600000 characters long.
    EXPECT_EQ(errorHead + "LogData=\"" + escaped + "\" " + errorTail, render(errorLog));

    auto support = record<ObjTypeSwitchSupportLog>(112, "0070aa");
    support.Owner = oid("0002aa");
    EXPECT_EQ(head("SwitchSupportLog", 112, "0070aa") + " LogData=\"\" SwitchSupportLogFileName=\"\" >\n" +
                  ref("Owner", "0002aa") + "</SwitchSupportLog>\n",
              render(support));
    EXPECT_NE(std::string::npos, render(support, true).find(" LogData=\"\" _70ed3=\"\" >\n"));

    auto fspf = record<ObjTypeSwitchFSPFInterface>(116, "0074aa");
    fspf.Owner = oid("0002aa");
    // Chosen for its "]]>", which would end a character-data section early. The builder splits it:
    // "]]" stays in the first section, which is closed, and ">" opens the next. The angle brackets
    // and the ampersand need no change there. The text has 20 characters, hence 0x14.
    char text[] = "if 0 <up> ]]> & done";
    fspf.DataBuffer = text;
    fspf.BufferLength = static_cast<uint32_t>(std::strlen(text));
    EXPECT_EQ(head("SwitchFSPFInterface", 116, "0074aa") +
                  "BufferLength=\"0x14\" >\n<DataBuffer>\n<![CDATA[\nif 0 <up> ]]]]><![CDATA[> & done\n ]]>\n"
                  "</DataBuffer>\n" +
                  ref("Owner", "0002aa") + "</SwitchFSPFInterface>\n",
              render(fspf));

    // With no buffer, the empty DataBuffer has the blank before it and none after, like a missing
    // matrix map.
    auto status = record<ObjTypeSwitchStatus>(118, "0076aa");
    status.Owner = oid("0002aa");
    EXPECT_EQ(head("SwitchStatus", 118, "0076aa") + "BufferLength=\"0x0\"  DataBuffer=\"\">\n" +
                  ref("Owner", "0002aa") + "</SwitchStatus>\n",
              render(status));
    char healthy[] = "HEALTHY\n";
    auto core = record<ObjTypeSwitchCoreFiles>(120, "0078aa");
    core.Owner = oid("0002aa");
    core.DataBuffer = healthy;
    core.BufferLength = 8;
    // The login name must not show up: the comparison below is on the whole element and has no
    // place for it.
    setString(core.FTPCoreFiles.LoginName, "ignored");
    EXPECT_EQ(head("SwitchCoreFiles", 120, "0078aa") + "BufferLength=\"0x8\" DataBuffer=\"HEALTHY&#x0a;\" >\n" +
                  ref("Owner", "0002aa") + "</SwitchCoreFiles>\n",
              render(core));
    // One record type serves for both object types, and the type number alone picks the name: 117
    // gives SwitchMemoryUsage, 119 gives SwitchVoltageLevel.
    for (uint16_t type : {117, 119}) {
        auto other = record<ObjTypeSwitchMemoryUsage>(type, "0075aa");
        // BufferLength is left at 0 and the text must still be written, so its extent comes from
        // its terminator and not from the length field.
        other.DataBuffer = healthy;
        std::string const name = type == 117 ? "SwitchMemoryUsage" : "SwitchVoltageLevel";
        EXPECT_EQ(0u, render(other).find("<" + name + " "));
        EXPECT_NE(std::string::npos, render(other).find(" DataBuffer=\"HEALTHY&#x0a;\" >\n<Owner "));
        EXPECT_NE(std::string::npos, render(other).find("</" + name + ">\n"));
    }
}

// ---------------------------------------------------------------- threshold monitoring

TEST(XMLBuilderParts, ThresholdMonitoring)
{
    auto area = record<ObjTypeKTClassArea>(36, "0024aa");
    area.Switch = oid("0002aa");
    area.KTClass = 1;
    // Some fields are cut to 16 bits and others are not, and the values here are picked to tell
    // them apart. KTArea 0x10002 becomes 0x2, DefaultTimeBase 0x10001 becomes 0x1 and
    // AlarmLevelSelect -1 becomes 0xffff, while 70000 stays whole as 0x11170, and so does 0x10000
    // in CustomBufferSize and ApplyBoundaryChanges.
    area.KTArea = 0x10002;
    setString(area.DefaultUnitString, "Error(s)");
    area.DefaultTimeBase = 0x10001;
    area.DefaultLowBoundary = 500;
    area.DefaultHighBoundary = 70000;
    area.DefaultBufferSize = 65535;
    setString(area.CustomUnitString, "C&");
    area.CustomHighBoundary = -1;
    area.CustomBufferSize = 0x10000;
    area.ApplyBoundaryChanges = 0x10000;
    area.DefaultInBetweenAlarm = 0x10003;
    area.AlarmLevelSelect = -1;
    area.ApplyAlarmChanges = 1;  // not shown
    std::string const expected =
        head("KTClassArea", 36, "0024aa") +
        "KTClass=\"0x1\" KTArea=\"0x2\" DefaultUnitString=\"Error(s)\" DefaultTimeBase=\"0x1\" "
        "DefaultLowBoundary=\"0x1f4\" DefaultHighBoundary=\"0x11170\" DefaultBufferSize=\"0xffff\" "
        "CustomUnitString=\"C&#x26;\" CustomTimeBase=\"0x0\" CustomLowBoundary=\"0x0\" "
        "CustomHighBoundary=\"0xffffffff\" CustomBufferSize=\"0x10000\" BoundaryLevelSelect=\"0x0\" "
        "ApplyBoundaryChanges=\"0x10000\" CancelBoundaryChanges=\"0x0\" DefaultChangedAlarm=\"0x0\" "
        "DefaultExceededAlarm=\"0x0\" DefaultBelowAlarm=\"0x0\" DefaultAboveAlarm=\"0x0\" "
        "DefaultInBetweenAlarm=\"0x3\" CustomChangedAlarm=\"0x0\" CustomExceededAlarm=\"0x0\" "
        "CustomBelowAlarm=\"0x0\" CustomAboveAlarm=\"0x0\" CustomInBetweenAlarm=\"0x0\" "
        "AlarmLevelSelect=\"0xffff\" >\n" +
        ref("Switch", "0002aa") + "</KTClassArea>\n";
    EXPECT_EQ(expected, render(area));
    std::string const encoded = render(area, true);
    EXPECT_NE(std::string::npos, encoded.find(" _60d5d=\"0x1f4\" _60d5e=\"0x11170\" _60d4b=\"0xffff\" "));
    // The single alarm values keep their plain names between encoded neighbours; this check and
    // the next pin down where the encoding starts again.
    EXPECT_NE(std::string::npos, encoded.find(" DefaultInBetweenAlarm=\"0x3\" _60d57="));
    EXPECT_NE(std::string::npos, encoded.find(" CustomInBetweenAlarm=\"0x0\" _60d5c=\"0xffff\" >\n<Switch _b0002="));

    auto cls = record<ObjTypeKTClass>(55, "0037aa");
    cls.Switch = oid("0002aa");
    cls.KTClass = 3;
    setString(cls.EmailAddress, "ops@example.org");
    // Above 16 bits on purpose: EmailStatus has to keep all of 0x10000.
    cls.EmailStatus = 0x10000;
    EXPECT_EQ(head("KTClass", 55, "0037aa") +
                  "KTClass=\"0x3\" EmailAddress=\"ops@example.org\" EmailStatus=\"0x10000\" >\n" +
                  ref("Switch", "0002aa") + "</KTClass>\n",
              render(cls));

    auto entry = record<ObjTypeKTThresholdEntry>(37, "0025aa");
    entry.Switch = oid("0002aa");
    entry.KTIndex = -1;
    // The current value is a full signed number, so -5 gives 0xfffffffb, while the event type on
    // the next line is cut from 0x10004 to 0x4.
    entry.ThreshCurrentValue = -5;
    entry.ThreshLastEventType = 0x10004;
    std::memset(entry.ThreshName.text, 'n', sizeof entry.ThreshName.text);  // no NUL: 256 characters
    // The array is filled by hand here, so the length must be set to match. The name has to stop
    // after 256 characters without relying on a terminator.
    entry.ThreshName.length = 256;
    EXPECT_EQ(head("KTThresholdEntry", 37, "0025aa") +
                  "KTClass=\"0x0\" KTArea=\"0x0\" KTIndex=\"0xffffffff\" ThreshStatus=\"0x0\" ThreshName=\"" +
                  std::string(256, 'n') +
                  "\" ThreshLabel=\"\" ThreshCurrentValue=\"0xfffffffb\" ThreshLastEventType=\"0x4\" "
                  "ThreshLastEventValue=\"0x0\" ThreshLastEventTime=\"\" ThreshLastEventState=\"0x0\" "
                  "ThreshBehaviorType=\"0x0\" ThreshBehaviorInterval=\"0x0\" >\n" +
                  ref("Switch", "0002aa") + "</KTThresholdEntry>\n",
              render(entry));

    auto event = record<ObjTypeThresholdEvent>(41, "0029aa");
    // The record names its fields differently from the text: switchOID is written as Switch and
    // ktEventValue as ThreshEventValue. Of the values, -7 becomes 0xfffffff9 and the state 0x20001
    // is cut to 0x1.
    event.switchOID = oid("0002aa");
    event.ktClass = 2;
    event.ktArea = 5;
    event.ktIndex = 1;
    event.ktEventType = 3;
    event.ktEventValue = -7;
    setString(event.ktEventTime, "12:00:00");
    event.ktEventState = 0x20001;
    EXPECT_EQ(head("ThresholdEvent", 41, "0029aa") +
                  "KTClass=\"0x2\" KTArea=\"0x5\" KTIndex=\"0x1\" ThreshEventType=\"0x3\" "
                  "ThreshEventValue=\"0xfffffff9\" ThreshEventTime=\"12:00:00\" ThreshEventState=\"0x1\" >\n" +
                  ref("Switch", "0002aa") + "</ThresholdEvent>\n",
              render(event));
    EXPECT_NE(std::string::npos, render(event, true).find(" _60d47=\"0x2\" _60d48=\"0x5\" _60d62=\"0x1\" _60d6d="));
}

// ---------------------------------------------------------------- encoded names

// Every name these elements write with the encoding on is "_" and the
// dictionary tag of the plain name in its place, or the plain name where
// the dictionary has no row for it.
TEST(XMLBuilderParts, EncodedNamesAreTheDictionaryTagsOfThePlainNames)
{
    std::string dictionary;
    emitDictionaryXML(dictionary);
    // Built with mark 7 so that the attributes and children that depend on the mark are present
    // and their names get compared.
    EnclosureRecord enclosure(7);
    OID_t none[1] = {oid("")};
    auto matrix = record<ObjTypeKVRMatrix>(129, "0081aa");
    // One short text is shared by the records that need one. It must not be missing: without a
    // map, for example, MatrixMap is written under its plain name even with encoding on, and its
    // tag would not be seen.
    char map[] = "1";
    matrix.matrixMap = map;
    auto results = record<ObjTypeKVROpResults>(131, "0083aa");
    results.retCodeMatrix = map;
    auto monitors = record<ObjTypeKVRMonitors>(130, "0082aa");
    KVRMonitorEntry row;
    std::memset(&row, 0, sizeof row);
    monitors.monitorList = &row;
    monitors.numMonitors = 1;
    auto cp = record<ObjTypeCP>(51, "0033aa");
    // Brings in CPFirmwareVersion, a name that has no dictionary row and must therefore stay
    // plain.
    cp.VersionMark = 7;
    auto blade = record<ObjTypeBlade>(53, "0035aa");
    auto card = record<ObjTypeWWNCard>(52, "0034aa");
    auto fru = record<ObjTypeKtFruCfg>(70, "0046aa");
    auto fruLog = record<ObjTypeFRULog>(115, "0073aa");
    fruLog.LogData = map;
    auto rnid = record<ObjTypeELSNodeRNID>(81, "0051aa");
    auto lirr = record<ObjTypeELSLIRR>(82, "0052aa");
    auto rlir = record<ObjTypeELSRLIR>(83, "0053aa");
    auto swRnid = record<ObjTypeELSSwitchRNID>(84, "0054aa");
    auto hba = record<ObjTypeHBA>(7, "0007aa");
    auto isl = record<ObjTypeISL>(64, "0040aa");
    auto stats = record<ObjTypePortStats>(18, "0012aa");
    auto errors = record<ObjTypePortErrors>(19, "0013aa");
    auto availability = record<ObjTypePortAvailability>(54, "0036aa");
    auto portLog = record<ObjTypePortLog>(114, "0072aa");
    portLog.LogData = map;
    auto diag = record<ObjTypeDiagPortProfile>(97, "0061aa");
    auto platform = record<ObjTypePlatform>(15, "000faa");
    String_t addresses[2];
    setString(addresses[0], "10.0.0.1");
    setString(addresses[1], "");
    platform.ManagementAddrSet = addresses;
    auto gif = record<ObjTypeSwitchGIF>(144, "0090aa");
    auto snmp = record<ObjTypeSNMPCfg>(69, "0045aa");
    SNMPAccessInfo access[2];
    std::memset(access, 0, sizeof access);
    std::strcpy(access[0].SNMPIPAddress, "10.0.0.1");
    snmp.AccessInfo = access;
    auto secCaps = record<ObjTypeSecurityCapabilities>(32, "0020aa");
    auto secStats = record<ObjTypeSecurityStats>(50, "0032aa");
    // Switches on the extended counters, so that the names after LoginViolations are part of the
    // comparison.
    secStats.ExtendedCounterFlags = 7;
    auto policy = record<ObjTypeSecurityPolicy>(34, "0022aa");
    policy.PolicyMemberSet = none;
    auto policySet = record<ObjTypeSecurityPolicySet>(48, "0030aa");
    auto errorLog = record<ObjTypeSwitchErrorLog>(113, "0071aa");
    errorLog.LogData = map;
    auto supportLog = record<ObjTypeSwitchSupportLog>(112, "0070aa");
    auto fspf = record<ObjTypeSwitchFSPFInterface>(116, "0074aa");
    fspf.DataBuffer = map;
    auto status = record<ObjTypeSwitchStatus>(118, "0076aa");
    status.DataBuffer = map;
    auto area = record<ObjTypeKTClassArea>(36, "0024aa");
    auto cls = record<ObjTypeKTClass>(55, "0037aa");
    auto entry = record<ObjTypeKTThresholdEntry>(37, "0025aa");
    auto event = record<ObjTypeThresholdEvent>(41, "0029aa");
    auto member = record<ObjTypeZoneMember>(22, "0016aa");
    std::vector<ObjTypeGeneric *> list;
    // The records have different types, so they pass through void pointers to reach the common
    // type that the listing takes. The builder then tells them apart by their object type, which
    // means the number given to record() must fit the struct.
    for (void *r : std::initializer_list<void *>{
             &enclosure.r, &matrix, &results, &monitors, &cp, &blade, &card, &fru, &fruLog, &rnid, &lirr, &rlir,
             &swRnid, &hba, &isl, &stats, &errors, &availability, &portLog, &diag, &platform, &gif, &snmp, &secCaps,
             &secStats, &policy, &policySet, &errorLog, &supportLog, &fspf, &status, &area, &cls, &entry, &event,
             &member})
        list.push_back(static_cast<ObjTypeGeneric *>(r));
    // A null pointer ends the listing; without it the builder would read past the vector.
    list.push_back(nullptr);
    std::string plain, encoded;
    EXPECT_EQ(0, XMLBuilder::FormXML(list.data(), plain, false, false));
    EXPECT_EQ(0, XMLBuilder::FormXML(list.data(), encoded, true, false));
    using namespace teqtest;
    // Compares the names of both listings place by place against the dictionary. The lower limit
    // of 200 keeps the test from passing on a listing that came out empty or short.
    EXPECT_LT(200, expectEncodedAsDictionary(namesIn(plain, attributeNamePattern()),
                                             namesIn(encoded, attributeNamePattern()), dictionary, true));
    // Element names must be the same in both listings, in the same order.
    EXPECT_EQ(namesIn(plain, elementNamePattern()), namesIn(encoded, elementNamePattern()));
}

// ---------------------------------------------------------------- long texts

// Every text an element may hold at any length is written whole, however
// many of its characters need references (no working buffer of fixed size).
TEST(XMLBuilderParts, EveryLongTextIsWrittenWhole)
{
    std::string const ampersands(100000, '&');
    char *const text = const_cast<char *>(ampersands.c_str());
    std::string escaped;
    for (std::size_t i = 0; i < ampersands.size(); ++i)
        escaped += "&#x26;";
    // The records below all borrow the one long text. None of them sets a buffer length, so the
    // builder has to find the end of the text by its terminator.
    auto matrix = record<ObjTypeKVRMatrix>(129, "0081aa");
    matrix.matrixMap = text;
    auto results = record<ObjTypeKVROpResults>(131, "0083aa");
    results.retCodeMatrix = text;
    auto fruLog = record<ObjTypeFRULog>(115, "0073aa");
    fruLog.LogData = text;
    auto portLog = record<ObjTypePortLog>(114, "0072aa");
    portLog.LogData = text;
    auto errorLog = record<ObjTypeSwitchErrorLog>(113, "0071aa");
    errorLog.LogData = text;
    auto supportLog = record<ObjTypeSwitchSupportLog>(112, "0070aa");
    supportLog.LogData = text;
    auto memory = record<ObjTypeSwitchMemoryUsage>(117, "0075aa");
    memory.DataBuffer = text;
    auto status = record<ObjTypeSwitchStatus>(118, "0076aa");
    status.DataBuffer = text;
    auto voltage = record<ObjTypeSwitchVoltageLevel>(119, "0077aa");
    voltage.DataBuffer = text;
    auto cores = record<ObjTypeSwitchCoreFiles>(120, "0078aa");
    cores.DataBuffer = text;
    auto fspf = record<ObjTypeSwitchFSPFInterface>(116, "0074aa");
    fspf.DataBuffer = text;
    // Joins a record with the attribute that must hold the escaped text. The pointer is void
    // because the record types differ; the FSPF record is not in the table, as its text goes into
    // a child element.
    struct Case {
        void const *record;
        std::string attribute;
    } const cases[] = {
        {&matrix, "MatrixMap"},  {&results, "RetCodeMatrix"}, {&fruLog, "LogData"},     {&portLog, "LogData"},
        {&errorLog, "LogData"},  {&supportLog, "LogData"},    {&memory, "DataBuffer"},  {&status, "DataBuffer"},
        {&voltage, "DataBuffer"}, {&cores, "DataBuffer"},
    };
    for (Case const &c : cases) {
        std::string out;
        ASSERT_EQ(0, XMLBuilder::FormXML(static_cast<ObjTypeGeneric const *>(c.record), out, false));
        // The first 40 characters are enough to name the element in a failure message.
        SCOPED_TRACE(out.substr(0, 40));
        // The blank before the name makes the match start at a whole attribute name. On failure
        // the message gives the size of the output in place of its 600000 or more characters.
        EXPECT_NE(std::string::npos, out.find(" " + c.attribute + "=\"" + escaped + "\"")) << out.size();
    }
    // The FSPF text stands whole in its character-data child, unescaped.
    std::string out;
    ASSERT_EQ(0, XMLBuilder::FormXML(reinterpret_cast<ObjTypeGeneric const *>(&fspf), out, false));
    EXPECT_NE(std::string::npos, out.find("<DataBuffer>\n<![CDATA[\n" + ampersands + "\n ]]>\n</DataBuffer>\n"));
}

// ---------------------------------------------------------------- nesting

TEST(XMLBuilderParts, NestedListingPlacesChassisPartsSecondAndZoningCapabilitiesFirst)
{
    OID_t switches[2] = {oid("0002aa"), oid("")};
    auto fabric = record<ObjTypeFabric>(9, "0009aa");
    fabric.Switch = switches;
    fabric.ZoningCapabilities = oid("0015aa");
    fabric.VersionMark = 1;
    auto sw = record<ObjTypeSwitch>(2, "0002aa");
    sw.Owner = oid("0009aa");
    sw.EnclosureObject = oid("0026aa");
    sw.VersionMark = 3;
    // With mark 0 the enclosure has no FRULog reference and no address rows. Its constructor
    // already points to CP 0033aa and WWN card 0034aa, which are the OIDs of the records below.
    EnclosureRecord enclosure(0);
    // Replaces the empty blade set, so that the blade in the list has a reference to be placed at.
    OID_t blades[2] = {oid("0035aa"), oid("")};
    enclosure.r.BladeOIDSet = blades;
    auto cp = record<ObjTypeCP>(51, "0033aa");
    auto card = record<ObjTypeWWNCard>(52, "0034aa");
    auto blade = record<ObjTypeBlade>(53, "0035aa");
    auto zoning = record<ObjTypeZoningCapabilities>(21, "0015aa");
    // The enclosure and its parts before the switch: placed in the second
    // pass, they still find their places in it.
    ObjTypeGeneric *list[] = {reinterpret_cast<ObjTypeGeneric *>(&fabric),
                              reinterpret_cast<ObjTypeGeneric *>(&enclosure.r),
                              reinterpret_cast<ObjTypeGeneric *>(&blade),
                              reinterpret_cast<ObjTypeGeneric *>(&cp),
                              reinterpret_cast<ObjTypeGeneric *>(&card),
                              reinterpret_cast<ObjTypeGeneric *>(&sw),
                              reinterpret_cast<ObjTypeGeneric *>(&zoning),
                              nullptr};
    // Gives one record written by itself, with its children as plain references. These pieces are
    // what the expected listing is put together from.
    auto element = [](void const *r) {
        std::string out;
        XMLBuilder::FormXML(static_cast<ObjTypeGeneric const *>(r), out, false);
        return out;
    };
    // Cuts the reference that starts with key, up to and including its line end, and puts the
    // child's whole element there. Keys start with the name and then OID, while a whole element
    // starts with ObjType, so an element already placed is not hit again. A missing key is
    // reported, but the test goes on.
    auto replaced = [](std::string text, std::string const &key, std::string const &child) {
        std::size_t const at = text.find(key);
        EXPECT_NE(std::string::npos, at) << key;
        std::size_t const end = text.find(">\n", at) + 2;
        return text.substr(0, at) + child + text.substr(end);
    };
    // The replacements run from the outside in, because a key can be found only after the element
    // that holds it has been put in: fabric, switch, enclosure, then the three parts.
    std::string expected = element(&fabric);
    expected = replaced(expected, "<Switch OID=\"0002aa\"", element(&sw));
    expected = replaced(expected, "<ZoningCapabilities OID=\"0015aa\"", element(&zoning));
    // The enclosure refers back to switch 0002aa. It is inserted after the switch was placed, so
    // this reference stays a reference, and the nested listing must leave it so as well.
    expected = replaced(expected, "<EnclosureObject OID=\"0026aa\"", element(&enclosure.r));
    expected = replaced(expected, "<CP OID=\"0033aa\"", element(&cp));
    expected = replaced(expected, "<WWNCard OID=\"0034aa\"", element(&card));
    expected = replaced(expected, "<Blade OID=\"0035aa\"", element(&blade));
    std::string nested;
    // The last argument turns nesting on; the third, for encoded names, is off.
    EXPECT_EQ(0, XMLBuilder::FormXML(list, nested, false, true));
    EXPECT_EQ(expected, nested);
}

// ---------------------------------------------------------------- whole elements or none

std::atomic<int> g_failures{0};
// Name of the element whose allocation is to fail. It is global, like the counter, because the
// hook is a plain function that gets nothing but the element's name.
std::string g_failAt;

// Called by the builder with the name of the element it needs memory for; true makes that
// allocation fail. The comparison is by content, since std::string stands on the left, and the
// name must not be null. Failures are counted, while calls for other elements pass unnoticed.
bool failAt(char const *element)
{
    if (g_failAt != element)
        return false;
    ++g_failures;
    return true;
}

// Keeps the failure in force for one scope. The destructor removes the hook on any way out, so a
// failing check cannot leave it installed for the tests that follow.
struct FailureHook {
    explicit FailureHook(char const *element)
    {
        // Name and counter are set before the hook is installed, so its first call already sees
        // the right values. The counter starts from 0 for each element.
        g_failAt = element;
        g_failures = 0;
        teqSetXmlBuilderAllocFailureHook(&failAt);
    }
    ~FailureHook() { teqSetXmlBuilderAllocFailureHook(nullptr); }
};

// Goes through nine elements that need working memory, each holding a text or a picture. For each
// it makes the allocation fail and checks the result of -2, the untouched output and the single
// failed attempt, then writes all nine without the hook to show that the records themselves are
// good.
TEST(XMLBuilderParts, AnElementWithoutWorkingMemoryLeavesNothingAndGivesMinusTwo)
{
    char text[] = "log text";
    auto errorLog = record<ObjTypeSwitchErrorLog>(113, "0071aa");
    errorLog.LogData = text;
    auto supportLog = record<ObjTypeSwitchSupportLog>(112, "0070aa");
    supportLog.LogData = text;
    auto portLog = record<ObjTypePortLog>(114, "0072aa");
    portLog.LogData = text;
    auto fruLog = record<ObjTypeFRULog>(115, "0073aa");
    fruLog.LogData = text;
    auto matrix = record<ObjTypeKVRMatrix>(129, "0081aa");
    matrix.matrixMap = text;
    auto results = record<ObjTypeKVROpResults>(131, "0083aa");
    results.retCodeMatrix = text;
    auto fspf = record<ObjTypeSwitchFSPFInterface>(116, "0074aa");
    fspf.DataBuffer = text;
    auto status = record<ObjTypeSwitchStatus>(118, "0076aa");
    status.DataBuffer = text;
    unsigned char picture[3] = {1, 2, 3};
    auto gif = record<ObjTypeSwitchGIF>(144, "0090aa");
    gif.GIFBuf = picture;
    gif.GIFBufLen = 3;
    struct Case {
        char const *element;
        ObjTypeGeneric const *record;
    } const cases[] = {
        {"SwitchErrorLog", reinterpret_cast<ObjTypeGeneric const *>(&errorLog)},
        {"SwitchSupportLog", reinterpret_cast<ObjTypeGeneric const *>(&supportLog)},
        {"PortLog", reinterpret_cast<ObjTypeGeneric const *>(&portLog)},
        {"FRULog", reinterpret_cast<ObjTypeGeneric const *>(&fruLog)},
        {"KVRMatrix", reinterpret_cast<ObjTypeGeneric const *>(&matrix)},
        {"KVROpResults", reinterpret_cast<ObjTypeGeneric const *>(&results)},
        {"SwitchFSPFInterface", reinterpret_cast<ObjTypeGeneric const *>(&fspf)},
        {"SwitchStatus", reinterpret_cast<ObjTypeGeneric const *>(&status)},
        {"SwitchGIF", reinterpret_cast<ObjTypeGeneric const *>(&gif)},
    };
    // Stands before the failing record in the lists below. It could be written by itself, so its
    // absence from the output shows that text already built for a listing is dropped when a later
    // element fails.
    auto sw = record<ObjTypeSwitch>(2, "0002aa");
    for (Case const &c : cases) {
        SCOPED_TRACE(c.element);
        FailureHook hook(c.element);
        // The output starts with a text of its own, since the builder adds to what is there. A
        // failure must leave exactly this text, neither cleared nor followed by half an element.
        std::string out = "before";
        EXPECT_EQ(-2, XMLBuilder::FormXML(c.record, out, false));
        EXPECT_EQ("before", out);
        // One failure per call: the builder gives up at the first refusal and does not try again.
        EXPECT_EQ(1, g_failures.load());
        // In a list, flat or nested: nothing of the listing is written.
        ObjTypeGeneric *list[] = {reinterpret_cast<ObjTypeGeneric *>(&sw), const_cast<ObjTypeGeneric *>(c.record),
                                  nullptr};
        EXPECT_EQ(-2, XMLBuilder::FormXML(list, out, false, false));
        // Differs from the call above in the third argument, which turns the encoded names on.
        EXPECT_EQ(-2, XMLBuilder::FormXML(list, out, true, false));
        EXPECT_EQ("before", out);
    }
    // Without the hook the same records are written.
    std::string out;
    // All nine records go into the same string, each call adding to the end. The nine Owner
    // references counted below therefore stand for nine elements, and they are written although no
    // owner was set.
    for (Case const &c : cases)
        EXPECT_EQ(0, XMLBuilder::FormXML(c.record, out, false));
    EXPECT_EQ(9u, countOf(out, "<Owner "));
}

}  // namespace
