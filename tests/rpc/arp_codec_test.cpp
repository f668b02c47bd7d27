// Decoding of asynchronous-response packets: header, XDR port-log record and
// line compression (both directions), with malformed and random input.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rpc/ARPArrResp.h"
#include "rpc/ARPCompression.h"
#include "support/arp_packets.h"

namespace {

using arptest::Bytes;

// Checks the decoding of response packets layer by layer: the 48-byte header, then the XDR record
// if flag 0x4 is set, then the line compression if flag 0x2 is set. decode() and payloadText()
// take a packet through ARPArrResp as a whole, while decompressAll() drives the decompressor
// alone, so that its own error codes and partial output can be seen. The compressor tests pin its
// exact bytes and then feed them back, because both sides must number their remembered lines
// alike. The last tests push damaged and random bytes through the same paths.
std::string payloadText(ARPArrResp const &p)
{
    // The length is passed explicitly, so stray zero bytes in the payload would show up in a
    // comparison instead of ending the string.
    return std::string(reinterpret_cast<char const *>(p.getPayload()), p.getDataSize());
}

int decode(ARPArrResp &p, Bytes const &b)
{
    return p.processArrResponseBuffer(b.data(), b.size());
}

// Decompresses a whole stream the way a packet payload is: lines joined.
int decompressAll(Bytes const &in, std::string &out)
{
    ARPDecompressor d(in.data(), static_cast<int>(in.size()));
    // The decompressor itself says how large the line buffer must be.
    std::vector<char> line(static_cast<size_t>(d.lineCapacityNeeded()));
    out.clear();
    for (;;) {
        int n = d.getDecompressedLine(line.data(), static_cast<int>(line.size()));
        // 0 means the end of the stream and a negative value an error. An empty line must
        // therefore not be answered with 0, or the lines after it would be lost. On an error, out
        // keeps the lines decoded before it.
        if (n <= 0)
            return n;
        out.append(line.data(), static_cast<size_t>(n));
    }
}

TEST(ARPHeader, FieldsAreReadBigEndianAndPayloadCopied)
{
    arptest::Header h;
    h.cmd = 0x630;
    // Four different bytes, so that any wrong byte order gives another number.
    h.tranxid = 0x01020304;
    h.seqid = 7;
    h.offset = 0x00010000;
    h.flag = 0x1;
    h.retCode = 0;
    // Not computed from the payload, yet the packet is accepted: decoding hands the checksum on
    // and does not compare it.
    h.checkSum = 0xdeadbeef;
    ARPArrResp p;
    ASSERT_EQ(0, decode(p, arptest::packet(h, arptest::bytesOf("hello"))));
    EXPECT_EQ(0x630u, p.getCmd());
    EXPECT_EQ(0x01020304u, p.getTranxid());
    EXPECT_EQ(7u, p.getSeqid());
    EXPECT_EQ(5u, p.getSize());
    EXPECT_EQ(0x10000u, p.getOffset());
    EXPECT_EQ(1u, p.getFlag());
    EXPECT_EQ(0xdeadbeefu, p.getCheckSum());
    EXPECT_EQ("hello", payloadText(p));

    ARPArrResp copy(p);   // deep copy
    // Each object needs its own buffer, so that the copy's payload does not depend on the
    // original.
    EXPECT_NE(copy.getPayload(), p.getPayload());
    EXPECT_EQ("hello", payloadText(copy));
    EXPECT_EQ(7u, copy.getSeqid());
}

TEST(ARPHeader, MalformedPacketsAreRefusedWithinTheirBytes)
{
    Bytes good = arptest::packet(arptest::Header{}, arptest::bytesOf("abcd"));
    struct Case {
        char const *name;
        Bytes bytes;
        int expect;
    };
    arptest::Header longer;
    // A size set here replaces the payload's real length in the header: 10 announced against 4
    // sent. The decoder wants the two to be equal, so announcing 2 is refused as well.
    longer.size = 10;   // announces more than arrived
    arptest::Header shorter;
    shorter.size = 2;   // announces less than arrived
    arptest::Header seq0;
    seq0.seqid = 0;
    arptest::Header seq101;
    seq101.seqid = 101;
    arptest::Header huge;
    // In 32-bit arithmetic this size plus the 48 header bytes wraps round to 47, which would seem
    // to fit into the 48 bytes that arrive.
    huge.size = 0xFFFFFFFF;
    std::vector<Case> cases = {
        {"one byte", {0x00}, ARP_DECODE_ERROR},
        {"header cut short", Bytes(good.begin(), good.begin() + 47), ARP_DECODE_ERROR},
        {"payload cut short", Bytes(good.begin(), good.end() - 1), ARP_DECODE_ERROR},
        {"size larger than arrived", arptest::packet(longer, arptest::bytesOf("abcd")), ARP_DECODE_ERROR},
        {"size smaller than arrived", arptest::packet(shorter, arptest::bytesOf("abcd")), ARP_DECODE_ERROR},
        {"size word huge", arptest::packet(huge, {}), ARP_DECODE_ERROR},
        {"seqid 0", arptest::packet(seq0, arptest::bytesOf("x")), ARP_DECODE_ERROR},
        {"seqid 101", arptest::packet(seq101, arptest::bytesOf("x")), ARP_DECODE_ERROR},
        {"empty payload", arptest::packet(arptest::Header{}, {}), 0},
        {"good", good, 0},
    };
    for (auto const &c : cases) {
        // A new object for each case, so that no field of an earlier packet can influence the
        // result.
        ARPArrResp p;
        EXPECT_EQ(c.expect, decode(p, c.bytes)) << c.name;
    }
    ARPArrResp p;
    // A null buffer is a caller's mistake and has its own code; a valid pointer with length 0
    // counts as a packet cut short.
    EXPECT_EQ(ARP_BAD_PARAM_ERROR, p.processArrResponseBuffer(nullptr, 100));
    unsigned char none = 0;
    EXPECT_EQ(ARP_DECODE_ERROR, p.processArrResponseBuffer(&none, 0));
}

// The size check fails (99 announced, 2 present) only after the header fields were stored. The id
// must survive, because the failure is reported to the waiting requester under it.
TEST(ARPHeader, FailedPacketKeepsItsTransactionForTheFailureReport)
{
    arptest::Header h;
    h.tranxid = 42;
    h.size = 99;
    ARPArrResp p;
    EXPECT_EQ(ARP_DECODE_ERROR, decode(p, arptest::packet(h, arptest::bytesOf("ab"))));
    EXPECT_TRUE(p.headerDecoded());
    EXPECT_EQ(42u, p.getTranxid());
}

TEST(ARPXdr, PortLogRecordBecomesItsCharacters)
{
    // Both commands carry port-log records; 1584 is the 0x630 of the header test.
    for (uint32_t cmd : {255u, 1584u}) {
        arptest::Header h;
        h.cmd = cmd;
        h.flag = 0x4;
        ARPArrResp p;
        ASSERT_EQ(0, decode(p, arptest::packet(h, arptest::xdrPortLog(arptest::bytesOf("port log\n")))));
        EXPECT_EQ("port log\n", payloadText(p));
        // Nine characters remain: the count word in front of them is not part of the data.
        EXPECT_EQ(9u, p.getDataSize());
    }
}

TEST(ARPXdr, UndecodableRecordsFail)
{
    arptest::Header h;
    h.flag = 0x4;
    arptest::Header other = h;
    other.cmd = 100;   // not a port-log command
    Bytes record = arptest::xdrPortLog(arptest::bytesOf("abc"));
    Bytes countTooBig = record;
    // The count is a big-endian 32-bit word at the start of the record, so byte 3 is its lowest
    // byte and the count becomes 200.
    countTooBig[3] = 200;   // 200 characters announced, 3 present
    Bytes countHuge = record;
    // Rounding this count up to a multiple of four, as XDR pads, would wrap to 0 in 32 bits; it
    // has to be refused before such arithmetic is relied on.
    countHuge[0] = countHuge[1] = countHuge[2] = countHuge[3] = 0xFF;
    struct Case {
        char const *name;
        Bytes bytes;
    } cases[] = {
        {"other command", arptest::packet(other, record)},
        {"count beyond the bytes", arptest::packet(h, countTooBig)},
        {"count 2^32-1", arptest::packet(h, countHuge)},
        {"record cut", arptest::packet(h, Bytes(record.begin(), record.end() - 2))},
        {"no count", arptest::packet(h, Bytes{0, 0})},
    };
    for (auto const &c : cases) {
        ARPArrResp p;
        EXPECT_EQ(ARP_DECODE_ERROR, decode(p, c.bytes)) << c.name;
    }
    ARPArrResp p;
    // Decoding a payload on an object that never received a packet must fail too.
    EXPECT_EQ(ARP_DECODE_ERROR, p.arrDecodePayload(2));
}

TEST(ARPXdr, XdrIsDecodedBeforeDecompression)
{
    arptest::Header h;
    h.cmd = 255;
    // The text is compressed first and wrapped in the record afterwards, so decoding goes the
    // other way round. Decompressing first would take the count word for compressed text.
    h.flag = 0x4 | 0x2;
    ARPArrResp p;
    ASSERT_EQ(0, decode(p, arptest::packet(h, arptest::xdrPortLog(arptest::compress("line one\nline two\n")))));
    EXPECT_EQ("line one\nline two\n", payloadText(p));
}

TEST(ARPDecompress, TwoLinesWithACopyRebuildExactly)
{
    arptest::Header h;
    h.flag = 0x2;
    ARPArrResp p;
    ASSERT_EQ(0, decode(p, arptest::packet(h, Bytes{0x61, 0x62, 0x63, 0x80, 0x82, 0x00, 0x64, 0x80})));
    // The size is exactly the text's: no zero bytes trail the lines.
    EXPECT_EQ(6u, p.getDataSize());
    EXPECT_EQ("abcabd", payloadText(p));
}

// A byte above 0x80 is a copy code whose low seven bits give the length, and the byte after it
// names the line, 0 being the newest. In the first line there is nothing to copy from, so 0x85
// stands for itself there. Later, a line not remembered, a copy longer than its source or a code
// without its line byte is a format error.
TEST(ARPDecompress, StreamCases)
{
    struct Case {
        char const *name;
        Bytes in;
        int result;   // 0 or the failure
        // For a failing stream, the text of the lines completed before the damage.
        std::string text;
    } cases[] = {
        {"first line taken literally", {0x61, 0x85, 0x01, 0x80}, 0, std::string("a\x85\x01")},
        {"runs of 0x80 make no lines", {0x80, 0x80, 0x61, 0x80, 0x80, 0x80, 0x62, 0x80, 0x80}, 0, "ab"},
        {"last line without 0x80", {0x61, 0x80, 0x62}, 0, "ab"},
        {"empty input", {}, 0, ""},
        {"back reference to no line", {0x61, 0x62, 0x63, 0x80, 0x83, 0x01, 0x80}, ARP_FORMAT_ERROR, "abc"},
        {"copy beyond the named line", {0x61, 0x62, 0x80, 0x83, 0x00, 0x80}, ARP_FORMAT_ERROR, "ab"},
        {"copy code as last byte", {0x61, 0x80, 0x81}, ARP_FORMAT_ERROR, "a"},
    };
    for (auto const &c : cases) {
        std::string out;
        EXPECT_EQ(c.result, decompressAll(c.in, out)) << c.name;
        EXPECT_EQ(c.text, out) << c.name;
    }
}

TEST(ARPDecompress, DamagedStreamFailsThePacket)
{
    arptest::Header h;
    h.flag = 0x2;
    ARPArrResp p;
    EXPECT_EQ(ARP_DECOMPRESSION_ERROR, decode(p, arptest::packet(h, Bytes{0x61, 0x62, 0x63, 0x80, 0x83, 0x05, 0x80})));
}

TEST(ARPDecompress, RingKeeps127LinesAndNamesTheOldestWith126)
{
    // 128 lines "L000".."L127" then a line copying 4 characters from r = 126
    // (the oldest remembered line, L001) and one naming r = 127 (gone).
    Bytes in;
    for (int i = 0; i < 128; ++i) {
        char t[8];
        snprintf(t, sizeof t, "L%03d", i);
        // Four characters without the terminator, which would otherwise become part of the line.
        in.insert(in.end(), t, t + 4);
        in.push_back(0x80);
    }
    Bytes ok = in;
    ok.insert(ok.end(), {0x84, 126, 0x80});
    std::string out;
    EXPECT_EQ(0, decompressAll(ok, out));
    EXPECT_EQ("L001", out.substr(out.size() - 4));

    Bytes gone = in;
    // One step further back would be L000, which is already overwritten, so the copy must fail and
    // not return a newer line's text.
    gone.insert(gone.end(), {0x84, 127, 0x80});
    EXPECT_EQ(ARP_FORMAT_ERROR, decompressAll(gone, out));
}

TEST(ARPCompress, LongLineIsCutTo255)
{
    std::vector<unsigned char> out(4096);
    ARPCompressor c(out.data(), static_cast<int>(out.size()));
    std::string line(300, 'x');
    // compressLine() shortens an overlong line in the caller's buffer, which must therefore be
    // writable and end with a terminator; strlen() below sees the cut.
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    ASSERT_EQ(0, c.compressLine(buf.data()));
    EXPECT_EQ(255u, strlen(buf.data()));
    EXPECT_EQ(256, c.getCompressorOlen());   // 255 literals and the end byte
}

// A copy costs two bytes, its code and its line number, so a run of two characters would gain
// nothing and stays literal. Among equally long matches the lowest line number is taken.
TEST(ARPCompress, CopiesOnlyRunsOfThreeAndPrefersTheNewestLine)
{
    std::vector<unsigned char> out(4096);
    ARPCompressor c(out.data(), static_cast<int>(out.size()));
    char l1[] = "abcdef";
    char l2[] = "abcdeX";
    char l3[] = "abcdeY";   // "abcde" in both earlier lines: r = 0 (l2) wins
    char l4[] = "abZ";      // a run of 2 stays literal
    for (char *l : {l1, l2, l3, l4})
        ASSERT_EQ(0, c.compressLine(l));
    // Only the bytes counted by the compressor are output; the rest of the vector is still its
    // initial zeros.
    Bytes got(out.begin(), out.begin() + c.getCompressorOlen());
    Bytes want = {'a', 'b', 'c', 'd', 'e', 'f', 0x80,
                  0x85, 0x00, 'X', 0x80,    // l2: "abcde" from l1, the only remembered line
                  0x85, 0x00, 'Y', 0x80,    // l3: l2 (r = 0) and l1 (r = 1) tie; the newer wins
                  'a', 'b', 'Z', 0x80};     // l4: a run of 2 stays literal
    EXPECT_EQ(want, got);
}

TEST(ARPCompress, FullOutputIsRefused)
{
    // Room is checked against the longest possible result and not against the line at hand: 255
    // literals and the end byte make 256. "abc" takes 4 of the 260 bytes, and the 256 left no
    // longer suffice, though the line itself is short.
    std::vector<unsigned char> out(260);
    ARPCompressor c(out.data(), static_cast<int>(out.size()));
    char line[] = "abc";
    EXPECT_EQ(0, c.compressLine(line));        // 260 bytes of room: written
    EXPECT_EQ(ARP_COMPRESSION_ERROR, c.compressLine(line));   // 256 left: refused
    // A refused line leaves the output length as it was, so what was written before remains
    // usable.
    EXPECT_EQ(4, c.getCompressorOlen());
}

// An empty line is a line of the ring on both sides, so the back references
// after one name the lines the compressor meant (a decoder that skipped it
// would rebuild "AAAA1x" below from "ZZZZZ0" as "ZZZZZx", without an error).
TEST(ARPCompress, EmptyLinesKeepBothRingsInStep)
{
    struct Case {
        char const *name;
        std::vector<std::string> lines;
    } const cases[] = {
        {"empty line between", {"ZZZZZ0", "AAAA1", "BBBB2", "", "CCCC3", "AAAA1x"}},
        {"empty first lines", {"", "", "AAAA1", "AAAA1y"}},
        {"empty lines at the end", {"abcd", "abce", "", ""}},
        {"runs of empty lines", {"port 1 up", "", "", "", "port 2 up", "port 1 down", "", "port 2 down"}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> out(8192);
        ARPCompressor z(out.data(), static_cast<int>(out.size()));
        std::string want;
        for (std::string const &l : c.lines) {
            std::vector<char> buf(l.begin(), l.end());
            buf.push_back('\0');
            ASSERT_EQ(0, z.compressLine(buf.data()));
            // An empty line adds nothing to the expected text, so a miscount shows only through a
            // later line that copies from the wrong source.
            want += l;
        }
        arptest::Header h;
        h.flag = 0x2;
        ARPArrResp p;
        Bytes stream(out.begin(), out.begin() + z.getCompressorOlen());
        ASSERT_EQ(0, decode(p, arptest::packet(h, stream)));
        EXPECT_EQ(want, payloadText(p));
    }
}

TEST(ARPCompress, RoundTripTable)
{
    std::string many;
    // 300 lines overrun the ring of 127 more than twice, so copies must stay correct after old
    // lines were replaced.
    for (int i = 0; i < 300; ++i)
        many += "port " + std::to_string(i % 7) + " state online speed 8G link " + std::to_string(i) + "\n";
    std::string wide;
    // 254 letters and the newline make 255 characters, the longest line that is not cut. Each line
    // has its own letter, so there is nothing to copy from earlier ones.
    for (int i = 0; i < 10; ++i)
        wide += std::string(254, static_cast<char>('a' + i)) + "\n";
    char const *cases[] = {
        "single line\n",
        "abc\nabd\n",
        "same\nsame\nsame\nsame\n",
        "no trailing newline",
        "x\ny\nz\n",
        "\t tabs and  blanks \n\t tabs and  blanks!\n",
    };
    std::vector<std::string> texts(std::begin(cases), std::end(cases));
    texts.push_back(many);
    texts.push_back(wide);
    for (auto const &t : texts) {
        Bytes z = arptest::compress(t);
        ASSERT_FALSE(z.empty()) << t;
        std::string back;
        EXPECT_EQ(0, decompressAll(z, back));
        EXPECT_EQ(t, back);
    }
    // Storing everything as literals would also survive the round trip; only the size shows that
    // copies are really made.
    EXPECT_LT(arptest::compress(many).size(), many.size() / 2);   // repeats are copied
}

// Random and damaged input never reads or writes outside the buffers
// (checked by the sanitizers) and never reports a decoded packet it cannot hold.
TEST(ARPFuzz, RandomAndTruncatedPackets)
{
    // A fixed seed, so that a failing iteration can be repeated.
    std::mt19937 rng(12345);
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + " of the port log\n";
    std::vector<Bytes> seeds;
    for (bool z : {false, true})
        for (bool x : {false, true})
            for (Bytes const &b : arptest::response(9, text, 4000, z, x, 255))
                seeds.push_back(b);
    for (int iter = 0; iter < 3000; ++iter) {
        Bytes b = seeds[rng() % seeds.size()];
        switch (rng() % 4) {
        case 0:   // truncate
            // The new length runs from 0 to the full size, so the empty and the untouched packet
            // both occur.
            b.resize(rng() % (b.size() + 1));
            break;
        case 1:   // flip bytes
            // The limit is drawn anew at each pass, so between one and eight bytes change, small
            // numbers more often.
            for (int k = 0; k < 1 + static_cast<int>(rng() % 8); ++k)
                if (!b.empty())
                    b[rng() % b.size()] = static_cast<unsigned char>(rng());
            break;
        // Purely random bytes rarely pass the size check. With a header that fits the body, they
        // get through to the XDR and compression decoding; the flags 0 to 7 cover each combination
        // of the three low bits.
        case 2: {   // random payload behind a consistent header
            Bytes body(rng() % 600);
            for (auto &c : body)
                c = static_cast<unsigned char>(rng());
            arptest::Header h;
            h.cmd = (rng() & 1) ? 255 : 7;
            h.flag = rng() % 8;
            b = arptest::packet(h, body);
            break;
        }
        default:   // all random
            b.resize(rng() % 200);
            for (auto &c : b)
                c = static_cast<unsigned char>(rng());
        }
        ARPArrResp p;
        int r = decode(p, b);
        if (r == 0) {
            // Success implies that at least a whole 48-byte header was there.
            ASSERT_GE(b.size(), 48u);
            ASSERT_LE(p.getDataSize(), ARP_MSG_BUFFER_SIZE);
            if (p.getDataSize() > 0) {
                ASSERT_NE(nullptr, p.getPayload());
            }
        } else {
            // The decompressor's own format error must not come out of the packet decoder; only
            // these two codes may.
            ASSERT_TRUE(r == ARP_DECODE_ERROR || r == ARP_DECOMPRESSION_ERROR) << r;
        }
    }
}

TEST(ARPFuzz, RandomCompressedStreams)
{
    std::mt19937 rng(777);
    for (int iter = 0; iter < 2000; ++iter) {
        Bytes in(rng() % 400);
        for (auto &c : in) {
            unsigned v = rng() % 10;
            // About 20 % line ends, 20 % bytes from 0x80 up, which are mostly copy codes, 10 %
            // values from 0 to 129 and 50 % letters. The small values serve as line numbers on
            // both sides of the last valid one, 126, so that copies sometimes succeed and
            // sometimes fail.
            c = static_cast<unsigned char>(v < 2 ? 0x80 : v < 4 ? 0x80 | (rng() & 0x7F) : v < 5 ? rng() % 130 : 'a' + rng() % 26);
        }
        std::string out;
        int r = decompressAll(in, out);
        // Here the decompressor is called without a packet around it, so its format error may
        // appear directly.
        ASSERT_TRUE(r == 0 || r == ARP_FORMAT_ERROR || r == ARP_DECOMPRESSION_ERROR) << r;
    }
}

} // namespace
