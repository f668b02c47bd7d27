// One packet of an asynchronous response. Switches deliver large responses
// (switch logs, port logs, switch command output) over separate TCP
// connections, one packet per connection:
//
//   bytes 0-47   twelve big-endian 32-bit words: cmd, tranxid, seqid, size,
//                offset, flag, retCode, checkSum, four reserved words
//   bytes 48-    `size` payload bytes; by `flag` an XDR port-log record
//                (0x4), line-compressed text (0x2), or both (XDR first)
//
// flag 0x1 marks the last packet of a response. Packets are decoded only
// within the bytes that arrived: the announced size must match them exactly.
#ifndef RPC_ARPARRRESP_H
#define RPC_ARPARRRESP_H

#include <cstddef>
#include <cstdint>

#include <rpc/rpc.h>

#include "remapi.h"

// Results of the receiver. The error table names them ERR_ARP_BASE (-4000)
// minus the same number.
enum ARPResult : int {
    ARP_OK = 0,
    ARP_GENERIC = -1,
    ARP_TOO_MANY_CLIENTS = -2,
    ARP_LISTEN_ERROR = -3,
    ARP_BIND_ERROR = -4,
    ARP_GETSOCKNAME_ERROR = -5,
    ARP_SOCKET_ERROR = -6,
    ARP_ENCODE_ERROR = -7,
    ARP_DECODE_ERROR = -8,
    ARP_REQUEST_TIMEOUT = -9,
    ARP_BAD_PARAM_ERROR = -10,
    ARP_OUT_OF_MEM_ERROR = -11,
    ARP_FORMAT_ERROR = -12,
    ARP_COMPRESSION_ERROR = -13,
    ARP_DECOMPRESSION_ERROR = -14,
    ARP_MSG_BUFFER_FULL_ERROR = -15,
    ARP_TOO_MANY_MESSAGES = -16,
    ARP_XDR_DECODE_ERROR = -17,
    ARP_FILE_WRITE_ERROR = -18,
};

// Packet layout and limits.
inline constexpr uint32_t ARP_HEADER_SIZE = 48;
inline constexpr uint32_t ARP_RECV_BUFFER_SIZE = 32768;
inline constexpr uint32_t ARP_MAX_PAYLOAD = ARP_RECV_BUFFER_SIZE - ARP_HEADER_SIZE;
// Room of one assembled (or decompressed) response.
inline constexpr uint32_t ARP_MSG_BUFFER_SIZE = 3276800;
// Packets of one response are numbered 1 to this.
inline constexpr uint32_t ARP_MAX_PACKETS = 100;

inline constexpr uint32_t ARP_FLAG_LAST = 0x1;
inline constexpr uint32_t ARP_FLAG_COMPRESSED = 0x2;
inline constexpr uint32_t ARP_FLAG_XDR = 0x4;

// Commands whose XDR payload is a port-log record.
inline constexpr uint32_t ARP_CMD_PORTLOG = 255;
inline constexpr uint32_t ARP_CMD_SWITCH_COMMAND = 1584;

// Payload kind given to arrDecodePayload.
inline constexpr int ARP_PAYLOAD_XDR = 1;

// Root of the receiver's classes; no data, no virtual operations.
class ARP {};

// A transaction id and an owned payload.
class ARPPacket : private ARP {
public:
    ARPPacket() = default;
    ~ARPPacket();
    ARPPacket(ARPPacket const &other);
    ARPPacket &operator=(ARPPacket const &other);

    uint32_t getTranxid() const { return tranxid; }
    void setTranxid(uint32_t id) { tranxid = id; }
    uint32_t getDataSize() const { return dataSize; }
    void setDataSize(uint32_t size) { dataSize = size; }
    unsigned char *getPayload() const { return payload; }

    // Takes ownership of a new[] buffer of `size` bytes (the old one is freed).
    void adoptPayload(unsigned char *buffer, uint32_t size);

protected:
    uint32_t tranxid = 0;
    uint32_t dataSize = 0;
    unsigned char *payload = nullptr;
};

class ARPArrResp : public ARPPacket {
public:
    ARPArrResp() = default;
    virtual ~ARPArrResp() = default;
    ARPArrResp(ARPArrResp const &other) = default;
    ARPArrResp &operator=(ARPArrResp const &other) = default;

    // Copies the `size` bytes after the header into the payload: 0, or -11.
    virtual int extractPayloadFromBuffer(unsigned char const *buffer, size_t length);
    // Reads the header words and the payload. -10 without buffer; -8 when
    // fewer than 48 bytes arrived, the announced size is not exactly what
    // follows the header, or `seqid` is outside 1 to 100; else the result of
    // extractPayloadFromBuffer. Fields read before a failure are kept.
    virtual int arrDecodeHeader(unsigned char const *buffer, size_t length);
    // Kind 1 (XDR) decodes the XDR payload; any other kind: -8.
    virtual int arrDecodePayload(int kind);
    // Commands 255 and 1584 hold a port-log record; any other: -17.
    virtual int arrXDRDecodePayload();
    // Decodes one port-log record; the payload becomes its characters.
    virtual int arrXDRDecodePortlog(XDR &xdrs);
    // Replaces the payload by its decompressed text (exactly the text's bytes):
    // 0, -11 without memory, or the decoder's failure (-12, -14).
    virtual int arrDecompressPayload();

    // Decodes one received packet of `length` bytes: 0; -10 without buffer;
    // -8 header or XDR payload not decodable; -14 decompression failed.
    int processArrResponseBuffer(unsigned char const *buffer, size_t length);

    // True once the header words (up to checkSum) were read from a packet.
    bool headerDecoded() const { return m_headerDecoded; }

    uint32_t getCmd() const { return cmd; }
    void setCmd(uint32_t v) { cmd = v; }
    uint32_t getSeqid() const { return seqid; }
    void setSeqid(uint32_t v) { seqid = v; }
    uint32_t getSize() const { return dataSize; }
    void setSize(uint32_t v) { dataSize = v; }
    uint32_t getOffset() const { return offset; }
    void setOffset(uint32_t v) { offset = v; }
    uint32_t getFlag() const { return flag; }
    void setFlag(uint32_t v) { flag = v; }
    uint32_t getRetCode() const { return retCode; }
    void setRetCode(uint32_t v) { retCode = v; }
    uint32_t getCheckSum() const { return checkSum; }
    void setCheckSum(uint32_t v) { checkSum = v; }

protected:
    uint32_t cmd = 0;
    uint32_t seqid = 0;
    uint32_t offset = 0;
    uint32_t flag = 0;
    uint32_t retCode = 0;
    uint32_t checkSum = 0;
    uint32_t reserved[4] = {0, 0, 0, 0};
    bool m_headerDecoded = false;
};

// The XDR routine of the port-log record used by the receiver (decode and free).
extern "C" bool_t arp_xdr_apiPortLogStr(XDR *xdrs, apiPortLogStr *record);

#endif
