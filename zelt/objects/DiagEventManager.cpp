/*
 * Turns raw port-test events into library events on a worker thread. A raw event passes from
 * forwardRawEvent through the enabled and type checks into addEvent, which copies its text into
 * the queue; run takes it out and sendPortDiagEvent parses it, finds the switch's session and
 * posts one event per reported port. Two locks are in play: g_life guards the instance pointer,
 * and mutex_ guards the queue and the worker's flags. forwardRawEvent takes mutex_ while holding
 * g_life, so code holding mutex_ must not ask for g_life.
 */
#include "zelt/objects/DiagEventManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <vector>

#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"
#include "switchcalls/RawEventInfo.h"
#include "zelt/events/EventManager.h"
#include "zelt/events/LibraryEvent.h"
#include "zelt/objects/PortElements.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/SessionMgr.h"

namespace {

const uint16_t KIND_PORT_DIAG = 1;
// Flag in a state word that marks the port as reported; the state itself sits in the low four
// bits. 0x81 (129) is thus a reported port in state 1, testing.
const unsigned REPORTED = 0x80;
const int32_t MOST_PORTS = 256;

// The manager's life: made and taken away under this lock, so a raw event
// handed on meanwhile never meets a manager being destroyed.
std::mutex g_life;
DiagEventManager* g_instance = nullptr;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One number of the event text ending at the next ':' (or the text's end):
// decimal digits with an optional sign, within 32 bits (signed or not).
bool field(std::string const& text, size_t* at, int64_t* out) {
    size_t i = *at;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    size_t first = i;
    int64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i] - '0');
        // Checked after each digit, so v stays far below the 64-bit limit: 4294967295 passes,
        // 4294967296 is refused.
        if (v > 0xFFFFFFFFLL) return false;
        ++i;
    }
    // At least one digit and a closing ':' are required. The caller's position and value change
    // only on success.
    if (i == first || i >= text.size() || text[i] != ':') return false;
    *out = negative ? -v : v;
    *at = i + 1;
    return true;
}

// The words of the port list, empty ones (repeated separators) skipped.
std::vector<std::string> words(std::string const& list) {
    std::vector<std::string> out;
    size_t start = 0;
    // After the last word start becomes size() + 1, which ends the loop. "129:0:130:1" gives four
    // words.
    while (start <= list.size()) {
        size_t stop = list.find(':', start);
        if (stop == std::string::npos) stop = list.size();
        if (stop > start) out.push_back(list.substr(start, stop - start));
        start = stop + 1;
    }
    return out;
}

// A word that does not start with a number counts as 0, which as a state lacks the REPORTED bit,
// so its port is skipped.
unsigned wordValue(std::string const& w) { return static_cast<unsigned>(std::strtoul(w.c_str(), nullptr, 10)); }

// One API event for a port, handed to the event manager (which copies it).
void sendEvent(std::string const& fabric, OID_t const& port, int32_t code, char const* details) {
    postLibraryEvent(fabric, port, code, DiagEventManager::SUBTYPE, details);
}

}  // namespace

// Fills a local copy and moves it to out only at the end, so a refused text leaves out as it was.
bool DiagEventText::parse(std::string const& text, DiagEventText& out) {
    size_t at = 0;
    int64_t v = 0;
    DiagEventText parsed;
    for (int i = 0; i < 8; ++i) {
        if (!field(text, &at, &v)) return false;
        parsed.switchWwn[i] = static_cast<unsigned char>(v & 0xFF);
    }
    if (!field(text, &at, &v)) return false;  // not used
    if (!field(text, &at, &v)) return false;
    // The range is not checked here; sendPortDiagEvent accepts only counts from 1 to MOST_PORTS.
    parsed.portCount = static_cast<int32_t>(v);
    size_t end = at;
    while (end < text.size() && !blank(text[end])) ++end;
    if (end == at) return false;
    parsed.portList = text.substr(at, end - at);
    out = std::move(parsed);
    return true;
}

DiagEventManager* DiagEventManager::instance() {
    std::lock_guard<std::mutex> hold(g_life);
    if (g_instance == nullptr) g_instance = new DiagEventManager();
    return g_instance;
}

bool DiagEventManager::exists() {
    std::lock_guard<std::mutex> hold(g_life);
    return g_instance != nullptr;
}

// The pointer is cleared under the lock but the manager is deleted outside it, because the
// destructor waits for the worker to finish and raw events arriving meanwhile should not be held
// up by that. A forwardRawEvent already under way holds the lock and so completes first.
void DiagEventManager::dispose() {
    DiagEventManager* gone;
    {
        std::lock_guard<std::mutex> hold(g_life);
        gone = g_instance;
        g_instance = nullptr;
    }
    delete gone;  // stops the worker; the queued events go with it
}

void DiagEventManager::forwardRawEvent(API_eventInfoType* event) {
    std::lock_guard<std::mutex> hold(g_life);
    if (g_instance != nullptr) g_instance->addEventCallBackFunc(event);
}

DiagEventManager::~DiagEventManager() { disableService(); }

void DiagEventManager::enableService() {
    std::lock_guard<std::mutex> hold(mutex_);
    enabled_.store(true);
    // Without this test a second call would assign to a thread still running, which terminates the
    // program.
    if (running_) return;  // a stopped worker has been joined by disableService
    running_ = true;
    worker_ = std::thread(&DiagEventManager::run, this);
}

void DiagEventManager::disableService() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        enabled_.store(false);
        running_ = false;
        // Set together with the cleared running flag so that a waiting worker wakes and sees it
        // has to end.
        signalled_ = true;
    }
    work_.notify_all();
    // A thread cannot join itself, hence the id test. After an earlier stop, or when never
    // started, the thread is not joinable and the call does nothing more, so the destructor can
    // make it in any state.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void DiagEventManager::addEventCallBackFunc(API_eventInfoType* event) {
    if (event == nullptr || !enabled_.load() || event->eventType != EVENT_TYPE) return;
    addEvent(KIND_PORT_DIAG, event->reporterWwn, event->diagPayload, sizeof event->diagPayload);
}

void DiagEventManager::addEvent(unsigned short kind, unsigned char const* source, char const* data, size_t size) {
    if (data == nullptr) return;
    std::unique_ptr<DiagEvent_t> event;
    try {
        event.reset(new DiagEvent_t());
        event->kind = kind;
        if (source != nullptr) std::memcpy(event->source, source, sizeof event->source);
        // The copy is made before the lock is taken, which keeps the time under mutex_ short.
        event->text.assign(data, strnlen(data, std::min(size, DiagEvent_t::TEXT_BYTES)));
        std::lock_guard<std::mutex> hold(mutex_);
        queue_.push_back(std::move(event));
        signalled_ = true;
    } catch (...) {
        return;  // no memory: the event is dropped
    }
    work_.notify_all();
}

size_t DiagEventManager::queued() {
    std::lock_guard<std::mutex> hold(mutex_);
    return queue_.size();
}

std::unique_ptr<DiagEvent_t> DiagEventManager::popFront() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (queue_.empty()) return nullptr;
    // Ownership moves to the caller and the lock is dropped on return, so events can be queued
    // while this one is being sent.
    std::unique_ptr<DiagEvent_t> front = std::move(queue_.front());
    queue_.pop_front();
    return front;
}

void DiagEventManager::run() {
    for (;;) {
        while (std::unique_ptr<DiagEvent_t> event = popFront()) {
            if (event->kind != KIND_PORT_DIAG) continue;
            // An exception leaving the thread function would end the whole program.
            try {
                sendPortDiagEvent(event.get());
            } catch (...) {
                // a failed allocation drops the event
            }
        }
        std::unique_lock<std::mutex> hold(mutex_);
        // The flag remembers a signal given between the last popFront and this wait, so an event
        // queued in that gap is not left lying.
        work_.wait(hold, [this] { return signalled_ || !running_; });
        signalled_ = false;
        // A worker woken from its wait by the stop returns without looking at the queue again;
        // events left there are taken first when the service is next enabled.
        if (!running_) return;
    }
}

char const* DiagEventManager::stateName(unsigned stateWord) {
    switch (stateWord & 0x0F) {
    case 0: return "PORT_DIAG_STATE_INIT";
    case 1: return "PORT_DIAG_STATE_TESTING";
    case 2: return "PORT_DIAG_STATE_IDLE";
    default: return "PORT_DIAG_STATE_UNKNOWN";
    }
}

char const* DiagEventManager::statusName(unsigned statusWord) {
    switch (statusWord & 0xFF) {
    case 0: return "PORT_DIAG_STATUS_SUCCESS";
    case 1: return "PORT_DIAG_STATUS_FAIL";
    default: return "PORT_DIAG_STATUS_UNKNOWN";
    }
}

// State 0 and the unknown states share one code: 0x81 gives the running code, 0x82 the idle code
// and 0x80 the fabric-changed code.
int32_t DiagEventManager::codeOf(unsigned stateWord) {
    switch (stateWord & 0x0F) {
    case 1: return ORV_EVENT_PORT_TEST_RUNNING;
    case 2: return ORV_EVENT_PORT_TEST_IDLE;
    default: return ORV_EVENT_FABRIC_CHANGED;
    }
}

void DiagEventManager::sendPortDiagEvent(DiagEvent_t const* event) {
    if (event == nullptr) return;
    DiagEventText text;
    if (!DiagEventText::parse(event->text, text)) return;
    if (text.portCount < 1 || text.portCount > MOST_PORTS) return;
    std::vector<std::string> list = words(text.portList);
    if (list.empty()) return;

    SessionMgr::BackgroundUse use;
    SessionMgr* mgr = use.manager();
    if (mgr == nullptr) return;
    // The switch's ports and its fabric come from the first session holding
    // the switch.
    OID_t switchId;
    std::memset(&switchId, 0, sizeof switchId);
    WWNUtil::WWNtoOID(WWNAddress(text.switchWwn), &switchId, ORV_OBJTYPE_SWITCH);
    SessionRef session = mgr->AcquireSession(&switchId);
    if (!session || session->IsClosed()) return;
    std::string const fabric = session->GetFabricOIDText();
    // Port::find is given the switch id carrying this session's id.
    switchId.sessionId = static_cast<uint32_t>(session->GetSessionID());

    // Words come in pairs, state then status, and the pair's position is the port index: in
    // "129:0:130:1" port 0 is testing and port 1 idle. The loop stops at the port count or at the
    // last complete pair, so a leftover single word is ignored.
    for (int32_t i = 0; static_cast<size_t>(2 * i + 1) < list.size() && i < text.portCount; ++i) {
        unsigned state = wordValue(list[2 * static_cast<size_t>(i)]);
        unsigned status = wordValue(list[2 * static_cast<size_t>(i) + 1]);
        // The port is passed over, but its pair still counts towards the index of those after it.
        if ((state & REPORTED) == 0) continue;
        std::string details = std::string("state=") + stateName(state) + " status=" + statusName(status);
        std::list<OID_t*> ports;
        // The event needs one definite port; with none or several for the index nothing is sent.
        if (Port::find(switchId, i, ports) == 0 && ports.size() == 1) {
            // Copied because the ids in the list are cleaned up at the end of each pass.
            OID_t port = *ports.front();
            port.sessionId = 0;  // events name objects independently of sessions
            sendEvent(fabric, port, codeOf(state), details.c_str());
        }
        OIDListCleanUp(ports);
    }
}
