/*
 * Gathers the packets of asynchronous responses by transaction id and hands each finished
 * response, or its failure, to the thread waiting for it. A slot is bound by expectResponse or
 * callerWait; assembleArpPkt then places packets in the slot's message until isMsgAssembled finds
 * it complete, and appCallback turns the message into a result and signals the event on which
 * callerWait sleeps. Slots, give-up marks and the byte tally share m_lock, which the same thread
 * must be able to take again, since locking methods call one another. The private helpers that
 * take no lock expect it to be held.
 */
#include "rpc/ARPArrRespHandler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "foundation/CVstlSingleLock.h"
#include "rpc/ARPLog.h"
#include "rpc/ARPSettings.h"

// The monotonic clock keeps timeouts unaffected when the system time is set. 5 s and 250000000 ns
// give 5250.
int64_t arpNowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// ---- ARPMsgTimer ----

void ARPMsgTimer::startMsgTimer(unsigned int seconds)
{
    startMs = getnow();
    timeoutMs = static_cast<int64_t>(seconds) * 1000;
    running = true;
}

bool ARPMsgTimer::hasMsgTimerExpired()
{
    // A stopped timer does not expire, and a running one expires only once more than the full
    // timeout has passed.
    return running && getnow() - startMs > timeoutMs;
}

int64_t ARPMsgTimer::getnow()
{
    return arpNowMs();
}

void ARPMsgTimer::stopMsgTimer()
{
    startMs = 0;
    timeoutMs = 0;
    running = false;
}

// ---- ARPMsg ----

ARPMsg::ARPMsg()
{
    std::memset(seqNumReceived, 0, sizeof seqNumReceived);
}

ARPMsg::~ARPMsg() = default;

bool ARPMsg::getSeqNumReceived(uint32_t seqid) const
{
    // Sequence numbers start at 1 and the array at 0, hence the shift. A number out of range reads
    // as not received.
    return seqid >= 1 && seqid <= ARP_MAX_PACKETS && seqNumReceived[seqid - 1] != 0;
}

void ARPMsg::setSeqNumReceived(uint32_t seqid)
{
    if (seqid >= 1 && seqid <= ARP_MAX_PACKETS)
        seqNumReceived[seqid - 1] = 1;
}

// Predicts the capacity needed to reach end, so assembleMsg can check the shared budget before
// place allocates. With capacity 1000 and end 1200, a limit of 10000 gives 2000, and a limit of
// 1500 gives 1500.
std::size_t ARPMsg::heldBytesFor(uint64_t end, uint32_t limit) const
{
    if (end <= buffer.capacity())
        return buffer.capacity();
    // Doubling keeps placing packets in order linear, within the limit.
    uint64_t grown = std::max<uint64_t>(end, 2 * static_cast<uint64_t>(buffer.capacity()));
    return static_cast<std::size_t>(std::min<uint64_t>(grown, std::max<uint64_t>(end, limit)));
}

int ARPMsg::place(uint32_t offset, unsigned char const *bytes, uint32_t n, uint32_t limit)
{
    limit = std::min(limit, ARP_MSG_BUFFER_SIZE);
    // Summed in 64 bits, since an offset near the 32-bit maximum would otherwise wrap and pass the
    // limit check.
    uint64_t end = static_cast<uint64_t>(offset) + n;
    if (end > limit)
        return ARP_MSG_BUFFER_FULL_ERROR;
    if (n == 0)
        return 0;
    if (bytes == nullptr)
        return ARP_BAD_PARAM_ERROR;
    try {
        if (buffer.size() < end) {
            std::size_t want = heldBytesFor(end, limit);
            if (buffer.capacity() < want)
                buffer.reserve(want);
            // Packets may arrive in any order, so a gap before this one is filled with zeros until
            // its own packet comes. Placing 50 bytes at offset 100 in an empty buffer makes the
            // size 150.
            buffer.resize(end, 0);
        }
    } catch (std::bad_alloc const &) {
        return ARP_OUT_OF_MEM_ERROR;
    }
    std::memcpy(buffer.data() + offset, bytes, n);
    dataSize = static_cast<uint32_t>(buffer.size());
    return 0;
}

// ---- ARPArrRespHandler ----

ARPArrRespHandler::ARPArrRespHandler() = default;

ARPArrRespHandler::~ARPArrRespHandler()
{
    for (Slot &s : m_slots) {
        freeMessage(s);
        clearResult(s);
    }
}

int ARPArrRespHandler::findSlot(uint32_t tranxid) const
{
    // The bound test matters because a released slot has id 0 and would otherwise match a
    // transaction numbered 0.
    for (int i = 0; i < SLOTS; ++i)
        if (m_slots[i].bound && m_slots[i].tranxid == tranxid)
            return i;
    return -1;
}

// Returns the slot already bound to the id or claims a free one; -1 means all are taken. A claimed
// slot has no waiter or expectation yet, so the caller must set one or releaseIfIdle will free it.
int ARPArrRespHandler::bindSlot(uint32_t tranxid)
{
    int s = findSlot(tranxid);
    if (s >= 0)
        return s;
    for (int i = 0; i < SLOTS; ++i) {
        if (!m_slots[i].bound) {
            m_slots[i].bound = true;
            m_slots[i].tranxid = tranxid;
            return i;
        }
    }
    return -1;
}

void ARPArrRespHandler::releaseIfIdle(int slot)
{
    Slot &s = m_slots[slot];
    // All four conditions must be clear: a slot released with a message or result still in it
    // could be bound to another transaction, which would inherit that data.
    if (!s.waiter && !s.expected && s.message == nullptr && !s.resultReady) {
        s.bound = false;
        s.tranxid = 0;
    }
}

void ARPArrRespHandler::freeMessage(Slot &s)
{
    if (s.message == nullptr)
        return;
    // The size has to be read before the delete. Capping the amount keeps the unsigned tally from
    // wrapping below zero.
    m_heldBytes -= std::min(m_heldBytes, s.message->heldBytes());
    delete s.message;
    s.message = nullptr;
}

void ARPArrRespHandler::clearResult(Slot &s)
{
    // The extra byte is the terminator that appCallback allocated and counted.
    if (s.resultData != nullptr)
        m_heldBytes -= std::min<std::size_t>(m_heldBytes, static_cast<std::size_t>(s.resultSize) + 1);
    std::free(s.resultData);
    s.resultData = nullptr;
    s.resultSize = 0;
    s.resultStatus = 0;
    s.resultReady = false;
    s.resultAt = 0;
}

void ARPArrRespHandler::pruneGivenUp(int64_t now)
{
    for (auto it = m_givenUp.begin(); it != m_givenUp.end();) {
        if (it->second <= now)
            it = m_givenUp.erase(it);
        else
            ++it;
    }
    // Bounded whatever the requesters do: the marks that end soonest go first.
    while (m_givenUp.size() > 1024) {
        auto oldest = std::min_element(m_givenUp.begin(), m_givenUp.end(),
                                       [](auto const &a, auto const &b) { return a.second < b.second; });
        m_givenUp.erase(oldest);
    }
}

// Removes an expired mark as it is found, so an id becomes usable again even if no sweep has run.
bool ARPArrRespHandler::givenUp(uint32_t tranxid, int64_t now)
{
    auto it = m_givenUp.find(tranxid);
    if (it == m_givenUp.end())
        return false;
    if (it->second <= now) {
        m_givenUp.erase(it);
        return false;
    }
    return true;
}

// The lock is released on return, so the index can be outdated by the time the caller uses it.
int ARPArrRespHandler::getSlotId(ARPArrResp const *p) const
{
    if (p == nullptr)
        return -1;
    CVstlSingleLock guard(&m_lock, true);
    return findSlot(p->getTranxid());
}

bool ARPArrRespHandler::isAwaited(uint32_t tranxid) const
{
    CVstlSingleLock guard(&m_lock, true);
    int s = findSlot(tranxid);
    return s >= 0 && (m_slots[s].waiter || m_slots[s].expected);
}

// Returns 0 for a packet that was taken or is a repeat within an open message, 1 for one that was
// dropped, and a negative code when this packet ended the whole response. The packet's bytes are
// copied, so the caller keeps ownership of it.
int ARPArrRespHandler::assembleArpPkt(ARPArrResp *p)
{
    if (p == nullptr)
        return ARP_BAD_PARAM_ERROR;
    CVstlSingleLock guard(&m_lock, true);
    uint32_t id = p->getTranxid();
    if (givenUp(id, arpNowMs())) {
        arpLog("ARP: packet %u of transaction %u dropped: its requester gave up", p->getSeqid(), id);
        return 1;
    }
    int s = findSlot(id);
    if (s < 0 || !(m_slots[s].waiter || m_slots[s].expected)) {
        // No slot and no memory for a transaction nobody asked for.
        arpLog("ARP: packet %u of transaction %u dropped: nobody awaits it", p->getSeqid(), id);
        return 1;
    }
    Slot &slot = m_slots[s];
    if (slot.resultReady) {
        // Finished and not yet collected: a late repeat of that response.
        arpLog("ARP: packet %u of finished transaction %u dropped", p->getSeqid(), id);
        return 1;
    }
    // Done before placing, so a packet that arrives after the message's time has run out ends the
    // message instead of completing it.
    if (checkARPMsgTimeout(s))
        return 1;
    if (slot.message == nullptr) {
        slot.message = new (std::nothrow) ARPMsg();
        if (slot.message == nullptr) {
            appCallback(s, ARP_OUT_OF_MEM_ERROR);
            return ARP_OUT_OF_MEM_ERROR;
        }
        slot.message->setTranxid(id);
        // Started with the first packet and not restarted by later ones, so the limit covers the
        // whole assembly, not the gap between packets.
        slot.message->getMsgTimer()->startMsgTimer(static_cast<unsigned>(ARPSettings::messageAbandonSeconds()));
    }
    int rc = assembleMsg(s, p);
    if (rc < 0) {
        arpLog("ARP: transaction %u ended: packet %u not placeable (%d)", id, p->getSeqid(), rc);
        appCallback(s, rc);
        return rc;
    }
    if (rc == 1)
        return 0;   // a repeat: already placed and counted
    int done = isMsgAssembled(s, p);
    if (done < 0) {
        arpLog("ARP: transaction %u ended: packets disagree on the last one", id);
        // The requester receives WAIT_FAILED as its status, while the caller of this method
        // receives the decode error.
        appCallback(s, WAIT_FAILED);
        return done;
    }
    if (done == 1)
        appCallback(s, 0);
    return 0;
}

// Returns 0 when the packet was placed, 1 for a repeat, and a negative code when it cannot be
// placed. It leaves ending the transaction to assembleArpPkt.
int ARPArrRespHandler::assembleMsg(int slot, ARPArrResp *p)
{
    if (p == nullptr || slot < 0 || slot >= SLOTS)
        return ARP_BAD_PARAM_ERROR;
    uint32_t seq = p->getSeqid();
    if (seq < 1 || seq > ARP_MAX_PACKETS)
        return ARP_BAD_PARAM_ERROR;
    uint32_t limit = static_cast<uint32_t>(ARPSettings::messageMaxBytes());
    uint64_t end = static_cast<uint64_t>(p->getOffset()) + p->getSize();
    if (end > limit || end > ARP_MSG_BUFFER_SIZE)
        return ARP_MSG_BUFFER_FULL_ERROR;
    CVstlSingleLock guard(&m_lock, true);
    ARPMsg *m = m_slots[slot].message;
    if (m == nullptr)
        return 0;
    // Judged by sequence number alone: a repeat is ignored even if its offset or content differs
    // from the first arrival.
    if (m->getSeqNumReceived(seq))
        return 1;
    std::size_t before = m->heldBytes();
    std::size_t growth = m->heldBytesFor(end, limit) - before;
    std::size_t total = static_cast<std::size_t>(ARPSettings::receiverMaxBytes());
    // Testing for an exceeded total first keeps the subtraction from wrapping. With a total of
    // 1000 and 900 held, a growth of 200 is refused because only 100 remain.
    if (growth > 0 && (m_heldBytes > total || growth > total - m_heldBytes)) {
        arpLog("ARP: transaction %u ended: the receiver already holds %zu bytes of responses",
               m_slots[slot].tranxid, m_heldBytes);
        return ARP_OUT_OF_MEM_ERROR;
    }
    int rc = m->place(p->getOffset(), p->getPayload(), p->getSize(), limit);
    // Updated before rc is examined, so the tally follows the buffer's real capacity whatever
    // place returned.
    m_heldBytes += m->heldBytes() - before;
    if (rc != 0)
        return rc;
    m->setSeqNumReceived(seq);
    if (seq > m->getMaxSeqID())
        m->setMaxSeqID(seq);
    return 0;
}

// Returns 1 when complete, 0 while packets are missing, and a negative code on a contradiction. If
// packets arrive as 1, 3 (marked last), 2, the second call finds 2 missing and gives 0, and the
// third gives 1.
int ARPArrRespHandler::isMsgAssembled(int slot, ARPArrResp *p)
{
    if (p == nullptr || slot < 0 || slot >= SLOTS)
        return 0;
    CVstlSingleLock guard(&m_lock, true);
    ARPMsg *m = m_slots[slot].message;
    uint32_t seq = p->getSeqid();
    if (m == nullptr || seq < 1 || seq > ARP_MAX_PACKETS)
        return 0;
    if ((p->getFlag() & ARP_FLAG_LAST) != 0) {
        // Two different packets both claim to be the last, so the response's length cannot be
        // known. The same number marked twice is accepted.
        if (m->getLastPacketReceived() && m->getLastSeqid() != seq)
            return ARP_DECODE_ERROR;
        m->setLastPacketReceived(true);
        m->setLastSeqid(seq);
    }
    if (!m->getLastPacketReceived())
        return 0;
    if (m->getMaxSeqID() > m->getLastSeqid())
        return ARP_DECODE_ERROR;   // a packet numbered beyond the last one
    // Complete only when every packet from the first to the last is in.
    for (uint32_t i = 1; i <= m->getLastSeqid(); ++i)
        if (!m->getSeqNumReceived(i))
            return 0;
    return 1;
}

// Ends a transaction: code 0 publishes the assembled bytes, any other code becomes the status
// without data. The slot's message is deleted here, so callers must not use it afterwards. The
// slot stays bound so that the requester can still find the result.
int ARPArrRespHandler::appCallback(int slot, int code)
{
    if (slot < 0 || slot >= SLOTS)
        return 0;
    CVstlSingleLock guard(&m_lock, true);
    Slot &s = m_slots[slot];
    int status = code;
    char *data = nullptr;
    uint32_t size = 0;
    if (code == 0) {
        if (s.message == nullptr) {
            status = ARP_BAD_PARAM_ERROR;
        } else {
            s.message->setRetCode(0);
            uint32_t n = s.message->getDataSize();
            // An empty response keeps status 0 with null data, which callerWait answers with
            // WAIT_NOTHING and no log line.
            if (n > 0) {
                // Allocated with malloc because the buffer is later released with free. The added
                // zero byte lets the data be read as a C string and is not included in the size.
                data = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
                if (data == nullptr) {
                    status = ARP_OUT_OF_MEM_ERROR;
                } else {
                    std::memcpy(data, s.message->data(), n);
                    data[n] = '\0';
                    size = n;
                }
            }
        }
    }
    clearResult(s);
    s.resultReady = true;
    s.resultStatus = status;
    s.resultData = data;
    s.resultSize = size;
    s.resultAt = arpNowMs();
    if (data != nullptr)
        m_heldBytes += static_cast<std::size_t>(size) + 1;
    freeMessage(s);
    s.event.notify();
    return 0;
}

// Ends a transaction whose packet could not be used, so its requester need not wait for the
// timeout. Returns 1 when nobody awaits the id or a result is already there, which is then left
// unchanged.
int ARPArrRespHandler::reportFailure(uint32_t tranxid, int status)
{
    CVstlSingleLock guard(&m_lock, true);
    if (givenUp(tranxid, arpNowMs()))
        return 1;
    int s = findSlot(tranxid);
    if (s < 0 || !(m_slots[s].waiter || m_slots[s].expected)) {
        arpLog("ARP: failed packet of transaction %u dropped: nobody awaits it", tranxid);
        return 1;
    }
    if (m_slots[s].resultReady)
        return 1;
    appCallback(s, status);
    return 0;
}

// Returns true only when an unfinished message ran out of time. Uncollected results and unused
// expectations are also cleared here, but those give false.
bool ARPArrRespHandler::checkARPMsgTimeout(int slot)
{
    if (slot < 0 || slot >= SLOTS)
        return false;
    CVstlSingleLock guard(&m_lock, true);
    Slot &s = m_slots[slot];
    if (!s.bound)
        return false;
    int64_t now = arpNowMs();
    if (s.message != nullptr && s.message->getMsgTimer()->hasMsgTimerExpired()) {
        uint32_t id = s.tranxid;
        arpLog("ARP: transaction %u abandoned: incomplete after %d s", id, ARPSettings::messageAbandonSeconds());
        appCallback(slot, ARP_REQUEST_TIMEOUT);
        if (!s.waiter && !s.expected)
            clearResult(s);   // nobody to tell: the slot is free again at once
        releaseIfIdle(slot);
        return true;
    }
    int64_t abandonMs = static_cast<int64_t>(ARPSettings::messageAbandonSeconds()) * 1000;
    // This test comes before the one on expected, which requires that no result is ready; an old
    // slot can therefore pass both and be released in one call.
    if (s.resultReady && !s.waiter && now - s.resultAt > abandonMs)
        clearResult(s);   // nobody came for it
    if (s.expected && !s.waiter && s.message == nullptr && !s.resultReady && now - s.expectedAt > abandonMs)
        s.expected = false;   // announced, but nobody came to wait
    releaseIfIdle(slot);
    return false;
}

void ARPArrRespHandler::checkARPMsgTimeout()
{
    CVstlSingleLock guard(&m_lock, true);
    pruneGivenUp(arpNowMs());
    for (int i = 0; i < SLOTS; ++i)
        checkARPMsgTimeout(i);
}

// Lets packets of this id be accepted before its requester calls callerWait. The slot lapses if
// nobody comes within the abandon time.
int ARPArrRespHandler::expectResponse(uint32_t tranxid)
{
    CVstlSingleLock guard(&m_lock, true);
    // Without this, assembleArpPkt would drop the new response's packets because of an earlier
    // request with the same id.
    m_givenUp.erase(tranxid);
    int s = findSlot(tranxid);
    if (s >= 0 && m_slots[s].waiter)
        return 0;   // already awaited by its requester
    if (s >= 0) {
        // Leftovers of an earlier use of the id are discarded, so the new requester cannot receive
        // old data.
        freeMessage(m_slots[s]);
        clearResult(m_slots[s]);
    } else {
        s = bindSlot(tranxid);
        if (s < 0) {
            arpLog("ARP: transaction %u cannot be awaited: no slot free", tranxid);
            return ARP_TOO_MANY_MESSAGES;
        }
    }
    m_slots[s].expected = true;
    m_slots[s].expectedAt = arpNowMs();
    return 0;
}

void ARPArrRespHandler::cancelAllWaits()
{
    CVstlSingleLock guard(&m_lock, true);
    // Set before the events are signalled, so a woken callerWait sees it and leaves its loop.
    // Later calls return WAIT_NOTHING at once.
    m_closing = true;
    for (Slot &s : m_slots)
        s.event.notifyAll();
}

int ARPArrRespHandler::callerWait(uint32_t tranxid, char **data, uint32_t *size, FILE *fp)
{
    return callerWait(tranxid, data, size, fp, ARPSettings::callerWaitSeconds());
}

// Waits for the response and delivers it to fp if given, otherwise through data and size. The
// thread must not already hold m_lock, since the wait depends on really releasing it for the
// packets to be assembled.
int ARPArrRespHandler::callerWait(uint32_t tranxid, char **data, uint32_t *size, FILE *fp, int timeoutSeconds)
{
    if (data != nullptr)
        *data = nullptr;
    if (size != nullptr)
        *size = 0;
    if (fp == nullptr && (data == nullptr || size == nullptr))
        return WAIT_NOTHING;

    int status = ARP_GENERIC;
    char *got = nullptr;
    uint32_t gotSize = 0;
    {
        CVstlSingleLock guard(&m_lock, true);
        if (m_closing)
            return WAIT_NOTHING;
        m_givenUp.erase(tranxid);
        int s = bindSlot(tranxid);
        if (s < 0) {
            guard.unlock();
            arpLog("ARP: wait for transaction %u refused: no slot free", tranxid);
            return WAIT_NOTHING;
        }
        Slot &slot = m_slots[s];
        if (slot.waiter) {
            guard.unlock();
            arpLog("ARP: wait for transaction %u refused: another requester waits for it", tranxid);
            return WAIT_NOTHING;
        }
        // Also keeps releaseIfIdle from unbinding the slot while the lock is released during the
        // wait.
        slot.waiter = true;
        int64_t deadline = arpNowMs() + static_cast<int64_t>(std::max(timeoutSeconds, 0)) * 1000;
        for (;;) {
            // Tested before the deadline, so a response that is already there is collected even
            // with a timeout of 0. The loop also copes with wake-ups that bring no result.
            if (slot.resultReady || m_closing)
                break;
            int64_t left = deadline - arpNowMs();
            if (left <= 0)
                break;
            // Reset under the handler's lock: a hand-over (made under the same
            // lock) after this point leaves the event set, so it is not missed.
            slot.event.reset();
            guard.unlock();
            // Rounded up to whole seconds: 1500 ms waits 2 and 1 ms waits 1. Rounding down would
            // turn the last fraction of a second into repeated waits of 0.
            slot.event.checkThenWait(static_cast<long>((left + 999) / 1000));
            guard.lock();
        }
        if (slot.resultReady) {
            status = slot.resultStatus;
            got = slot.resultData;
            gotSize = slot.resultSize;
            if (got != nullptr)
                m_heldBytes -= std::min<std::size_t>(m_heldBytes, static_cast<std::size_t>(gotSize) + 1);
            // The buffer now belongs to this call. Clearing the pointer stops clearResult from
            // freeing it and from subtracting its bytes a second time.
            slot.resultData = nullptr;
            clearResult(slot);
        } else {
            // Given up: drop what was gathered.
            freeMessage(slot);
            status = ARP_REQUEST_TIMEOUT;
        }
        if (status != 0) {
            // The transaction ended abnormally, so the switch may still be
            // sending the rest: whatever comes later for this id is dropped
            // rather than opening a message a later request would inherit.
            m_givenUp[tranxid] = arpNowMs() + static_cast<int64_t>(ARPSettings::messageAbandonSeconds()) * 1000;
            pruneGivenUp(arpNowMs());
        }
        // Both flags must be cleared first, or releaseIfIdle would keep the slot bound.
        slot.waiter = false;
        slot.expected = false;
        releaseIfIdle(s);
    }

    // The lock is released by now, so a slow file write does not hold up packets of other
    // transactions.
    int answer;
    if (status == 0 && got != nullptr)
        answer = WAIT_DATA;
    else if (status == WAIT_FAILED)
        answer = WAIT_FAILED;
    else
        answer = WAIT_NOTHING;
    if (status != 0 && status != WAIT_FAILED)
        arpLog("ARP: transaction %u ended without data (%d)", tranxid, status);

    if (fp != nullptr) {
        if (answer == WAIT_DATA) {
            size_t written = std::fwrite(got, 1, gotSize, fp);
            // The flush brings out write errors that buffering would hide, so WAIT_FILE is
            // answered only after the stream has passed its data on.
            if (written != gotSize || std::fflush(fp) != 0) {
                arpLog("ARP: transaction %u: writing the response file failed (%d)", tranxid,
                       static_cast<int>(ARP_FILE_WRITE_ERROR));
                answer = WAIT_NOTHING;
            } else {
                answer = WAIT_FILE;
            }
        }
        std::free(got);
        return answer;
    }
    // On WAIT_DATA the caller becomes the owner and must release the buffer with free. In the
    // other cases the outputs stay null and 0.
    if (answer == WAIT_DATA) {
        *data = got;
        *size = gotSize;
    } else {
        std::free(got);
    }
    return answer;
}

int ARPArrRespHandler::usedSlots() const
{
    CVstlSingleLock guard(&m_lock, true);
    int n = 0;
    for (Slot const &s : m_slots)
        n += s.bound ? 1 : 0;
    return n;
}

// Counts the capacity of open messages, not just the bytes received, plus uncollected results with
// their terminators. This is the tally that assembleMsg compares with the receiver's total.
std::size_t ARPArrRespHandler::heldBytes() const
{
    CVstlSingleLock guard(&m_lock, true);
    return m_heldBytes;
}

int ARPArrRespHandler::openMessages() const
{
    CVstlSingleLock guard(&m_lock, true);
    int n = 0;
    for (Slot const &s : m_slots)
        n += s.message != nullptr ? 1 : 0;
    return n;
}
