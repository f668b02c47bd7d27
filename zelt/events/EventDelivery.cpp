// The event queue for pollers, the two delivery threads, the socket clients
// and the registration of clients and raw listeners.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "foundation/ApiTrace.h"
#include "foundation/CVstlSocket.h"
#include "foundation/LogManager.h"
#include "zelt/events/EventManager.h"
#include "zelt/events/EventSettings.h"

// ---- queue ---------------------------------------------------------------------

EventManager::EventQueue::EventQueue(int capacity) : capacity_(capacity) {}

EventManager::EventQueue::~EventQueue() {
    std::lock_guard<std::mutex> hold(mutex_);
    for (EventMessage_t* r : fifo_) orvFreeObject(r);
    fifo_.clear();
}

void EventManager::EventQueue::addEvent(EventMessage_t* record) {
    if (record == nullptr) return;
    std::lock_guard<std::mutex> hold(mutex_);
    fifo_.push_back(record);
    while (static_cast<int>(fifo_.size()) > capacity_) {
        orvFreeObject(fifo_.front());
        fifo_.pop_front();
    }
}

size_t EventManager::EventQueue::size() {
    std::lock_guard<std::mutex> hold(mutex_);
    return fifo_.size();
}

int EventManager::EventQueue::getEvents(unsigned int first, unsigned int last, int max, EventMessage_t*** out,
                                        bool managerStarted) {
    if (out == nullptr) return -3;
    if (max == 0 || first > last) {
        EventMessage_t** none = static_cast<EventMessage_t**>(orvLibMemAlloc(sizeof(EventMessage_t*)));
        if (none == nullptr) return -2;
        *out = none;
        return 0;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    if (fifo_.empty() && !managerStarted) return -44;
    size_t room = fifo_.size() + 1;
    EventMessage_t** list = static_cast<EventMessage_t**>(orvLibMemAlloc(static_cast<int>(room * sizeof(EventMessage_t*))));
    if (list == nullptr) return -2;
    int taken = 0;
    while (!fifo_.empty()) {
        EventMessage_t* r = fifo_.front();
        if (r->eventId > last) break;
        fifo_.pop_front();
        if (r->eventId < first) {
            orvFreeObject(r);
            continue;
        }
        list[taken++] = r;
        if (taken >= max) break;  // a negative max therefore takes one
    }
    list[taken] = nullptr;
    *out = list;
    return 0;
}

int EventManager::getEvents(unsigned int first, unsigned int last, int max, EventMessage_t*** out) {
    if (out == nullptr) return -3;
    // The queue may be in the making by a first start on another thread.
    std::lock_guard<std::mutex> hold(initLock_);
    if (!queue_) return -44;
    return queue_->getEvents(first, last, max, out, started_.load());
}

// ---- delivery threads --------------------------------------------------------------

void traceEventDrop(std::string const& who, uint64_t droppedSoFar) {
    if (droppedSoFar != 1 && droppedSoFar % 1000 != 0) return;
    LogManager::tracef(Vstl_Eventing, "%s cannot keep up: its oldest waiting event was dropped (%llu so far)",
                       who.c_str(), static_cast<unsigned long long>(droppedSoFar));
}

namespace {

void freeRaw(API_eventInfoType* event) { std::free(event); }

class CopyPool;

// The head of a record copy's block (copyOf): the pool it goes back to, or
// none for a block of the heap of its own. It keeps the record 16-byte aligned.
struct CopyHead {
    CopyPool* pool;
    size_t pad;
};
static_assert(sizeof(CopyHead) == 16, "a record copy stays aligned");

// Blocks of record copies the delivery thread has released, for the next
// copies: the receiver makes each copy and the delivery thread releases it,
// and a block of the heap made on one thread and freed on the other costs
// both the heap's lock. A block holds any record of up to six identifier
// entries with its threshold record (every event but an extended RSCN of
// more WWNs, whose copies are blocks of their own).
class CopyPool {
public:
    static constexpr size_t kRecordBytes = sizeof(EventMessage_t) + 6 * sizeof(OID_t) + sizeof(ObjTypeThresholdEvent);
    CopyPool() = default;
    CopyPool(CopyPool const&) = delete;
    CopyPool& operator=(CopyPool const&) = delete;
    ~CopyPool() {
        for (CopyHead* h : spare_) std::free(h);
    }
    // Zeroed room of `bytes` for a record after its head; null without memory.
    void* take(size_t bytes) {
        CopyHead* head = nullptr;
        if (bytes <= kRecordBytes) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (!spare_.empty()) {
                    head = spare_.back();
                    spare_.pop_back();
                }
            }
            if (head == nullptr) head = static_cast<CopyHead*>(std::malloc(sizeof(CopyHead) + kRecordBytes));
            if (head == nullptr) return nullptr;
            head->pool = this;
        } else {
            head = static_cast<CopyHead*>(std::malloc(sizeof(CopyHead) + bytes));
            if (head == nullptr) return nullptr;
            head->pool = nullptr;
        }
        std::memset(head + 1, 0, bytes);
        return head + 1;
    }
    // Takes a copy's block back (a few are kept, the rest freed).
    void give(CopyHead* head) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (spare_.size() < kKept) {
                spare_.push_back(head);
                return;
            }
        }
        std::free(head);
    }

private:
    static constexpr size_t kKept = 64;
    std::mutex lock_;
    std::vector<CopyHead*> spare_;
};

// Releases a record copy made by copyOf.
struct CopyRelease {
    void operator()(EventMessage_t* record) const {
        if (record == nullptr) return;
        CopyHead* head = reinterpret_cast<CopyHead*>(record) - 1;
        if (head->pool != nullptr)
            head->pool->give(head);
        else
            std::free(head);
    }
};

// One waiting entry: a record (a copy of copyOf) or a raw event.
struct PendingEntry {
    std::unique_ptr<EventMessage_t, CopyRelease> record;
    std::unique_ptr<API_eventInfoType, void (*)(API_eventInfoType*)> event{nullptr, &freeRaw};
};

}  // namespace

struct EventManager::DeliveryState {
    std::mutex mutex;
    std::condition_variable work;  // an entry was appended, or stop
    std::condition_variable idle;  // a pass ended
    EventBacklog<PendingEntry> pending;
    std::atomic<bool> stop{false};  // set under the mutex
    bool expected = false;  // woken ahead of an entry (expect())
    // The thread waits for work and has not been woken yet: only then does
    // an appender wake it (and clears this, so that no other does too).
    bool waiting = false;
    bool delivering = false;
    uint64_t pass = 0;  // number of the last pass begun
    std::thread::id thread;
    std::string name;
    CopyPool copies;

    bool stopped() const { return stop.load(std::memory_order_acquire); }
};

namespace {

// The receiving round open on this thread (EventDeliverThread::expect): the
// delivery state it appends to, how many entries it has appended there, and
// whether even its first waits for its end; and when the thread's last round
// that appended entries ended.
thread_local EventManager::DeliveryState const* t_round = nullptr;
thread_local size_t t_roundEntries = 0;
thread_local bool t_roundInRun = false;
thread_local std::chrono::steady_clock::time_point t_lastEventsEnd;

// A round that begins within this time of the end of one that carried
// events is part of a run of events (a switch sending faster than they are
// read): the delivery thread is not woken ahead for it, and its entries wait
// for its end. (A round that only accepted a connection or saw one close
// does not make a run: the event that follows it is woken for at once.)
constexpr std::chrono::microseconds kRunGap{50};

}  // namespace

EventManager::EventDeliverThread::EventDeliverThread(EventManager* owner, bool raw)
    : state_(std::make_shared<DeliveryState>()), owner_(owner), raw_(raw) {
    state_->name = raw ? "Raw event delivery" : "Event callback delivery";
}

EventManager::EventDeliverThread::~EventDeliverThread() {
    dispose();
    // A thread that never ran leaves its entries here.
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->pending.takeAll();
}

void EventManager::EventDeliverThread::start() {
    std::shared_ptr<DeliveryState> state = state_;
    EventManager* owner = owner_;
    bool raw = raw_;
    thread_ = std::thread([state, owner, raw] { run(state, owner, raw); });
}

void EventManager::EventDeliverThread::append(EventMessage_t* record, API_eventInfoType* event) {
    PendingEntry entry, dropped;
    entry.record.reset(record);
    entry.event.reset(event);
    uint64_t drops = 0;
    // Within a receiving round only the first entry wakes the thread: the
    // round's end wakes it for the rest.
    bool const later = t_round == state_.get() && (t_roundEntries++ > 0 || t_roundInRun);
    bool wake;
    {
        std::lock_guard<std::mutex> hold(state_->mutex);
        if (state_->pending.push(std::move(entry), &dropped)) drops = state_->pending.drops();
        wake = state_->waiting && !later;
        if (wake) state_->waiting = false;
    }
    if (wake) state_->work.notify_one();
    if (drops != 0) traceEventDrop(state_->name, drops);
}

void EventManager::EventDeliverThread::expect() {
    bool const inRun = std::chrono::steady_clock::now() - t_lastEventsEnd < kRunGap;
    t_round = state_.get();
    t_roundEntries = 0;
    t_roundInRun = inRun;
    if (inRun) return;
    bool wake;
    {
        std::lock_guard<std::mutex> hold(state_->mutex);
        // A thread that delivers, or has entries or a wake-up waiting, will
        // look at the list again anyway.
        if (state_->delivering || state_->expected || !state_->pending.empty()) return;
        state_->expected = true;
        wake = state_->waiting;
        if (wake) state_->waiting = false;
    }
    if (wake) state_->work.notify_one();
}

void EventManager::EventDeliverThread::endRound() {
    bool const mine = t_round == state_.get();
    t_round = nullptr;
    if (!mine) return;
    if (t_roundEntries > 0) t_lastEventsEnd = std::chrono::steady_clock::now();
    bool wake;
    {
        std::lock_guard<std::mutex> hold(state_->mutex);
        wake = state_->waiting && !state_->pending.empty();
        if (wake) state_->waiting = false;
    }
    if (wake) state_->work.notify_one();
}

EventMessage_t* EventManager::EventDeliverThread::copyOf(EventMessage_t const* record) {
    size_t const bytes = eventRecordCopyBytes(record, true);
    if (bytes == 0) return nullptr;
    void* block = state_->copies.take(bytes);
    return block == nullptr ? nullptr : copyEventRecordInto(block, record, true);
}

void EventManager::EventDeliverThread::deliverEvent(EventMessage_t const* record) {
    EventMessage_t* copy = copyOf(record);
    if (copy != nullptr) deliverCopy(copy);
}

void EventManager::EventDeliverThread::deliverCopy(EventMessage_t* copy) { append(copy, nullptr); }

void EventManager::EventDeliverThread::deliverEvent(API_eventInfoType const* event) {
    if (event == nullptr) return;
    // Copied and handed over only when a raw listener wants the type (most
    // events have none): delivery looks the listeners up again.
    if (!owner_->hasRawListener(event->eventType)) return;
    API_eventInfoType* copy = static_cast<API_eventInfoType*>(std::malloc(sizeof *copy));
    if (copy == nullptr) return;
    std::memcpy(copy, event, sizeof *copy);
    copy->wwnList = nullptr;  // the list stays the central handler's
    append(nullptr, copy);
}

void EventManager::EventDeliverThread::dispose() {
    {
        std::lock_guard<std::mutex> hold(state_->mutex);
        state_->stop = true;
    }
    state_->work.notify_all();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Disposed from one of its own callbacks: the thread ends when the
        // callback returns, touching only the shared state.
        thread_.detach();
        return;
    }
    thread_.join();
}

void EventManager::EventDeliverThread::passInProgress(DeliveryWait& wait) {
    std::lock_guard<std::mutex> hold(state_->mutex);
    if (!state_->delivering || state_->thread == std::this_thread::get_id()) return;
    wait.state_ = state_;
    wait.pass_ = state_->pass;
}

uint64_t EventManager::EventDeliverThread::drops() {
    std::lock_guard<std::mutex> hold(state_->mutex);
    return state_->pending.drops();
}

void EventManager::DeliveryWait::wait() {
    if (!state_) return;
    std::unique_lock<std::mutex> hold(state_->mutex);
    state_->idle.wait(hold, [this] { return !state_->delivering || state_->pass != pass_; });
    hold.unlock();
    state_.reset();
}

void EventManager::EventDeliverThread::run(std::shared_ptr<DeliveryState> state, EventManager* owner, bool raw) {
    std::unique_lock<std::mutex> hold(state->mutex);
    state->thread = std::this_thread::get_id();
    for (;;) {
        while (!state->stopped() && !state->expected && state->pending.empty()) {
            state->waiting = true;
            state->work.wait(hold);
            state->waiting = false;
        }
        if (state->stopped()) break;
        state->expected = false;
        if (state->pending.empty()) continue;  // woken ahead: the entry follows
        PendingEntry e;
        state->pending.pop(e);
        state->delivering = true;
        ++state->pass;
        hold.unlock();
        try {
            if (e.record) deliver(*state, owner, e.record.get());
            if (e.event) deliver(*state, owner, e.event.get());
        } catch (...) {
            // a client's failure never ends delivery
        }
        e = PendingEntry();
        hold.lock();
        state->delivering = false;
        state->idle.notify_all();
        // Stopped during the pass: the owner may be gone, nothing of it is
        // touched any more.
    }
    state->delivering = false;
    state->pending.takeAll();
    state->idle.notify_all();
}

bool EventManager::EventDeliverThread::deliver(DeliveryState& state, EventManager* owner, API_eventInfoType* event) {
    std::set<RawEventCallback> listeners;
    {
        std::lock_guard<std::mutex> hold(owner->rawLock_);
        auto it = owner->rawCallbacks_.find(event->eventType);
        if (it == owner->rawCallbacks_.end()) return true;
        listeners = it->second;
    }
    for (RawEventCallback cb : listeners) {
        cb(event);
        if (state.stopped()) return false;
    }
    return true;
}

bool EventManager::EventDeliverThread::deliver(DeliveryState& state, EventManager* owner, EventMessage_t* record) {
    std::shared_ptr<std::vector<ClientCallback> const> functions;
    std::vector<std::shared_ptr<LeaseTimeHandler>> sockets, failed;
    uint64_t removals;
    {
        std::lock_guard<std::mutex> hold(owner->clientLock_);
        removals = owner->removals_.load(std::memory_order_relaxed);
        functions = owner->functionList_;
        for (auto it = owner->socketClients_.begin(); it != owner->socketClients_.end();) {
            if (it->second->failed()) {
                // Given up by its sender: dropped here, stopped outside the lock.
                failed.push_back(it->second);
                it = owner->socketClients_.erase(it);
                continue;
            }
            sockets.push_back(it->second);
            ++it;
        }
    }
    failed.clear();
    // A callback that removes clients: those it removed hear nothing more,
    // from the rest of this pass either. (Removals are counted under the
    // lock; while the count stands, the list taken holds.)
    auto stillThere = [&](ClientCallback cb) {
        if (owner->removals_.load(std::memory_order_acquire) == removals) return true;
        std::lock_guard<std::mutex> hold(owner->clientLock_);
        return owner->clientFunctions_.count(cb) != 0;
    };
    if (functions)
        for (ClientCallback cb : *functions) {
            if (!stillThere(cb)) continue;
            cb(record);
            if (state.stopped()) return false;
        }
    if (sockets.empty()) return true;
    // The clients share one copy of the record.
    EventMessage_t* copy = copyEventRecord(record, true, false);
    if (copy == nullptr) return true;
    std::shared_ptr<EventMessage_t const> shared(copy, &freeRecordCopy);
    bool const removed = owner->removals_.load(std::memory_order_acquire) != removals;
    for (auto& client : sockets) {
        if (removed) {
            std::lock_guard<std::mutex> hold(owner->clientLock_);
            auto it = owner->socketClients_.find({client->ipAddress(), client->portId()});
            if (it == owner->socketClients_.end() || it->second != client) continue;
        }
        client->enqueue(shared);
    }
    return true;
}

// ---- socket clients -----------------------------------------------------------------

EventManager::LeaseTimeHandler::LeaseTimeHandler(char const* host, int port, bool stream, long lease)
    : host_(host), port_(port), stream_(stream), lease_(lease) {
    std::memset(localHost_, 0, sizeof localHost_);
    if (::gethostname(localHost_, sizeof localHost_ - 1) != 0) localHost_[0] = '\0';
}

EventManager::LeaseTimeHandler::~LeaseTimeHandler() { stop(); }

bool EventManager::LeaseTimeHandler::connectSocket() {
    std::unique_ptr<CVstlClientSocket> s(new CVstlClientSocket(host_.c_str(), port_, host_.c_str(), stream_));
    s->setTimeout(static_cast<unsigned int>(EventSettings::socketClientTimeout.get()));
    bool ok = s->connect();
    std::lock_guard<std::mutex> hold(socketLock_);
    socket_ = std::move(s);
    connected_ = ok;
    return ok;
}

bool EventManager::LeaseTimeHandler::start() {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (std::system_error const&) {
        return false;
    }
    return true;
}

void EventManager::LeaseTimeHandler::stop() {
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        stopping_ = true;
        backlog_.takeAll();
    }
    work_.notify_all();
    {
        // A send that waits for a client that reads nothing ends now.
        std::lock_guard<std::mutex> hold(socketLock_);
        cut_.store(true);
        if (socket_ && socket_->socketFd() >= 0) ::shutdown(socket_->socketFd(), SHUT_RDWR);
    }
    if (thread_.joinable()) thread_.join();
}

void EventManager::LeaseTimeHandler::enqueue(std::shared_ptr<EventMessage_t const> const& record) {
    std::shared_ptr<EventMessage_t const> entry = record, dropped;
    uint64_t drops = 0;
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        if (stopping_ || failed_.load()) return;
        if (backlog_.push(std::move(entry), &dropped)) drops = backlog_.drops();
    }
    work_.notify_one();
    if (drops != 0)
        zelt::whenTraced(Vstl_Eventing,
                         [&] { traceEventDrop("Event client " + host_ + ":" + std::to_string(port_), drops); });
}

uint64_t EventManager::LeaseTimeHandler::drops() {
    std::lock_guard<std::mutex> hold(queueLock_);
    return backlog_.drops();
}

void EventManager::LeaseTimeHandler::run() {
    std::unique_lock<std::mutex> hold(queueLock_);
    for (;;) {
        work_.wait(hold, [this] { return stopping_ || !backlog_.empty(); });
        if (stopping_) return;
        std::shared_ptr<EventMessage_t const> record;
        backlog_.pop(record);
        hold.unlock();
        bool sent = eventCallback(record.get());
        record.reset();
        hold.lock();
        if (!sent && !stopping_) {
            // Not even a new connection took the text: the client is given up.
            failed_.store(true);
            backlog_.takeAll();
            LogManager::tracef(Vstl_Eventing, "Event client %s:%d dropped: the event could not be sent",
                               host_.c_str(), port_);
            return;
        }
    }
}

bool EventManager::LeaseTimeHandler::reconnect() {
    std::unique_ptr<CVstlClientSocket> s(new CVstlClientSocket(host_.c_str(), port_, host_.c_str(), stream_));
    s->setTimeout(static_cast<unsigned int>(EventSettings::socketClientTimeout.get()));
    {
        std::lock_guard<std::mutex> hold(socketLock_);
        if (cut_.load()) return false;
        socket_.reset();
    }
    bool ok = s->connect();
    std::lock_guard<std::mutex> hold(socketLock_);
    socket_ = std::move(s);
    connected_ = ok;
    if (cut_.load() && socket_->socketFd() >= 0) ::shutdown(socket_->socketFd(), SHUT_RDWR);
    return ok && !cut_.load();
}

bool EventManager::LeaseTimeHandler::eventCallback(EventMessage_t const* record) {
    std::string text;
    getXmlEventString(record, text, localHost_, port_);
    if (text.empty()) return true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (cut_.load()) return false;
        if (attempt > 0 || !connected_ || !socket_) {
            // A new connection for the retry (or after an earlier failure).
            if (!reconnect()) continue;
        }
        // Only this thread replaces the socket; stop() only cuts it off.
        int sent = socket_->send(text.data(), static_cast<int>(text.size()));
        if (sent == static_cast<int>(text.size())) return true;
        connected_ = false;
    }
    std::lock_guard<std::mutex> hold(socketLock_);
    socket_.reset();
    return false;
}

// ---- registration ---------------------------------------------------------------------

void EventManager::registerRawEventCallback(API_eventTypeEnum type, RawEventCallback callback) {
    if (callback == nullptr) return;
    std::lock_guard<std::mutex> hold(rawLock_);
    rawCallbacks_[type].insert(callback);
}

void EventManager::unregisterRawEventCallback(API_eventTypeEnum type, RawEventCallback callback) {
    std::lock_guard<std::mutex> hold(rawLock_);
    auto it = rawCallbacks_.find(type);
    if (it != rawCallbacks_.end()) it->second.erase(callback);
}

bool EventManager::hasRawListener(API_eventTypeEnum type) {
    std::lock_guard<std::mutex> hold(rawLock_);
    auto it = rawCallbacks_.find(type);
    return it != rawCallbacks_.end() && !it->second.empty();
}

size_t EventManager::rawCallbackCount() {
    std::lock_guard<std::mutex> hold(rawLock_);
    size_t n = 0;
    for (auto& e : rawCallbacks_) n += e.second.size();
    return n;
}

int EventManager::registerCallback(ClientCallback callback) {
    if (callback == nullptr) return -3;
    std::lock_guard<std::mutex> hold(clientLock_);
    auto added = clientFunctions_.insert(callback);
    if (!added.second) return 0;
    try {
        clientFunctionsChanged();
    } catch (std::bad_alloc const&) {
        clientFunctions_.erase(added.first);  // the list delivered from stays the set's
        return -2;
    }
    return 0;
}

void EventManager::clientFunctionsChanged() {
    functionList_ = clientFunctions_.empty() ? nullptr
                                             : std::make_shared<std::vector<ClientCallback> const>(
                                                   clientFunctions_.begin(), clientFunctions_.end());
}

int EventManager::registerCallback(char const* host, int port, bool stream, long lease) {
    // A port beyond 16 bits would reach the port of its low bits.
    if (host == nullptr || port < 1 || port > 65535) return -3;
    LogManager::tracef(Vstl_Eventing, "Server IP = %s, port = %d", host, port);
    std::shared_ptr<LeaseTimeHandler> client;
    try {
        client = std::make_shared<LeaseTimeHandler>(host, port, stream, lease);
    } catch (std::bad_alloc const&) {
        return -2;
    }
    // Connected first, outside the lock: a client that cannot be reached is
    // refused and the registry stays as it was.
    if (!client->connectSocket()) return -4;
    if (!client->start()) return -2;
    std::shared_ptr<LeaseTimeHandler> replaced;
    {
        std::lock_guard<std::mutex> hold(clientLock_);
        auto& slot = socketClients_[{client->ipAddress(), port}];
        replaced.swap(slot);
        slot = client;
    }
    if (replaced) replaced->stop();  // its connection closes; it hears nothing more
    return 0;
}

int EventManager::unregisterCallback(DeliveryWait* later) {
    std::map<std::pair<std::string, int>, std::shared_ptr<LeaseTimeHandler>> gone;
    {
        std::lock_guard<std::mutex> hold(clientLock_);
        clientFunctions_.clear();
        clientFunctionsChanged();
        gone.swap(socketClients_);
        removals_.fetch_add(1, std::memory_order_acq_rel);
    }
    for (auto& c : gone) c.second->stop();
    gone.clear();
    // A delivery pass that began before the removal may still call a removed
    // callback: wait until it has ended (not from inside it).
    DeliveryWait wait;
    {
        std::lock_guard<std::mutex> hold(initLock_);
        if (recordThread_) recordThread_->passInProgress(wait);
    }
    if (later != nullptr)
        *later = wait;
    else
        wait.wait();
    return 0;
}

size_t EventManager::callbackCount() {
    std::lock_guard<std::mutex> hold(clientLock_);
    return clientFunctions_.size();
}

size_t EventManager::socketClientCount() {
    std::lock_guard<std::mutex> hold(clientLock_);
    size_t n = 0;
    for (auto& c : socketClients_) n += c.second->failed() ? 0 : 1;
    return n;
}

uint64_t EventManager::callbackDrops() {
    std::lock_guard<std::mutex> hold(initLock_);
    return recordThread_ ? recordThread_->drops() : 0;
}

uint64_t EventManager::rawDrops() {
    std::lock_guard<std::mutex> hold(initLock_);
    return rawThread_ ? rawThread_->drops() : 0;
}

uint64_t EventManager::socketClientDrops() {
    std::vector<std::shared_ptr<LeaseTimeHandler>> clients;
    {
        std::lock_guard<std::mutex> hold(clientLock_);
        for (auto& c : socketClients_) clients.push_back(c.second);
    }
    uint64_t n = 0;
    for (auto& c : clients) n += c->drops();
    return n;
}
