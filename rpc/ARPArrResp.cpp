/*
 * Turns the raw bytes of one received packet into header fields and an owned payload, undoing the
 * encodings its flag announces. processArrResponseBuffer drives the work: the header step sizes
 * and copies the payload, then the XDR and decompression steps each build a fresh buffer from the
 * current payload and swap it in through adoptPayload. Because each step reads what the previous
 * one left in payload and dataSize, the order matters and those two fields must change together.
 * Failures come back as negative codes; allocation uses nothrow new or catches bad_alloc.
 */
#include "rpc/ARPArrResp.h"

#include <cstring>
#include <new>
#include <vector>

#include "rpc/ARPCompression.h"

namespace {

// Widening each byte before the shift keeps a top byte of 0x80 or more out of a signed int's sign
// bit. Bytes 00 00 06 30 give 0x630, which is 1584.
uint32_t wordAt(unsigned char const *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Null means either no source or no memory. A source of size 0 still yields a one-byte buffer, so
// an empty payload stays distinguishable from a missing one.
unsigned char *copyOf(unsigned char const *src, uint32_t size)
{
    if (src == nullptr)
        return nullptr;
    unsigned char *p = new (std::nothrow) unsigned char[size > 0 ? size : 1];
    if (p != nullptr && size > 0)
        std::memcpy(p, src, size);
    return p;
}

} // namespace

// ---- ARPPacket ----

ARPPacket::~ARPPacket()
{
    delete[] payload;
}

ARPPacket::ARPPacket(ARPPacket const &other)
    : ARP(), tranxid(other.tranxid), dataSize(other.dataSize), payload(copyOf(other.payload, other.dataSize))
{
    // A failed copy cannot be reported from a constructor, so the size drops to 0 rather than
    // describing bytes that do not exist.
    if (payload == nullptr)
        dataSize = 0;
}

ARPPacket &ARPPacket::operator=(ARPPacket const &other)
{
    if (this != &other) {
        // The copy is made before the old payload is freed. If it fails, the object ends up with
        // no payload and size 0, not with its former contents.
        unsigned char *p = copyOf(other.payload, other.dataSize);
        delete[] payload;
        payload = p;
        tranxid = other.tranxid;
        dataSize = p != nullptr ? other.dataSize : 0;
    }
    return *this;
}

// The buffer must come from new[], because the destructor releases it with delete[]. It must not
// be the payload already held, which is freed first.
void ARPPacket::adoptPayload(unsigned char *buffer, uint32_t size)
{
    delete[] payload;
    payload = buffer;
    dataSize = buffer != nullptr ? size : 0;
}

// ---- ARPArrResp ----

int ARPArrResp::extractPayloadFromBuffer(unsigned char const *buffer, size_t length)
{
    // dataSize must already hold the announced size. Testing the length against the header size
    // first keeps the unsigned subtraction from wrapping.
    if (buffer == nullptr || length < ARP_HEADER_SIZE || length - ARP_HEADER_SIZE != dataSize)
        return ARP_DECODE_ERROR;
    unsigned char *p = new (std::nothrow) unsigned char[dataSize > 0 ? dataSize : 1];
    if (p == nullptr)
        return ARP_OUT_OF_MEM_ERROR;
    if (dataSize > 0)
        std::memcpy(p, buffer + ARP_HEADER_SIZE, dataSize);
    adoptPayload(p, dataSize);
    return 0;
}

int ARPArrResp::arrDecodeHeader(unsigned char const *buffer, size_t length)
{
    if (buffer == nullptr)
        return ARP_BAD_PARAM_ERROR;
    if (length < ARP_HEADER_SIZE)
        return ARP_DECODE_ERROR;
    cmd = wordAt(buffer);
    tranxid = wordAt(buffer + 4);
    seqid = wordAt(buffer + 8);
    uint32_t size = wordAt(buffer + 12);
    offset = wordAt(buffer + 16);
    flag = wordAt(buffer + 20);
    retCode = wordAt(buffer + 24);
    checkSum = wordAt(buffer + 28);
    for (int i = 0; i < 4; ++i)
        reserved[i] = wordAt(buffer + 32 + 4 * i);
    // Set before the checks below, so even a refused packet lets a caller see which transaction it
    // named.
    m_headerDecoded = true;
    // The payload is exactly what follows the header; a packet that announces
    // more or less than arrived is refused rather than read past its end.
    if (size != length - ARP_HEADER_SIZE || size > ARP_MAX_PAYLOAD)
        return ARP_DECODE_ERROR;
    if (seqid < 1 || seqid > ARP_MAX_PACKETS)
        return ARP_DECODE_ERROR;
    // Drops the payload of an earlier decode. This also zeroes dataSize, so the new size has to be
    // stored afterwards.
    adoptPayload(nullptr, 0);
    dataSize = size;
    return extractPayloadFromBuffer(buffer, length);
}

int ARPArrResp::arrDecodePayload(int kind)
{
    if (kind == ARP_PAYLOAD_XDR)
        return arrXDRDecodePayload();
    return ARP_DECODE_ERROR;
}

int ARPArrResp::arrXDRDecodePayload()
{
    if (cmd != ARP_CMD_PORTLOG && cmd != ARP_CMD_SWITCH_COMMAND)
        return ARP_XDR_DECODE_ERROR;
    if (payload == nullptr)
        return ARP_XDR_DECODE_ERROR;
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(payload), dataSize, XDR_DECODE);
    int rc = arrXDRDecodePortlog(xdrs);
    xdr_destroy(&xdrs);
    return rc;
}

int ARPArrResp::arrXDRDecodePortlog(XDR &xdrs)
{
    // The record is a count and one 4-byte unit per character. The count is
    // checked against the bytes that arrived before the decoder sizes memory by it.
    if (payload == nullptr || dataSize < 4)
        return ARP_XDR_DECODE_ERROR;
    uint32_t count = wordAt(payload);
    // Dividing the available bytes avoids the overflow that count * 4 could suffer. With dataSize
    // 24 the limit is (24 - 4) / 4 = 5 characters.
    if (count > (dataSize - 4) / 4)
        return ARP_XDR_DECODE_ERROR;

    apiPortLogStr record;
    // XDR decoding allocates when the array pointer is null, and xdr_free inspects the same
    // pointer after a failure, so the record must start zeroed.
    std::memset(&record, 0, sizeof record);
    if (!arp_xdr_apiPortLogStr(&xdrs, &record)) {
        xdr_free(reinterpret_cast<xdrproc_t>(arp_xdr_apiPortLogStr), reinterpret_cast<char *>(&record));
        return ARP_XDR_DECODE_ERROR;
    }
    uint32_t n = record.apiPortLogStr_len;
    // The text moves to a new[] buffer because the record's memory belongs to the XDR library and
    // has to go back through xdr_free.
    unsigned char *text = new (std::nothrow) unsigned char[n > 0 ? n : 1];
    if (text == nullptr) {
        xdr_free(reinterpret_cast<xdrproc_t>(arp_xdr_apiPortLogStr), reinterpret_cast<char *>(&record));
        return ARP_OUT_OF_MEM_ERROR;
    }
    if (n > 0)
        std::memcpy(text, record.apiPortLogStr_val, n);
    xdr_free(reinterpret_cast<xdrproc_t>(arp_xdr_apiPortLogStr), reinterpret_cast<char *>(&record));
    adoptPayload(text, n);
    return 0;
}

int ARPArrResp::arrDecompressPayload()
{
    // The decompressor works from the current payload, so that buffer is replaced only after the
    // loop has finished.
    ARPDecompressor dec(payload, static_cast<int>(dataSize));
    std::vector<char> line;
    std::vector<unsigned char> out;
    try {
        line.resize(static_cast<size_t>(dec.lineCapacityNeeded()));
    } catch (std::bad_alloc const &) {
        return ARP_GENERIC;
    }
    for (;;) {
        int n = dec.getDecompressedLine(line.data(), static_cast<int>(line.size()));
        if (n == 0)
            break;
        if (n < 0)
            return n;   // a damaged stream fails the packet instead of passing on a cut text
        // Checked before the line is appended, so the collected text stays within the response
        // limit however far the input expands.
        if (out.size() + static_cast<size_t>(n) > ARP_MSG_BUFFER_SIZE)
            return ARP_DECOMPRESSION_ERROR;
        try {
            out.insert(out.end(), line.data(), line.data() + n);
        } catch (std::bad_alloc const &) {
            return ARP_OUT_OF_MEM_ERROR;
        }
    }
    uint32_t size = static_cast<uint32_t>(out.size());
    unsigned char *text = new (std::nothrow) unsigned char[size > 0 ? size : 1];
    if (text == nullptr)
        return ARP_OUT_OF_MEM_ERROR;
    if (size > 0)
        std::memcpy(text, out.data(), size);
    adoptPayload(text, size);
    return 0;
}

// With flag 0x6 the XDR record is unwrapped first and its characters are then decompressed.
// Detailed codes of the steps are folded: running out of memory in the XDR step, for example, is
// returned as -8.
int ARPArrResp::processArrResponseBuffer(unsigned char const *buffer, size_t length)
{
    if (buffer == nullptr)
        return ARP_BAD_PARAM_ERROR;
    if (arrDecodeHeader(buffer, length) != 0)
        return ARP_DECODE_ERROR;
    if ((flag & ARP_FLAG_XDR) != 0 && arrDecodePayload(ARP_PAYLOAD_XDR) != 0)
        return ARP_DECODE_ERROR;
    if ((flag & ARP_FLAG_COMPRESSED) != 0 && arrDecompressPayload() != 0)
        return ARP_DECOMPRESSION_ERROR;
    return 0;
}

extern "C" bool_t arp_xdr_apiPortLogStr(XDR *xdrs, apiPortLogStr *record)
{
    return xdr_apiPortLogStr(xdrs, record);
}
