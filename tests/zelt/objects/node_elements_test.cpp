// The codes and bounded reads of the node, N-port and device records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "switchcalls/NameServerCalls.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/objects/NodeElements.h"

using namespace nodecodes;

TEST(NodeCodes, PortAndDeviceTypes) {
    struct {
        unsigned code;
        uint16_t type;
    } ports[] = {{0, 320}, {1, 324}, {2, 325}, {3, 320}, {7, 320}, {0x81, 320}};
    for (auto const& c : ports) EXPECT_EQ(c.type, nportTypeOf(c.code)) << c.code;

    struct {
        unsigned char byte;
        uint16_t type;
    } devices[] = {{0x00, 1584}, {0x01, 1584}, {0x04, 1584}, {0x05, 1584}, {0x07, 1584}, {0x08, 1585},
                   {0x0c, 1585}, {0x0d, 1585}, {0x03, 1},    {0x1f, 1},    {0x28, 1585}, {0xe0, 1584}};
    for (auto const& c : devices) EXPECT_EQ(c.type, deviceTypeOf(c.byte)) << int(c.byte);
}

// The loop bitmap starts at byte 20; loop index i is bit 0x80 >> (i % 8) of
// byte 20 + i / 8, and nothing past the reply is read.
TEST(NodeCodes, LoopBitmapIsReadWithinTheReply) {
    unsigned char const alpa = 0xe8;
    int index = fcALPA2Index(alpa);
    ASSERT_GT(index, 0);
    std::vector<unsigned char> reply(36, 0);
    reply[20 + index / 8] = static_cast<unsigned char>(0x80 >> (index % 8));
    EXPECT_TRUE(loopBitmapMarks(reply.data(), reply.size(), 0x0100e8));
    EXPECT_FALSE(loopBitmapMarks(reply.data(), reply.size(), 0x0100e4));  // another AL_PA
    // A reply too short to hold the bit: not marked, and the heap buffer is
    // not read beyond its end (ASan).
    std::vector<unsigned char> shortReply(reply.begin(), reply.begin() + 20 + index / 8);
    EXPECT_FALSE(loopBitmapMarks(shortReply.data(), shortReply.size(), 0x0100e8));
    // Every loop index lies within a whole reply.
    std::vector<unsigned char> full(36, 0xff);
    for (unsigned a = 0; a < 256; ++a) EXPECT_TRUE(loopBitmapMarks(full.data(), full.size(), a)) << a;
    EXPECT_FALSE(loopBitmapMarks(nullptr, 36, 0xe8));
}

// A switch's port-id list without a last flag ends with its block.
TEST(NodeCodes, PortIdListIsBoundedByItsBlock) {
    auto* list = static_cast<snsPortIdList*>(tnxlibMemAlloc(1, 2 * sizeof(snsPortIdList)));
    ASSERT_NE(nullptr, list);
    list[0] = {0, 0x010100};
    list[1] = {0, 0x010200};  // no entry is flagged last
    EXPECT_EQ((std::vector<uint32_t>{0x010100, 0x010200}), portIdsOf(list, 1));
    list[0].control = 0x80;
    EXPECT_EQ((std::vector<uint32_t>{0x010100}), portIdsOf(list, 1));
    EXPECT_EQ(0, freeMemoryObject(list));
    EXPECT_TRUE(portIdsOf(nullptr, 1).empty());
}

// Symbolic names are read within their field whatever the length word says.
TEST(NodeCodes, SymbolicPortNameStaysInItsField) {
    snsEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.portType = 2;
    entry.portId = 0x0100e8;
    std::memset(entry.portName, 0x21, 8);
    entry.classOfService = 0x108;
    entry.fc4Types[2] = 1;
    std::memset(entry.symPortName, 'A', sizeof entry.symPortName);
    entry.pad1 = 'B';
    entry.symPortNameLen = 1000;
    ObjTypeNPort record;
    std::memset(&record, 0, sizeof record);
    NPort_2_2 nport(nullptr);
    EXPECT_EQ(0, nport.CopyAttchPortAttr(&record, &entry));
    EXPECT_EQ(26, record.objType);
    EXPECT_EQ(325, record.PortType);
    EXPECT_EQ(0x0100e8u, record.PortId);
    EXPECT_EQ(8, record.ClassOfService);
    EXPECT_EQ(1, record.FC4Protocol[2]);
    EXPECT_EQ(0x21, record.WWN[7]);
    EXPECT_EQ(std::string(255, 'A'), std::string(record.PortSymbolicName.text));
    EXPECT_EQ(255u, record.PortSymbolicName.length);

    entry.symPortNameLen = 4;
    std::memcpy(entry.symPortName, "ab\0d", 4);  // the text ends at its NUL
    EXPECT_EQ(0, nport.CopyAttchPortAttr(&record, &entry));
    EXPECT_STREQ("ab", record.PortSymbolicName.text);
    EXPECT_EQ(2u, record.PortSymbolicName.length);
}
