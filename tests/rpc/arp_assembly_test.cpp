// Assembly of asynchronous responses from their packets and the requesters'
// waits, on the handler alone (the listener tests feed it over sockets).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rpc/ARPArrRespHandler.h"
#include "rpc/ARPListener.h"
#include "rpc/ARPSettings.h"
#include "support/arp_packets.h"
#include "support/temp_files.h"

namespace {

using arptest::Bytes;

class ARPAssembly : public ::testing::Test {
protected:
    void TearDown() override { ARPSettings::resetDefaults(); }

    // The requester announces its transactions before it sends the requests.
    void expect(std::initializer_list<uint32_t> ids)
    {
        for (uint32_t id : ids)
            ASSERT_EQ(0, h.expectResponse(id)) << id;
    }

    // Decodes and places one packet, as a worker does.
    int feed(Bytes const &b)
    {
        ARPArrResp p;
        int r = p.processArrResponseBuffer(b.data(), b.size());
        if (r == 0 && p.getRetCode() != 0)
            r = static_cast<int>(p.getRetCode());
        if (r != 0)
            return h.reportFailure(p.getTranxid(), ARPArrRespHandler::WAIT_FAILED), r;
        return h.assembleArpPkt(&p);
    }

    static Bytes part(uint32_t id, uint32_t seq, uint32_t offset, std::string const &text, bool last)
    {
        arptest::Header hd;
        hd.tranxid = id;
        hd.seqid = seq;
        hd.offset = offset;
        hd.flag = last ? 1u : 0u;
        return arptest::packet(hd, arptest::bytesOf(text));
    }

    // Waits (0 s: only what is there) and returns the answer and the text.
    int take(uint32_t id, std::string &text, int seconds = 0)
    {
        char *data = nullptr;
        uint32_t size = 0;
        int r = h.callerWait(id, &data, &size, nullptr, seconds);
        text.assign(data != nullptr ? data : "", size);
        if (data != nullptr) {
            EXPECT_EQ('\0', data[size]);   // the spare byte holds a terminator
        }
        std::free(data);
        return r;
    }

    ARPArrRespHandler h;
};

TEST_F(ARPAssembly, CompleteOnlyWhenEveryPacketUpToTheLastArrived)
{
    // Order 3 (last), 1: packet 2 is still missing, so nothing is handed over.
    expect({20});
    feed(part(20, 3, 8, "CCCC", true));
    feed(part(20, 1, 0, "AAAA", false));
    std::string text;
    EXPECT_EQ(-1, take(20, text));
    // A waiter that gave up means later packets are dropped; start again.
    h.expectResponse(20);
    feed(part(20, 3, 8, "CCCC", true));
    feed(part(20, 1, 0, "AAAA", false));
    EXPECT_EQ(1, h.openMessages());
    feed(part(20, 2, 4, "BBBB", false));
    EXPECT_EQ(0, h.openMessages());
    EXPECT_EQ(0, take(20, text));
    EXPECT_EQ("AAAABBBBCCCC", text);
}

TEST_F(ARPAssembly, RepeatedPacketsArePlacedOnce)
{
    expect({30});
    feed(part(30, 1, 0, "one.", false));
    feed(part(30, 1, 0, "one.", false));
    feed(part(30, 2, 4, "two.", false));
    feed(part(30, 1, 0, "one.", false));
    EXPECT_EQ(1, h.openMessages());   // a repeat does not stand in for packet 3
    feed(part(30, 3, 8, "end", true));
    feed(part(30, 3, 8, "end", true));   // after completion: dropped
    std::string text;
    EXPECT_EQ(0, take(30, text));
    EXPECT_EQ("one.two.end", text);
}

TEST_F(ARPAssembly, SingleLastPacketCompletesAtOnce)
{
    expect({40});
    feed(part(40, 1, 0, "all", true));
    std::string text;
    EXPECT_EQ(0, take(40, text));
    EXPECT_EQ("all", text);
}

TEST_F(ARPAssembly, EveryIdFrom16To255WorksAndTransactionsNeverMerge)
{
    // Ids that share id mod 99 are open at the same time, interleaved.
    for (uint32_t base = 16; base <= 255; base += 60) {
        std::vector<uint32_t> ids;
        for (uint32_t id = base; id < base + 60 && id <= 255; ++id)
            ids.push_back(id);
        auto head = [](uint32_t id) { return "id" + std::to_string(id) + ":"; };
        for (uint32_t id : ids)
            ASSERT_EQ(0, h.expectResponse(id)) << id;
        for (uint32_t id : ids)
            ASSERT_EQ(0, feed(part(id, 1, 0, head(id), false))) << id;
        for (uint32_t id : ids) {
            uint32_t offset = static_cast<uint32_t>(head(id).size());
            ASSERT_EQ(0, feed(part(id, 2, offset, "tail" + std::to_string(id), true))) << id;
        }
        for (uint32_t id : ids) {
            std::string text;
            ASSERT_EQ(0, take(id, text)) << id;
            EXPECT_EQ(head(id) + "tail" + std::to_string(id), text);
        }
    }
    EXPECT_EQ(0, h.usedSlots());
}

TEST_F(ARPAssembly, SameSlotIdsOfTheOldSchemeStaySeparate)
{
    // 5, 104 and 203 all give 5 for id mod 99.
    expect({5, 104, 203});
    feed(part(5, 1, 0, "five-", false));
    feed(part(104, 1, 0, "hundred-four-", false));
    feed(part(203, 1, 0, "two-o-three-", false));
    feed(part(104, 2, 13, "end", true));
    feed(part(5, 2, 5, "end", true));
    feed(part(203, 2, 12, "end", true));
    std::string a, b, c;
    EXPECT_EQ(0, take(5, a));
    EXPECT_EQ(0, take(104, b));
    EXPECT_EQ(0, take(203, c));
    EXPECT_EQ("five-end", a);
    EXPECT_EQ("hundred-four-end", b);
    EXPECT_EQ("two-o-three-end", c);
}

TEST_F(ARPAssembly, ResultAfterTheRequesterGaveUpIsNotHandedToTheNext)
{
    std::string text;
    expect({50});
    feed(part(50, 1, 0, "old-", false));
    EXPECT_EQ(-1, take(50, text, 1));       // gives up; the open message goes too
    EXPECT_EQ(0, h.openMessages());
    EXPECT_EQ(1, feed(part(50, 2, 4, "late", true)));   // dropped
    EXPECT_EQ(1, feed(part(50, 1, 0, "old-", false)));
    EXPECT_EQ(-1, take(50, text));          // the next requester gets nothing stale
    EXPECT_EQ("", text);

    // A new request announced for the id is received normally.
    h.expectResponse(50);
    EXPECT_EQ(0, feed(part(50, 1, 0, "new", true)));
    EXPECT_EQ(0, take(50, text));
    EXPECT_EQ("new", text);
}

TEST_F(ARPAssembly, WaiterIsWokenByTheLastPacket)
{
    std::string text;
    int answer = 99;
    expect({60});
    std::thread waiter([&] { answer = take(60, text, 20); });
    feed(part(60, 2, 3, "def", true));
    feed(part(60, 1, 0, "abc", false));
    waiter.join();
    EXPECT_EQ(0, answer);
    EXPECT_EQ("abcdef", text);
}

TEST_F(ARPAssembly, FailuresAreReportedAsFailures)
{
    std::string text;
    // A failure code of the switch on any packet fails the transaction.
    expect({70});
    feed(part(70, 1, 0, "abc", false));
    arptest::Header bad;
    bad.tranxid = 70;
    bad.seqid = 2;
    bad.flag = 1;
    bad.retCode = 5;
    feed(arptest::packet(bad, arptest::bytesOf("x")));
    EXPECT_EQ(1, take(70, text));
    EXPECT_EQ(0, h.usedSlots());
    // The rest the switch still sends is dropped, not kept for a later request.
    EXPECT_EQ(1, feed(part(70, 3, 4, "tail", true)));
    EXPECT_EQ(0, h.usedSlots());

    // Packets that disagree on which one is last.
    expect({71, 72, 73});
    feed(part(71, 2, 3, "def", true));
    feed(part(71, 3, 6, "ghi", true));
    EXPECT_EQ(1, take(71, text));

    // A packet beyond the message buffer.
    arptest::Header far;
    far.tranxid = 72;
    far.offset = 3276000;
    Bytes body(1000, 'z');
    EXPECT_EQ(ARP_MSG_BUFFER_FULL_ERROR, feed(arptest::packet(far, body)));
    EXPECT_EQ(-1, take(72, text));

    // An empty response is nothing usable.
    feed(part(73, 1, 0, "", true));
    EXPECT_EQ(-1, take(73, text));
}

TEST_F(ARPAssembly, AbandonedMessageFreesItsSlotAndWakesItsWaiter)
{
    ARPSettings::setMessageAbandonSeconds(1);
    for (uint32_t id = 1000; id < 1100; ++id) {
        ASSERT_EQ(0, h.expectResponse(id)) << id;
        ASSERT_EQ(0, feed(part(id, 1, 0, "partial", false)));
    }
    EXPECT_EQ(ARP_TOO_MANY_MESSAGES, h.expectResponse(2000));
    EXPECT_EQ(1, feed(part(2000, 1, 0, "x", true)));   // nobody could announce it

    std::string text;
    int answer = 99;
    std::thread waiter([&] { answer = take(1000, text, 30); });
    // Packets arriving and the workers' idle sweeps both check the timers.
    // Bounded well past the 1 s time-out, so a busy machine cannot fail it.
    for (int i = 0; i < 250 && h.openMessages() > 0; ++i) {
        usleep(100 * 1000);
        h.checkARPMsgTimeout();
    }
    waiter.join();
    EXPECT_EQ(-1, answer);   // ended by the time-out, not by its own 30 s
    EXPECT_EQ(0, h.openMessages());
    // The time-outs of the announced transactions nobody came for are kept
    // for the abandon time, then the slots are free.
    for (int i = 0; i < 250 && h.usedSlots() > 0; ++i) {
        usleep(100 * 1000);
        h.checkARPMsgTimeout();
    }
    EXPECT_EQ(0, h.usedSlots());
    EXPECT_EQ(0u, h.heldBytes());
    expect({2000});
    EXPECT_EQ(0, feed(part(2000, 1, 0, "fits now", true)));
    EXPECT_EQ(0, take(2000, text));
    EXPECT_EQ("fits now", text);
}

// Packets are received only for transactions a requester announced or waits
// for: made-up ids bind no slot and hold no memory, however far into the
// message buffer they point.
TEST_F(ARPAssembly, PacketsNobodyAwaitsTakeNoSlotAndNoMemory)
{
    for (uint32_t id = 0; id < 100; ++id) {
        arptest::Header far;
        far.tranxid = 1000 + id;
        far.offset = ARP_MSG_BUFFER_SIZE - 1;
        EXPECT_EQ(1, feed(arptest::packet(far, arptest::bytesOf("z")))) << id;   // 49 bytes
    }
    h.reportFailure(1000, ARPArrRespHandler::WAIT_FAILED);
    EXPECT_EQ(0, h.usedSlots());
    EXPECT_EQ(0, h.openMessages());
    EXPECT_EQ(0u, h.heldBytes());
    EXPECT_FALSE(h.isAwaited(1000));

    // Every real requester still finds a slot.
    std::string text;
    for (uint32_t id = 16; id < 116; ++id)
        ASSERT_EQ(0, h.expectResponse(id)) << id;
    EXPECT_TRUE(h.isAwaited(16));
    for (uint32_t id = 16; id < 116; ++id)
        ASSERT_EQ(0, feed(part(id, 1, 0, "answer " + std::to_string(id), true))) << id;
    for (uint32_t id = 16; id < 116; ++id) {
        ASSERT_EQ(0, take(id, text)) << id;
        EXPECT_EQ("answer " + std::to_string(id), text);
    }
    EXPECT_EQ(0, h.usedSlots());
    EXPECT_EQ(0u, h.heldBytes());
}

TEST_F(ARPAssembly, TextsGrowOnlyWithinTheirLimits)
{
    std::string text;
    struct Case {
        char const *name;
        int messageMax;
        int receiverMax;
        uint32_t offset;      // of the second transaction's packet
        int placed;           // what placing it answers
    } const cases[] = {
        {"within both limits", 3000, 9000, 2000, 0},
        {"past the message limit", 2500, 9000, 2000, ARP_MSG_BUFFER_FULL_ERROR},
        {"past the receiver's limit", 3000, 4500, 2000, ARP_OUT_OF_MEM_ERROR},
    };
    uint32_t id = 300;
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        ARPSettings::setMessageMaxBytes(c.messageMax);
        ARPSettings::setReceiverMaxBytes(c.receiverMax);
        uint32_t first = id++, second = id++;
        expect({first, second});
        // The first transaction holds 2000 bytes (and keeps them) ...
        ASSERT_EQ(0, feed(part(first, 1, 0, std::string(2000, 'a'), false)));
        // ... when the second places 1000 bytes at the offset.
        EXPECT_EQ(c.placed, feed(part(second, 1, c.offset, std::string(1000, 'b'), true)));
        EXPECT_EQ(c.placed == 0 ? 0 : -1, take(second, text));
        ASSERT_EQ(0, feed(part(first, 2, 2000, "end", true)));
        EXPECT_EQ(0, take(first, text));
        EXPECT_EQ(std::string(2000, 'a') + "end", text);
        EXPECT_EQ(0u, h.heldBytes());
        EXPECT_EQ(0, h.usedSlots());
    }
}

TEST_F(ARPAssembly, AnnouncementNobodyWaitsForLapses)
{
    ARPSettings::setMessageAbandonSeconds(1);
    expect({7});
    EXPECT_EQ(1, h.usedSlots());
    for (int i = 0; i < 250 && h.usedSlots() > 0; ++i) {
        usleep(20 * 1000);
        h.checkARPMsgTimeout();
    }
    EXPECT_EQ(0, h.usedSlots());
    EXPECT_EQ(1, feed(part(7, 1, 0, "too late", true)));
}

TEST_F(ARPAssembly, FileModeWritesTheResponseAndReportsFailures)
{
    orvtest::TempFile file("arp_file");
    ASSERT_FALSE(file.path().empty());
    char const *path = file.c_str();

    expect({80, 81, 83});
    feed(part(80, 2, 5, "world", true));
    feed(part(80, 1, 0, "hello", false));
    FILE *fp = fopen(path, "w");
    ASSERT_NE(nullptr, fp);
    EXPECT_EQ(2, h.callerWait(80, nullptr, nullptr, fp, 0));
    fclose(fp);
    EXPECT_EQ("helloworld", orvtest::readFile(path));

    h.reportFailure(81, 1);
    fp = fopen(path, "w");
    EXPECT_EQ(1, h.callerWait(81, nullptr, nullptr, fp, 0));
    EXPECT_EQ(-1, h.callerWait(82, nullptr, nullptr, fp, 0));   // nothing arrives
    fclose(fp);

    FILE *full = fopen("/dev/full", "w");
    if (full != nullptr) {
        feed(part(83, 1, 0, "data", true));
        EXPECT_EQ(-1, h.callerWait(83, nullptr, nullptr, full, 0));
        fclose(full);
    }

    ARPListener l;
    char *data = reinterpret_cast<char *>(1);
    EXPECT_EQ(ARP_BAD_PARAM_ERROR, l.callerWait(84, &data, nullptr, "/nonexistent-dir/x", 0));
    EXPECT_EQ(nullptr, data);
}

TEST_F(ARPAssembly, SecondWaiterForTheSameIdIsRefused)
{
    std::string first;
    int answer = 99;
    std::thread waiter([&] { answer = take(90, first, 20); });
    for (int i = 0; i < 100 && h.usedSlots() == 0; ++i)
        usleep(10 * 1000);
    std::string second;
    EXPECT_EQ(-1, take(90, second, 1));
    feed(part(90, 1, 0, "mine", true));
    waiter.join();
    EXPECT_EQ(0, answer);
    EXPECT_EQ("mine", first);
}

TEST_F(ARPAssembly, ShutdownReleasesWaiters)
{
    int answer = 99;
    std::string text;
    std::thread waiter([&] { answer = take(95, text, 60); });
    for (int i = 0; i < 100 && h.usedSlots() == 0; ++i)
        usleep(10 * 1000);
    h.cancelAllWaits();
    waiter.join();
    EXPECT_EQ(-1, answer);
    EXPECT_EQ(-1, take(96, text, 60));   // later waits return at once
}

// Random interleavings of several transactions' packets, with repeats and
// omissions: a response is handed over exactly when all its packets came,
// and then it is exactly its own text.
TEST(ARPAssemblyRandom, InterleavedTransactionsAssembleExactlyOrNotAtAll)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 150; ++round) {
        ARPArrRespHandler h;
        std::map<uint32_t, std::string> texts;
        std::map<uint32_t, std::vector<Bytes>> packets;
        std::vector<std::pair<uint32_t, size_t>> stream;
        for (int t = 0; t < 6; ++t) {
            uint32_t id = 16 + static_cast<uint32_t>(rng() % 240);
            if (texts.count(id) != 0)
                continue;
            std::string text;
            for (int i = 0, n = 1 + static_cast<int>(rng() % 30); i < n; ++i)
                text += "tx" + std::to_string(id) + " line " + std::to_string(i) + "\n";
            texts[id] = text;
            packets[id] = arptest::response(id, text, 16 + rng() % 64);
            for (size_t k = 0; k < packets[id].size(); ++k) {
                int copies = static_cast<int>(rng() % 10 == 0 ? 0 : 1 + rng() % 2);   // omit ~10 %, repeat some
                for (int c = 0; c < copies; ++c)
                    stream.emplace_back(id, k);
            }
        }
        std::shuffle(stream.begin(), stream.end(), rng);
        for (auto const &t : texts)
            ASSERT_EQ(0, h.expectResponse(t.first));
        std::map<uint32_t, std::set<size_t>> seen;
        for (auto const &[id, k] : stream) {
            Bytes const &b = packets[id][k];
            ARPArrResp p;
            ASSERT_EQ(0, p.processArrResponseBuffer(b.data(), b.size()));
            h.assembleArpPkt(&p);
            seen[id].insert(k);
        }
        for (auto const &[id, text] : texts) {
            char *data = nullptr;
            uint32_t size = 0;
            int r = h.callerWait(id, &data, &size, nullptr, 0);
            bool all = seen[id].size() == packets[id].size();
            if (all) {
                EXPECT_EQ(0, r) << "round " << round << " id " << id;
                EXPECT_EQ(text, std::string(data != nullptr ? data : "", size)) << "round " << round << " id " << id;
            } else {
                EXPECT_EQ(-1, r) << "round " << round << " id " << id;
            }
            std::free(data);
        }
        EXPECT_EQ(0, h.usedSlots());
        EXPECT_EQ(0u, h.heldBytes());
    }
}

} // namespace
