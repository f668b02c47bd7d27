// Assembly of asynchronous responses and the requesters' wait for them.
//
// Only awaited transactions are received: a requester announces its
// transaction id with expectResponse before it sends the request (or waits
// with callerWait), which binds one of 100 slots to that id. A packet whose id
// nobody awaits gets no slot and no memory; it is dropped (and traced), so
// packets with made-up ids can neither fill the slots nor hold memory. A slot
// is bound to exactly one transaction id for as long as it is in use: packets
// of one transaction never land in another's slot, whatever the ids. An
// expectation nobody waits on lapses after the abandon time.
//
// A response is complete when its last packet (flag 0x1, seqid L) and every
// packet 1 to L have arrived; a repeated packet is placed once. A message
// still open after the abandon time (setting, 240 s) is ended with a time-out
// and its slot is free again. The text of one response grows only as far as
// the messageMaxBytes setting, and all responses held together only as far as
// receiverMaxBytes; a packet that would pass either ends its transaction.
//
// A requester waits with callerWait on its transaction id. A response that
// completes before the wait begins is kept (for the abandon time) and handed
// over at once. When a requester gives up, whatever is open for its id is
// discarded; after that, and after any failed transaction, packets of that id
// that arrive later are dropped until a new wait or expectResponse for the id
// begins (or the abandon time passes), so a late result is never handed to
// the next requester. Requesters choose ids that are not in use.
#ifndef RPC_ARPARRRESPHANDLER_H
#define RPC_ARPARRRESPHANDLER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "foundation/CVstlCondition.h"
#include "foundation/CVstlMutex.h"
#include "foundation/CVstlWaitMutex.h"
#include "rpc/ARPArrResp.h"
#include "rpc/ARPCompression.h"

// Times a message. Monotonic milliseconds, so a change of the clock of the
// day neither ends nor prolongs a message.
class ARPMsgTimer : private ARP {
public:
    virtual ~ARPMsgTimer() = default;
    virtual void startMsgTimer(unsigned int seconds);
    // True when more than the time-out has passed since the start.
    virtual bool hasMsgTimerExpired();
    virtual int64_t getnow();
    virtual void stopMsgTimer();

private:
    int64_t timeoutMs = 0;
    int64_t startMs = 0;
    bool running = false;
};

// One response being assembled.
class ARPMsg : public ARPPacket {
public:
    ARPMsg();
    ~ARPMsg();
    ARPMsg(ARPMsg const &) = delete;
    ARPMsg &operator=(ARPMsg const &) = delete;

    ARPMsgTimer *getMsgTimer() { return &msgTimer; }
    void setRetCode(uint32_t v) { retCode = v; }
    bool getSeqNumReceived(uint32_t seqid) const;
    void setSeqNumReceived(uint32_t seqid);
    bool getLastPacketReceived() const { return lastPacketReceived; }
    void setLastPacketReceived(bool v) { lastPacketReceived = v; }
    uint32_t getLastSeqid() const { return lastSeqid; }
    void setLastSeqid(uint32_t v) { lastSeqid = v; }
    uint32_t getMaxSeqID() const { return maxSeqID; }
    void setMaxSeqID(uint32_t v) { maxSeqID = v; }

    // Copies n bytes to the assembled text at offset, growing it as needed
    // but never beyond `limit` bytes (at most 3,276,800): 0, -15, or -11.
    int place(uint32_t offset, unsigned char const *bytes, uint32_t n, uint32_t limit);
    // The memory the text holds now, and what it would hold once grown to
    // reach `end` within `limit`.
    std::size_t heldBytes() const { return buffer.capacity(); }
    std::size_t heldBytesFor(uint64_t end, uint32_t limit) const;
    // The assembled text: dataSize bytes, the highest end of any placed packet.
    unsigned char const *data() const { return buffer.data(); }

private:
    std::vector<unsigned char> buffer;
    uint32_t retCode = 0;
    ARPMsgTimer msgTimer;
    uint8_t seqNumReceived[ARP_MAX_PACKETS];
    bool lastPacketReceived = false;
    uint32_t lastSeqid = 0;
    uint32_t maxSeqID = 0;
};

// A mutex and an event (the monitor of the foundation).
class ARPWaitMutex : public CVstlWaitMutex {
public:
    ~ARPWaitMutex() override = default;
};

class ARPArrRespHandler : private ARPPacketProcessor {
public:
    static constexpr int SLOTS = 100;

    // callerWait results.
    static constexpr int WAIT_DATA = 0;
    static constexpr int WAIT_FAILED = 1;
    static constexpr int WAIT_FILE = 2;
    static constexpr int WAIT_NOTHING = -1;

    ARPArrRespHandler();
    ~ARPArrRespHandler();
    ARPArrRespHandler(ARPArrRespHandler const &) = delete;
    ARPArrRespHandler &operator=(ARPArrRespHandler const &) = delete;

    // Places one decoded, successful packet: 0; 1 the packet was dropped
    // (nobody awaits its transaction, it was given up, or it has already been
    // handed over); -10 no packet; or the failure that ended the transaction.
    virtual int assembleArpPkt(ARPArrResp *p);
    // Copies the packet into the slot's message: 0 placed, 1 a repeat (not
    // placed again), -10, -15 beyond the message limit, -11 beyond the
    // receiver's limit or without memory.
    virtual int assembleMsg(int slot, ARPArrResp *p);
    // 1 complete; 0 not yet; -8 packets that contradict each other about
    // where the response ends.
    virtual int isMsgAssembled(int slot, ARPArrResp *p);
    // True when the slot's message had been open too long (it is then ended
    // with -9). Also releases results nobody collected within the abandon time.
    virtual bool checkARPMsgTimeout(int slot);
    virtual void checkARPMsgTimeout();

    // Slot bound to the packet's transaction, or -1.
    int getSlotId(ARPArrResp const *p) const;
    // Hands the slot's outcome (0 success) to its requester and frees the
    // message; always 0.
    int appCallback(int slot, int code);
    // Ends an awaited transaction whose packet failed (undecodable or
    // failure code): 0; 1 when nobody awaits it or it has already ended.
    int reportFailure(uint32_t tranxid, int status);
    // True when a requester has announced or waits for the transaction.
    bool isAwaited(uint32_t tranxid) const;

    // Waits for the response of a transaction: 0 data delivered (the
    // requester frees it with free(); one spare byte follows `size` bytes and
    // holds a zero); 1 the switch or the decoding reported a failure; -1
    // nothing usable (time-out, empty response, shut-down). With an open file,
    // a delivered response is written to it and the answer is 2; failures keep
    // their answers (1, -1; -1 also when the file could not be written).
    int callerWait(uint32_t tranxid, char **data, uint32_t *size, FILE *fp, int timeoutSeconds);
    int callerWait(uint32_t tranxid, char **data, uint32_t *size, FILE *fp);
    // Called before a request is sent: binds a slot to the id, so that its
    // packets are received, and forgets whatever is left for it (an old
    // message, an uncollected result, a given-up mark). 0, or -16 when no
    // slot is free (the response would then be dropped).
    int expectResponse(uint32_t tranxid);
    // Shut-down: every waiter returns at once with nothing; later waits too.
    void cancelAllWaits();

    // State, for checks.
    int usedSlots() const;
    int openMessages() const;
    // Memory held by open messages and by results not yet collected.
    std::size_t heldBytes() const;

private:
    struct Slot {
        bool bound = false;
        uint32_t tranxid = 0;
        ARPMsg *message = nullptr;
        bool waiter = false;
        bool expected = false;      // announced by expectResponse
        int64_t expectedAt = 0;
        bool resultReady = false;
        int resultStatus = 0;
        char *resultData = nullptr;
        uint32_t resultSize = 0;
        int64_t resultAt = 0;
        CVstlCondition event;
    };

    int findSlot(uint32_t tranxid) const;
    int bindSlot(uint32_t tranxid);
    void releaseIfIdle(int slot);
    void clearResult(Slot &s);
    void freeMessage(Slot &s);
    bool givenUp(uint32_t tranxid, int64_t now);
    void pruneGivenUp(int64_t now);

    Slot m_slots[SLOTS];
    mutable CVstlMutex m_lock;
    std::map<uint32_t, int64_t> m_givenUp;   // id -> end of its drop period (ms)
    bool m_closing = false;
    std::size_t m_heldBytes = 0;             // messages' memory and uncollected results
};

// Monotonic milliseconds.
int64_t arpNowMs();

#endif
