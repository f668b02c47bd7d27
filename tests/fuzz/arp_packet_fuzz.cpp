// Fuzz target: asynchronous-response packets, decoded (header, XDR port-log
// record, decompression) and assembled into responses the way the
// receiver's workers do. The input is a sequence of packets, each preceded by
// its length (two bytes, big-endian). Most transaction ids are announced
// before their packets come, some are not. At the end every announced
// transaction is collected: then no slot may stay bound and no memory held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "rpc/ARPArrResp.h"
#include "rpc/ARPArrRespHandler.h"
#include "rpc/ARPSettings.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Limits small enough for a few packets to reach them.
    ARPSettings::setMessageMaxBytes(256 * 1024);
    ARPSettings::setReceiverMaxBytes(512 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    ARPArrRespHandler handler;
    std::set<uint32_t> announced;
    size_t pos = 0;
    int packets = 0;
    while (pos + 2 <= size && packets < 64) {
        size_t length = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        if (length > size - pos)
            length = size - pos;
        uint8_t const *bytes = data + pos;
        pos += length;
        ++packets;

        if (length >= 8) {
            uint32_t id = (uint32_t(bytes[4]) << 24) | (uint32_t(bytes[5]) << 16) | (uint32_t(bytes[6]) << 8) |
                          bytes[7];
            if (id % 4 != 3 && announced.insert(id).second)
                handler.expectResponse(id);
        }
        ARPArrResp packet;
        int r = packet.processArrResponseBuffer(bytes, length);
        if (r == 0 && packet.getRetCode() != 0)
            r = static_cast<int>(packet.getRetCode());
        if (r != 0) {
            if (packet.headerDecoded())
                handler.reportFailure(packet.getTranxid(), ARPArrRespHandler::WAIT_FAILED);
            continue;
        }
        if (packet.getDataSize() > ARP_MSG_BUFFER_SIZE)
            __builtin_trap();
        handler.assembleArpPkt(&packet);
        handler.checkARPMsgTimeout();
    }
    for (uint32_t id : announced) {
        char *text = nullptr;
        uint32_t length = 0;
        if (handler.callerWait(id, &text, &length, nullptr, 0) == ARPArrRespHandler::WAIT_DATA &&
            (text == nullptr || text[length] != '\0'))
            __builtin_trap();
        std::free(text);
    }
    if (handler.usedSlots() != 0 || handler.openMessages() != 0 || handler.heldBytes() != 0)
        __builtin_trap();
    return 0;
}
