// The event queue for pollers, the two delivery threads, the socket clients
// and the registration of clients and raw listeners.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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

EventManager::EventDeliverThread::EventDeliverThread(EventManager* owner, bool raw) : owner_(owner), raw_(raw) {}

EventManager::EventDeliverThread::~EventDeliverThread() {
    dispose();
    for (Entry& e : pending_) {
        if (e.record != nullptr) freeRecordCopy(e.record);
        std::free(e.event);
    }
}

void EventManager::EventDeliverThread::start() { thread_ = std::thread([this] { run(); }); }

void EventManager::EventDeliverThread::deliverEvent(EventMessage_t const* record) {
    EventMessage_t* copy = copyEventRecord(record, true, false);
    if (copy != nullptr) deliverCopy(copy);
}

void EventManager::EventDeliverThread::deliverCopy(EventMessage_t* copy) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        pending_.push_back({copy, nullptr});
    }
    work_.notify_one();
}

void EventManager::EventDeliverThread::deliverEvent(API_eventInfoType const* event) {
    if (event == nullptr) return;
    API_eventInfoType* copy = static_cast<API_eventInfoType*>(std::malloc(sizeof *copy));
    if (copy == nullptr) return;
    std::memcpy(copy, event, sizeof *copy);
    copy->wwnList = nullptr;  // the list stays the central handler's
    {
        std::lock_guard<std::mutex> hold(mutex_);
        pending_.push_back({nullptr, copy});
    }
    work_.notify_one();
}

void EventManager::EventDeliverThread::dispose() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void EventManager::EventDeliverThread::run() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        work_.wait(hold, [this] { return stop_ || !pending_.empty(); });
        if (stop_) return;
        Entry e = pending_.front();
        pending_.pop_front();
        hold.unlock();
        try {
            if (e.record != nullptr) deliver(e.record);
            if (e.event != nullptr) deliver(e.event);
        } catch (...) {
            // a client's failure never ends delivery
        }
        if (e.record != nullptr) freeRecordCopy(e.record);
        std::free(e.event);
        hold.lock();
    }
}

void EventManager::EventDeliverThread::deliver(API_eventInfoType* event) {
    std::set<RawEventCallback> listeners;
    {
        std::lock_guard<std::mutex> hold(owner_->rawLock_);
        auto it = owner_->rawCallbacks_.find(event->eventType);
        if (it == owner_->rawCallbacks_.end()) return;
        listeners = it->second;
    }
    for (RawEventCallback cb : listeners) cb(event);
}

void EventManager::EventDeliverThread::deliver(EventMessage_t* record) {
    std::set<ClientCallback> functions;
    std::vector<std::shared_ptr<LeaseTimeHandler>> sockets;
    {
        std::lock_guard<std::mutex> hold(owner_->clientLock_);
        functions = owner_->clientFunctions_;
        for (auto& c : owner_->socketClients_) sockets.push_back(c.second);
    }
    for (ClientCallback cb : functions) cb(record);
    for (auto& client : sockets) {
        if (client->eventCallback(record)) continue;
        // Not even a new connection took the text: the client is dropped
        // (unless a new registration has replaced it meanwhile).
        LogManager::tracef(Vstl_Eventing, "Event client %s:%d dropped: the event could not be sent",
                           client->ipAddress().c_str(), client->portId());
        std::lock_guard<std::mutex> hold(owner_->clientLock_);
        auto it = owner_->socketClients_.find({client->ipAddress(), client->portId()});
        if (it != owner_->socketClients_.end() && it->second == client) owner_->socketClients_.erase(it);
    }
}

// ---- socket clients -----------------------------------------------------------------

EventManager::LeaseTimeHandler::LeaseTimeHandler(char const* host, int port, bool stream, long lease)
    : host_(host), port_(port), stream_(stream), lease_(lease) {
    std::memset(localHost_, 0, sizeof localHost_);
    if (::gethostname(localHost_, sizeof localHost_ - 1) != 0) localHost_[0] = '\0';
}

EventManager::LeaseTimeHandler::~LeaseTimeHandler() = default;

bool EventManager::LeaseTimeHandler::connectSocket() {
    std::lock_guard<std::mutex> hold(sendLock_);
    socket_.reset(new CVstlClientSocket(host_.c_str(), port_, host_.c_str(), stream_));
    socket_->setTimeout(static_cast<unsigned int>(EventSettings::socketClientTimeout.get()));
    connected_ = socket_->connect();
    return connected_;
}

bool EventManager::LeaseTimeHandler::eventCallback(EventMessage_t const* record) {
    std::string text;
    getXmlEventString(record, text, localHost_, port_);
    if (text.empty()) return true;
    std::lock_guard<std::mutex> hold(sendLock_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 || !connected_ || !socket_) {
            // A new connection for the retry (or after an earlier failure).
            socket_.reset(new CVstlClientSocket(host_.c_str(), port_, host_.c_str(), stream_));
            socket_->setTimeout(static_cast<unsigned int>(EventSettings::socketClientTimeout.get()));
            connected_ = socket_->connect();
            if (!connected_) continue;
        }
        int sent = socket_->send(text.data(), static_cast<int>(text.size()));
        if (sent == static_cast<int>(text.size())) return true;
        connected_ = false;
    }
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

size_t EventManager::rawCallbackCount() {
    std::lock_guard<std::mutex> hold(rawLock_);
    size_t n = 0;
    for (auto& e : rawCallbacks_) n += e.second.size();
    return n;
}

int EventManager::registerCallback(ClientCallback callback) {
    if (callback == nullptr) return -3;
    std::lock_guard<std::mutex> hold(clientLock_);
    clientFunctions_.insert(callback);
    return 0;
}

int EventManager::registerCallback(char const* host, int port, bool stream, long lease) {
    if (host == nullptr) return -3;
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
    std::shared_ptr<LeaseTimeHandler> replaced;
    {
        std::lock_guard<std::mutex> hold(clientLock_);
        auto& slot = socketClients_[{client->ipAddress(), port}];
        replaced.swap(slot);
        slot = client;
    }
    return 0;  // 'replaced' closes its connection here (or after a delivery in progress)
}

int EventManager::unregisterCallback() {
    std::map<std::pair<std::string, int>, std::shared_ptr<LeaseTimeHandler>> gone;
    {
        std::lock_guard<std::mutex> hold(clientLock_);
        clientFunctions_.clear();
        gone.swap(socketClients_);
    }
    return 0;
}

size_t EventManager::callbackCount() {
    std::lock_guard<std::mutex> hold(clientLock_);
    return clientFunctions_.size();
}

size_t EventManager::socketClientCount() {
    std::lock_guard<std::mutex> hold(clientLock_);
    return socketClients_.size();
}
