/*
 * Carries one switch login over one RPC client and renews it when it breaks. The typed procedures
 * lead into callOnce or callRetried, which take the connection lock, replace a login whose
 * transaction was given up, and pass each try to timedTry, where the switch's time budget caps the
 * client's timeout. A retryable failure goes through lostConnection to reconnect, which drops the
 * client, makes a new one and logs in, and the login's own procedures take the same call path.
 * Client, signature and transaction tickets end together in destroyRPCResources. The lock nests,
 * and a call gives up its own level before listeners hear of a loss.
 */
#include "rpc/Fabric_Connection_Impl_RPC.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/CVstlSingleLock.h"
#include "foundation/CallWindow.h"
#include "foundation/CertMgr.h"
#include "foundation/LogManager.h"
#include "foundation/SecurityMgr.h"
#include "foundation/SecurityUtil.h"
#include "rpc/ARPMngr.h"
#include "rpc/RPCClientMaker.h"
#include "rpc/RPCConnectionNotifier.h"
#include "rpc/SecureLoginFallback.h"
#include "rpc/remapi_xdr_bounds.h"

namespace {

char const kClass[] = "Fabric_Connection_Impl_RPC";

// Traces one line under the connection category; the text is made only while
// the category is traced. Callers never pass secrets.
template <class MakeText>
void trace(char const* method, MakeText makeText) {
    if (!LogManager::mayTrace(Vstl_ConnectionMgr)) return;
    std::string text = makeText();
    LogManager::trace(Vstl_ConnectionMgr, kClass, method, text.c_str(), __FILE__, __LINE__);
}

// Number and library text together, so RPC_TIMEDOUT reads "5 (RPC: Timed out)".
std::string statusText(clnt_stat status) {
    return std::to_string(static_cast<int>(status)) + " (" + clnt_sperrno(status) + ")";
}

// Notifications must not throw into the connection's code paths.
template <class F>
void notifySafely(F f) {
    try {
        f();
    } catch (...) {
    }
}

// Whole seconds and the rest in microseconds: 2500 ms becomes 2 s and 500000 us, which keeps
// tv_usec below one million.
timeval msToTimeval(unsigned int ms) {
    timeval t;
    t.tv_sec = ms / 1000;
    t.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return t;
}

// Fractions of a millisecond are dropped: 25 s and 1999 us give 25001.
unsigned int timevalToMs(timeval const& t) { return static_cast<unsigned int>(t.tv_sec * 1000 + t.tv_usec / 1000); }

// Overwrites memory that held credentials (volatile, so the writes stay).
void wipe(char* bytes, size_t n) {
    volatile char* p = bytes;
    for (size_t i = 0; i < n; ++i) p[i] = 0;
}

// Overwrites and releases a buffer that held credentials.
struct SecretBuffer {
    explicit SecretBuffer(size_t n) : bytes(n, '\0') {}
    // Runs on a throw as well, so the login methods need no wiping of their own on their error
    // paths.
    ~SecretBuffer() { wipe(bytes.data(), bytes.size()); }
    char* data() { return bytes.data(); }
    size_t size() const { return bytes.size(); }
    // Sized once by the constructor and zero-filled. Growing it later could move the bytes and
    // leave an unwiped copy in the released memory.
    std::vector<char> bytes;
};

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

Fabric_Connection_Impl_RPC::Fabric_Connection_Impl_RPC(CLIENT* handle, ConnectionDescriptor const& descriptor)
    : lock_(new CVstlMutex(nullptr)),
      handle_(handle),
      descriptor_(descriptor),
      retryCount_(RPCConnectionSettings::retryCount()),
      retryWait_(RPCConnectionSettings::retryWait()) {
    // The budget key and the timeout must be set before the login below, because the login's calls
    // pass through timedTry, which reads both.
    budgetKey_ = CallDeadline::keyOf(descriptor_.getProxyEntry().getProxyAddress().c_str());
    timeoutMs_ = RPCConnectionSettings::callTimeoutMs();
    if (handle_ != nullptr) {
        // The client's own timeout wins over the configured one, so that timeoutMs_ starts out
        // equal to what the client really uses.
        timeval t;
        if (clnt_control(handle_, CLGET_TIMEOUT, reinterpret_cast<char*>(&t))) timeoutMs_ = timevalToMs(t);
    }
    try {
        // The mode picks exactly one login, without falling back from secure to plain. With a mode
        // other than these two the connection is built without logging in.
        int mode = descriptor_.getFabricSecurityMode();
        if (mode == ConnectionDescriptor::INT_SECURE_SAN_MODE) {
            loginRPCSecure_const();
        } else if (mode == ConnectionDescriptor::INT_NON_SECURE_SAN_MODE) {
            loginRPC_const();
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the client taken
        // over from the caller is destroyed here.
        destroyRPCResources();
        throw;
    }
    // The asynchronous-response receiver accepts packets from this switch
    // while the connection exists.
    peer_ = peerAddress();
    // Reached only after the login step has passed, so a failed construction leaves no peer
    // allowed. The address is kept in peer_ because a host name can be resolved only while the
    // client exists, and the destructor needs the same text to take the permission back.
    if (!peer_.empty()) ARPMngr::allowPeer(peer_.c_str());
    notifySafely([this] { RPCConnectionNotifier::instance()->notifyConnectionCreated(this); });
}

std::string Fabric_Connection_Impl_RPC::peerAddress() const {
    char text[INET_ADDRSTRLEN] = "";
    // A client is made for the proxy's address: given as a dotted IPv4
    // address, that is the address it connected to, and asking the client
    // (a locked control call, two system calls) is not needed.
    in_addr a;
    char const* address = descriptor_.proxyEntry().proxyAddress().c_str();
    if (address != nullptr && inet_pton(AF_INET, address, &a) == 1 &&
        inet_ntop(AF_INET, &a, text, sizeof text) != nullptr)
        return text;
    // A host name: the address it was resolved to.
    sockaddr_storage server;
    std::memset(&server, 0, sizeof server);
    CVstlSingleLock hold(lock_.get(), true);
    if (handle_ != nullptr && clnt_control(handle_, CLGET_SERVER_ADDR, reinterpret_cast<char*>(&server)) &&
        server.ss_family == AF_INET &&
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&server)->sin_addr, text, sizeof text) != nullptr)
        return text;
    return std::string();
}

Fabric_Connection_Impl_RPC::~Fabric_Connection_Impl_RPC() {
    // Told first, while the client and the login are still in place for a listener that looks at
    // the connection.
    notifySafely([this] { RPCConnectionNotifier::instance()->notifyConnectionDestroyed(this); });
    destroyRPCResources();
    if (!peer_.empty()) ARPMngr::disallowPeer(peer_.c_str());
    owner_ = nullptr;
}

// Makes a client within what is left of the host's budget. An exhausted budget gives nullptr
// without trying to connect, and only a failed attempt is charged: a switch that answers costs its
// budget nothing.
CLIENT* Fabric_Connection_Impl_RPC::createClient(char const* host) {
    CallDeadline::Scope deadline;
    uint64_t const key = CallDeadline::keyOf(host);
    unsigned int const call = RPCConnectionSettings::callTimeoutMs();
    long long const wait = CallDeadline::capMs(key, call);
    if (wait <= 0) return nullptr;
    auto const start = CallDeadline::Clock::now();
    CLIENT* c = RPCClientMaker::create(host, call, static_cast<unsigned int>(wait));
    if (c == nullptr) CallDeadline::charge(key, CallDeadline::Clock::now() - start);
    return c;
}

// Ends the login and brings the connection back to the state without a client. It may be called
// repeatedly, since a second call finds handle_ null and the ticket list empty. The ticket lock is
// taken inside the connection lock, and code that needs both must keep that order to avoid a
// deadlock.
void Fabric_Connection_Impl_RPC::destroyRPCResources() const {
    CVstlSingleLock hold(lock_.get(), true);
    if (handle_ != nullptr) {
        // clnt_destroy does not release the authentication handle, so it is destroyed separately,
        // and first, while the client that points to it still exists.
        if (handle_->cl_auth != nullptr) {
            auth_destroy(handle_->cl_auth);
            handle_->cl_auth = nullptr;
        }
        clnt_destroy(handle_);
        handle_ = nullptr;
    }
    signature_.reset();
    // The event registration is forgotten with the login, so that a later enableEventing(true)
    // sends its request again instead of returning early.
    eventing_ = false;
    closedByPeer_ = false;
    // The login is over, and with it every transaction it carried.
    std::lock_guard<std::mutex> tickets(ticketLock_);
    for (auto const& t : tickets_) t->loginEnded();
    tickets_.clear();
}

// ---------------------------------------------------------------------------
// Plain accessors

uint32_t Fabric_Connection_Impl_RPC::hashCode() const {
    // The low 32 bits of the object's address. Equal connections are the same object by equals, so
    // they also hash alike; different objects may share a value.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
}
IPAddress Fabric_Connection_Impl_RPC::getProxyIPAddress() const {
    return descriptor_.getProxyEntry().getProxyAddress();
}
ProtocolDescriptor Fabric_Connection_Impl_RPC::getProtocolDescriptor() const {
    return descriptor_.getProtocolDescriptor();
}
std::string Fabric_Connection_Impl_RPC::getLoginUser() const { return descriptor_.getProxyEntry().getUser(); }
std::string Fabric_Connection_Impl_RPC::getLoginPassword() const { return descriptor_.getProxyEntry().getPassword(); }
ConnectionDescriptor Fabric_Connection_Impl_RPC::getConnectionDescriptor() const { return descriptor_; }
void* Fabric_Connection_Impl_RPC::getHandle() const {
    CVstlSingleLock hold(lock_.get(), true);
    return handle_;
}

void Fabric_Connection_Impl_RPC::setConx_Descriptor(_CONX_DESCRIPTOR* owner) { owner_ = owner; }
_CONX_DESCRIPTOR* Fabric_Connection_Impl_RPC::getConx_Descriptor() const { return owner_; }

std::set<WWNAddress> Fabric_Connection_Impl_RPC::getIEWWNSet() const {
    std::lock_guard<std::mutex> hold(ieLock_);
    // Building a set drops duplicates and sorts the WWNs, so the order given to setIEWWNList is
    // lost.
    return std::set<WWNAddress>(ieWWNs_.begin(), ieWWNs_.end());
}
void Fabric_Connection_Impl_RPC::setIEWWNList(std::vector<WWNAddress> wwns) {
    std::lock_guard<std::mutex> hold(ieLock_);
    // The swap keeps the lock short: the old list leaves in the parameter and is destroyed after
    // the lock guard.
    ieWWNs_.swap(wwns);
}

// The pointer is only borrowed: nothing here deletes the verifier, so its owner must clear it
// before the verifier goes away.
void Fabric_Connection_Impl_RPC::setTransactionVerifier(TransactionVerifier* v) { verifier_ = v; }
void Fabric_Connection_Impl_RPC::clearTransactionVerifier() { verifier_ = nullptr; }
TransactionVerifier* Fabric_Connection_Impl_RPC::getTransactionVerifier() const { return verifier_; }
bool Fabric_Connection_Impl_RPC::eventingEnabled() { return eventing_; }

void Fabric_Connection_Impl_RPC::setRetryWait(unsigned int seconds) {
    CVstlSingleLock hold(lock_.get(), true);
    retryWait_ = seconds;
}
void Fabric_Connection_Impl_RPC::setRetryCount(unsigned int count) {
    CVstlSingleLock hold(lock_.get(), true);
    retryCount_ = count;
}
unsigned int Fabric_Connection_Impl_RPC::getRetryCount() const { return retryCount_; }
unsigned int Fabric_Connection_Impl_RPC::getRetryWait() const { return retryWait_; }

int Fabric_Connection_Impl_RPC::getAccessLevel() const {
    CVstlSingleLock hold(lock_.get(), true);
    // -1 means no login. It cannot be mistaken for a granted level, because both logins refuse a
    // negative one.
    return signature_ ? signature_->getAccessLevel() : -1;
}

void Fabric_Connection_Impl_RPC::setSessionID(unsigned long id) { sessionId_ = static_cast<uint32_t>(id); }
unsigned long Fabric_Connection_Impl_RPC::getSessionID() const { return sessionId_; }

bool Fabric_Connection_Impl_RPC::canLogin() const {
    FabricProxyEntry e = descriptor_.getProxyEntry();
    return !e.getUser().empty() && !e.getPassword().empty();
}

// Replaces the descriptor by one with the same protocol and proxy entry and the new mode. The
// login in force is left as it is; no new one is made here.
void Fabric_Connection_Impl_RPC::setFabricSecurityMode(int mode) {
    CVstlSingleLock hold(lock_.get(), true);
    descriptor_ = ConnectionDescriptor(descriptor_.getProtocolDescriptor(), descriptor_.getProxyEntry(), mode);
}

// Answers 25 seconds when there is no client to ask, and returns true in every case, so the result
// cannot tell a real value from the default.
bool Fabric_Connection_Impl_RPC::getRpcTimeout(timeval* out) const {
    if (out == nullptr) return true;
    out->tv_sec = 25;
    out->tv_usec = 0;
    CVstlSingleLock hold(lock_.get(), true);
    if (handle_ != nullptr) clnt_control(handle_, CLGET_TIMEOUT, reinterpret_cast<char*>(out));
    return true;
}

bool Fabric_Connection_Impl_RPC::setRpcTimeout(timeval* value) const {
    CVstlSingleLock hold(lock_.get(), true);
    if (handle_ != nullptr && value != nullptr) {
        clnt_control(handle_, CLSET_TIMEOUT, reinterpret_cast<char*>(value));
        // timeoutMs_ mirrors the client's setting, which lets timedTry compare it with the budget
        // without a control call. A change made here without updating it would make timedTry
        // restore an outdated timeout.
        timeoutMs_ = timevalToMs(*value);
    }
    return true;
}

// Runs the call with another timeout and holds the connection lock throughout, so that no other
// thread's call goes out under the changed value. The budget for the switch is raised to match,
// since timedTry would otherwise cut the longer timeout down again.
clnt_stat Fabric_Connection_Impl_RPC::callWithTimeout(unsigned int ms, std::function<clnt_stat()> const& call) const {
    CallDeadline::Scope deadline;
    CallDeadline::AtLeast allowed(budgetKey_, ms);
    CVstlSingleLock hold(lock_.get(), true);
    // Declared after the lock, so it is destroyed before it: the old timeout is back before
    // another thread can get in, even when the call throws.
    struct Restore {
        Fabric_Connection_Impl_RPC const* self;
        timeval saved;
        ~Restore() { self->setRpcTimeout(&saved); }
    } restore{this, {}};
    getRpcTimeout(&restore.saved);
    timeval changed = msToTimeval(ms);
    setRpcTimeout(&changed);
    return call();
}

void Fabric_Connection_Impl_RPC::xdr_free(xdrproc_t proc, void* result) const {
    // The global function is named explicitly because this method hides it. Null arguments are
    // ignored.
    if (proc != nullptr && result != nullptr) ::xdr_free(proc, static_cast<char*>(result));
}

// ---------------------------------------------------------------------------
// Calls, retry and reconnection

bool Fabric_Connection_Impl_RPC::shouldRetry(clnt_stat s) {
    // Failures of the transport, where a new client may help. A refusal such as RPC_AUTHERROR is
    // an answer from the switch and is not repeated.
    return s == RPC_CANTSEND || s == RPC_CANTRECV || s == RPC_TIMEDOUT || s == RPC_PMAPFAILURE;
}

// Covers more than shouldRetry: a system error or an unknown host also counts as a loss, though
// callRetried does not retry them. For other statuses the listeners hear nothing and the answer is
// false.
bool Fabric_Connection_Impl_RPC::lostConnection(clnt_stat s) const {
    if (!(shouldRetry(s) || s == RPC_SYSTEMERROR || s == RPC_UNKNOWNHOST)) return false;
    notifySafely([this] { RPCConnectionNotifier::instance()->notifyConnectionLost(this); });
    return true;
}

void Fabric_Connection_Impl_RPC::sleepThread(unsigned int seconds) const {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

void Fabric_Connection_Impl_RPC::waitToRetry() const {
    // The factor is a long long so that a large number of seconds does not overflow before the
    // budget caps it. With nothing left there is no sleep at all.
    long long const ms = CallDeadline::capMs(budgetKey_, 1000LL * getRetryWait());
    if (ms <= 0) return;
    auto const start = CallDeadline::Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    spendWithoutAnswer(CallDeadline::Clock::now() - start);
}

// Time spent without an answer goes to two accounts: the budget that limits further tries, and the
// optional failure clock.
void Fabric_Connection_Impl_RPC::spendWithoutAnswer(CallDeadline::Clock::duration spent) const {
    CallDeadline::charge(budgetKey_, spent);
    clockWithoutAnswer(spent);
}

void Fabric_Connection_Impl_RPC::clockWithoutAnswer(CallDeadline::Clock::duration spent) const {
    // The pointer is loaded once, so the test and the addition use the same clock even if another
    // thread replaces failureClock_ in between. Without a clock nothing is counted.
    if (std::atomic<long long>* clock = failureClock_.load())
        clock->fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
}

// One try on the current client, made with the connection lock held. It neither reconnects nor
// cleans the result; that is left to sendOnce and callRetried. Only a failed try is charged to the
// budget, so a slow but successful call costs nothing.
template <class Call>
clnt_stat Fabric_Connection_Impl_RPC::timedTry(Call call) const {
    // This status is one shouldRetry accepts, so a connection that has lost its client gets a new
    // one through callRetried's ordinary retry loop.
    if (handle_ == nullptr) return RPC_CANTSEND;
    long long const left = CallDeadline::remainingMs(budgetKey_);
    if (left <= 0) return RPC_TIMEDOUT;  // nothing is sent
    unsigned int const inForce = timeoutMs_;
    // With 25000 ms in force and 4000 ms left, the client is set to 4 seconds for this try and put
    // back to 25 afterwards. The control call is made directly, not through setRpcTimeout, so that
    // timeoutMs_ keeps the uncapped value.
    bool const capped = left < static_cast<long long>(inForce);
    if (capped) {
        timeval t = msToTimeval(static_cast<unsigned int>(left));
        clnt_control(handle_, CLSET_TIMEOUT, reinterpret_cast<char*>(&t));
    }
    auto const start = CallDeadline::Clock::now();
    clnt_stat const status = call(handle_);
    if (status != RPC_SUCCESS) spendWithoutAnswer(CallDeadline::Clock::now() - start);
    if (capped && handle_ != nullptr) {
        timeval t = msToTimeval(inForce);
        clnt_control(handle_, CLSET_TIMEOUT, reinterpret_cast<char*>(&t));
    }
    return status;
}

namespace {
// A call on a connection not borrowed through a client session (an opening's
// login, a probe) gives up the caller's window locks as a borrow does; never
// under an outer level of the connection's own lock, which a lock taken back
// must not follow.
struct CallWindowScope {
    // Must be constructed before the caller takes the connection lock, since heldByCaller would
    // otherwise report the caller's own level and the window would never open.
    explicit CallWindowScope(CVstlMutex* connectionLock) : open(!connectionLock->heldByCaller()) {
        if (open) callwindow::enterCall();
    }
    ~CallWindowScope() {
        // Follows the choice made at construction, so enterCall and leaveCall stay paired whatever
        // the lock's state is by now.
        if (open) callwindow::leaveCall();
    }
    CallWindowScope(CallWindowScope const&) = delete;
    CallWindowScope& operator=(CallWindowScope const&) = delete;
    bool open;
};
}  // namespace

// ---------------------------------------------------------------------------
// Transactions carried by the login

std::shared_ptr<TransactionTicket> Fabric_Connection_Impl_RPC::openTransaction() const {
    {
        // A login whose transaction was given up is replaced before the ticket is added. Otherwise
        // the next call would end that login and take the new transaction with it. The lock is
        // released before the ticket lock is taken.
        CVstlSingleLock hold(lock_.get(), true);
        renewGivenUpLogin(hold);
    }
    auto ticket = std::make_shared<TransactionTicket>();
    std::lock_guard<std::mutex> tickets(ticketLock_);
    tickets_.push_back(ticket);
    return ticket;
}

// Answers whether a ticket is open and clears out finished ones on the way, which is why the loop
// does not stop at the first open ticket. A GIVEN_UP ticket does not count as open but stays in
// the list, because renewGivenUpLogin has to find it.
bool Fabric_Connection_Impl_RPC::carriesTransaction() const {
    std::lock_guard<std::mutex> tickets(ticketLock_);
    bool open = false;
    for (auto it = tickets_.begin(); it != tickets_.end();) {
        TransactionTicket::State st = (*it)->state();
        if (st == TransactionTicket::CLOSED || st == TransactionTicket::LOST) {
            it = tickets_.erase(it);
            continue;
        }
        open = open || st == TransactionTicket::OPEN;
        ++it;
    }
    return open;
}

bool Fabric_Connection_Impl_RPC::carries(std::shared_ptr<TransactionTicket> const& ticket) const {
    if (!ticket || !ticket->open()) return false;
    std::lock_guard<std::mutex> tickets(ticketLock_);
    // Compares the ticket objects themselves. destroyRPCResources empties the list, so a ticket
    // from an earlier login is not found here even if its holder still keeps it.
    for (auto const& t : tickets_)
        if (t == ticket) return true;
    return false;
}

bool Fabric_Connection_Impl_RPC::ticketGivenUp() const {
    std::lock_guard<std::mutex> tickets(ticketLock_);
    for (auto const& t : tickets_)
        if (t->state() == TransactionTicket::GIVEN_UP) return true;
    return false;
}

// Tells whether a failed call leaves open what the switch did. The listed statuses settle it; any
// other, including one added to the library later, counts as unusable and so costs a transaction
// its login.
bool Fabric_Connection_Impl_RPC::replyUnusable(clnt_stat s) {
    switch (s) {
    case RPC_SUCCESS:
    case RPC_CANTENCODEARGS:  // nothing was sent
    case RPC_VERSMISMATCH:    // the switch answered that it did nothing
    case RPC_AUTHERROR:
    case RPC_PROGUNAVAIL:
    case RPC_PROGVERSMISMATCH:
    case RPC_PROCUNAVAIL:
    case RPC_CANTDECODEARGS: return false;
    default: return true;  // no answer, a late one, or one that cannot be read
    }
}

void Fabric_Connection_Impl_RPC::noteOutcome(clnt_stat status) const {
    // Set anew by each finished call: a timeout after a broken send clears the mark again.
    // reviveIfGone reads it to decide whether a new login is needed.
    closedByPeer_ = status == RPC_CANTSEND || status == RPC_CANTRECV;
}

// Ends the login after a transaction's call whose effect is unknown. The caller releases its own
// level of the lock first, so that the notification at the end is not made under it.
void Fabric_Connection_Impl_RPC::endLogin(clnt_stat status, char const* name) const {
    bool had = false;
    {
        CVstlSingleLock hold(lock_.get(), true);
        // Read before the resources go, because handle_ is null afterwards. A connection that had
        // no client is not announced as lost a second time.
        had = handle_ != nullptr;
        destroyRPCResources();
    }
    trace(name, [&] {
        return "a call of a transaction's login got no usable reply (status " + statusText(status) +
               "): the login ends, and the switch drops the transaction with it";
    });
    if (had) notifySafely([this] { RPCConnectionNotifier::instance()->notifyConnectionLost(this); });
}

// Called with the lock held through hold and returns with it held again, but other threads may
// have used the connection in between, so nothing read earlier may be relied on. If the
// reconnection fails, handle_ stays null and the call that follows gets RPC_CANTSEND from
// timedTry. The calls made while reconnecting do not come back here, since the tickets are already
// cleared.
void Fabric_Connection_Impl_RPC::renewGivenUpLogin(CVstlSingleLock& hold) const {
    if (!ticketGivenUp()) return;
    trace("renewGivenUpLogin", [] {
        return std::string("a transaction its session gave up: its login ends before the next call");
    });
    bool had = handle_ != nullptr;
    hold.unlock();  // the listeners are told outside this call's level of the lock
    destroyRPCResources();
    if (had) notifySafely([this] { RPCConnectionNotifier::instance()->notifyConnectionLost(this); });
    reconnect();
    hold.lock();
}

// Sends no probe: it goes by the client's presence and the last call's outcome. A connection whose
// last call timed out therefore counts as present. False means the new login failed.
bool Fabric_Connection_Impl_RPC::reviveIfGone() const {
    bool announce = false;
    {
        CVstlSingleLock hold(lock_.get(), true);
        if (handle_ != nullptr && !closedByPeer_) return true;
        announce = handle_ != nullptr;  // a connection without client was announced lost when it lost it
    }
    trace("reviveIfGone", [] { return std::string("the connection was found closed: it logs in anew"); });
    if (announce) notifySafely([this] { RPCConnectionNotifier::instance()->notifyConnectionLost(this); });
    return reconnect();
}

// One try with cleanup, shared by callOnce and the transaction path of callRetried. It can return
// with hold released, when it had to end the login, so a caller must not touch guarded state
// afterwards.
template <class Call>
clnt_stat Fabric_Connection_Impl_RPC::sendOnce(char const* name, Call call, xdrproc_t xdrRes, void* result, size_t size,
                                               CVstlSingleLock& hold) const {
    // XDR decoding allocates where it finds a null pointer and writes through any other, so the
    // result must start as zeros.
    std::memset(result, 0, size);
    clnt_stat status = timedTry(call);
    if (status != RPC_SUCCESS) {
        // A failed call may have decoded part of the answer.
        ::xdr_free(xdrRes, static_cast<char*>(result));
        // Leaves no pointers to released memory, so a caller that frees the result again after a
        // failure finds nothing to free.
        std::memset(result, 0, size);
    }
    noteOutcome(status);
    // All three conditions are needed: a call outside the transaction, or one the switch clearly
    // refused, leaves the login and its transaction alone.
    if (replyUnusable(status) && TransactionCalls::active() && carriesTransaction()) {
        hold.unlock();
        endLogin(status, name);
    }
    return status;
}

// For procedures that must not be repeated: a failure goes straight to the caller, and no
// reconnection follows it.
template <class Call>
clnt_stat Fabric_Connection_Impl_RPC::callOnce(Call call, xdrproc_t xdrRes, void* result, size_t size) const {
    CallDeadline::Scope deadline;
    // Stands before the lock so that it is destroyed after it: the window locks are taken back
    // only once the connection lock is free. Swapping the two lines would reverse the lock order
    // and allow a deadlock.
    CallWindowScope window(lock_.get());
    CVstlSingleLock hold(lock_.get(), true);
    renewGivenUpLogin(hold);
    return sendOnce("callOnce", call, xdrRes, result, size, hold);
}

// Repeats a call over a new login after each retryable failure. With a retry count of 3 there are
// at most 4 tries: the first, one right after a reconnection, and two more that each wait first. A
// count of 0 means one try and no reconnection.
template <class Call>
clnt_stat Fabric_Connection_Impl_RPC::callRetried(char const* name, Call call, xdrproc_t xdrRes, void* result,
                                                  size_t size) const {
    CallDeadline::Scope deadline;
    CallWindowScope window(lock_.get());
    CVstlSingleLock hold(lock_.get(), true);
    // A transaction's call cannot be retried, because a reconnection ends the login that carries
    // the transaction. That is why the branch after this step goes to sendOnce.
    renewGivenUpLogin(hold);
    // A call of the transaction the login carries: sent once, on it.
    if (TransactionCalls::active() && carriesTransaction()) return sendOnce(name, call, xdrRes, result, size, hold);
    unsigned int retries = getRetryCount();
    unsigned int done = 0;
    std::memset(result, 0, size);
    clnt_stat status = timedTry(call);
    // Tries, reconnections and waits all spend the call's budget for the
    // switch: once it is spent the call answers the last try's status.
    while (shouldRetry(status) && done < retries && !CallDeadline::spent(budgetKey_)) {
        ++done;
        trace(name, [&] {
            return "call failed with status " + statusText(status) + ", retry " + std::to_string(done) + " of " +
                   std::to_string(retries);
        });
        // The wait, the loss's announcement and the reconnection (which
        // announces too) run with this call's level of the connection lock
        // released: listeners take session and event-management locks, which
        // other threads hold while they call through this connection.
        hold.unlock();
        // The first retry follows at once, as a fresh connection often suffices; waiting starts
        // with the second.
        if (done >= 2) waitToRetry();
        lostConnection(status);
        bool again = reconnect();
        hold.lock();
        // A failed reconnection uses up one retry. The status is still that of the last real try,
        // so the loop condition decides again on it, and the caller gets it if the retries run
        // out.
        if (!again) continue;
        ::xdr_free(xdrRes, static_cast<char*>(result));
        // The failed try may have left a partly decoded answer. It is released and cleared before
        // the next decoding, which would otherwise write through the old pointers.
        std::memset(result, 0, size);
        status = timedTry(call);
    }
    if (status != RPC_SUCCESS) {
        ::xdr_free(xdrRes, static_cast<char*>(result));
        std::memset(result, 0, size);
    }
    noteOutcome(status);
    return status;
}

// The member and the RPC stub share a name, so the stub is called with a leading "::"; without it
// the lookup would find the member. The size is that of the whole result, since callOnce clears
// that many bytes.
#define ORV_RPC_DEFINE_ONCE(name, ArgT, ResT, xdrRes, size)                                           \
    clnt_stat Fabric_Connection_Impl_RPC::name(ArgT* arg, ResT* result) const {                       \
        return callOnce([&](CLIENT* c) { return ::name(arg, result, c); }, (xdrproc_t)xdrRes, result, \
                        size);                                                                        \
    }
#define ORV_RPC_DEFINE_RETRIED(name, ArgT, ResT, xdrRes, size)                                          \
    clnt_stat Fabric_Connection_Impl_RPC::name(ArgT* arg, ResT* result) const {                         \
        return callRetried(#name, [&](CLIENT* c) { return ::name(arg, result, c); }, (xdrproc_t)xdrRes, \
                           result, size);                                                               \
    }
// A timeout does not tell whether the switch carried the call out. A procedure whose second
// execution would do harm belongs in the first list, not in the retried one.
ORV_RPC_CALLED_ONCE(ORV_RPC_DEFINE_ONCE)
ORV_RPC_RETRIED(ORV_RPC_DEFINE_RETRIED)
#undef ORV_RPC_DEFINE_ONCE
#undef ORV_RPC_DEFINE_RETRIED

clnt_stat Fabric_Connection_Impl_RPC::rmps_svr_request_1(mps_req_arg* arg, mps_result* result) const {
    // Runs under the security server's own timeout and is sent once. callWithTimeout already holds
    // the connection lock here, so callOnce's window scope stays closed.
    return callWithTimeout(RPCConnectionSettings::securityServerTimeoutMs(), [&] {
        return callOnce([&](CLIENT* c) { return ::rmps_svr_request_1(arg, result, c); }, (xdrproc_t)xdr_mps_result,
                        result, sizeof(mps_result));
    });
}

namespace {
// A plain function for the library's C interface; context is the visitor whose address hookOf
// stored.
void visitElement(void* context, char const* element, u_int index, u_int count) {
    static_cast<ReplyElementVisitor*>(context)->element(element, index, count);
}

void visitRun(void* context, char const* first, u_int index, u_int n, u_int count) {
    static_cast<ReplyElementVisitor*>(context)->elements(first, index, n, count);
}

// The hook of the RPC library's decoding that tells visitor of its elements.
orv_xdr_visitor hookOf(ReplyElementVisitor& visitor) {
    // A null run function stands for a visitor that does not take runs. The hook keeps the
    // visitor's address, so the visitor must outlive it.
    return orv_xdr_visitor{visitor.elementRoutine(), &visitElement, &visitor,
                           visitor.takesRuns() ? &visitRun : nullptr};
}

// The calling thread's element visitor for the length of one try's call.
struct VisitorScope {
    // Remembers the visitor that was set before and restores it on every way out, so scopes may
    // nest on one thread.
    explicit VisitorScope(orv_xdr_visitor const* visitor) : previous(orv_xdr_set_visitor(visitor)) {}
    ~VisitorScope() { orv_xdr_set_visitor(previous); }
    VisitorScope(VisitorScope const&) = delete;
    VisitorScope& operator=(VisitorScope const&) = delete;
    orv_xdr_visitor const* previous;
};
}  // namespace

template <class Call>
clnt_stat Fabric_Connection_Impl_RPC::callVisited(char const* name, ReplyElementVisitor& visitor, Call call,
                                                  xdrproc_t xdrRes, void* result, size_t size) const {
    // Lives on this stack frame, which is enough because all tries finish before callRetried
    // returns.
    orv_xdr_visitor const hook = hookOf(visitor);
    return callRetried(
        name,
        [&](CLIENT* c) {
            // Told before every try: a retry decodes the answer from its beginning, so the visitor
            // must be able to drop what an earlier, broken answer gave it.
            visitor.sendBegins(result);
            // Set only around the stub's call. The logins of a reconnection between two tries
            // decode their answers without the visitor.
            VisitorScope scope(&hook);
            return call(c);
        },
        xdrRes, result, size);
}

clnt_stat Fabric_Connection_Impl_RPC::rmgmt_svr_request_visited(ms_req_arg* arg, ms_result* result,
                                                                ReplyElementVisitor& visitor) const {
    return callVisited(
        "rmgmt_svr_request_1", visitor, [&](CLIENT* c) { return ::rmgmt_svr_request_1(arg, result, c); },
        (xdrproc_t)xdr_ms_result, result, sizeof(ms_result));
}

clnt_stat Fabric_Connection_Impl_RPC::rget_zonedb_dump_visited(zonedb_dump_ret* result,
                                                               ReplyElementVisitor& visitor) const {
    // The procedure takes no argument, hence the null pointer.
    return callVisited(
        "rget_zonedb_dump_1", visitor, [&](CLIENT* c) { return ::rget_zonedb_dump_1(nullptr, result, c); },
        (xdrproc_t)xdr_zonedb_dump_ret, result, sizeof(zonedb_dump_ret));
}

// Replaces the client and logs in again, holding the lock until the new login stands. On failure
// the connection is left without a client and the answer is false; the next retryable call, or
// reviveIfGone, tries again.
bool Fabric_Connection_Impl_RPC::reconnect() const {
    CallDeadline::Scope deadline;
    CVstlSingleLock hold(lock_.get(), true);
    destroyRPCResources();
    IPAddress address = descriptor_.getProxyEntry().getProxyAddress();
    auto const start = CallDeadline::Clock::now();
    CLIENT* c = createClient(address.c_str());  // spends the budget when it fails
    if (c == nullptr) {
        // Only the failure clock is advanced. createClient has already charged this time to the
        // budget, and spendWithoutAnswer would charge it twice.
        clockWithoutAnswer(CallDeadline::Clock::now() - start);
        trace("reconnect", [&] { return std::string("no RPC client for ") + address.c_str(); });
        return false;
    }
    // The client is installed before the login because the login's calls go out through handle_.
    // The timeout mirror is reset with it, as the new client was made with the configured value.
    handle_ = c;
    timeoutMs_ = RPCConnectionSettings::callTimeoutMs();
    try {
        // The secure login first, then the plain one where the fallback rule
        // allows it (never for a connection made for a secure fabric).
        SecureLoginFallback::login(*this, Vstl_ConnectionMgr, "Fabric_Connection_Impl_RPC::reconnect");
    } catch (APIException const& e) {
        trace("reconnect", [&] { return std::string("login failed: ") + e.getMessage(); });
        // A client without a login must not remain, or isConnected would report a connection whose
        // calls carry no signature.
        destroyRPCResources();
        return false;
    }
    enableArr();
    trace("reconnect", [&] { return std::string("reconnected to ") + address.c_str(); });
    hold.unlock();  // the listeners are told outside the lock
    notifySafely([this] { RPCConnectionNotifier::instance()->notifyReconnected(this); });
    return true;
}

void Fabric_Connection_Impl_RPC::enableArr() const {
    uint16_t port = 0;
    // Without a receiver on this host there is nowhere to send responses, so the switch is not
    // asked.
    if (!RPCHostServices::arrReceiver(&port)) return;
    arrEnable_t arg;
    std::memset(&arg, 0, sizeof arg);
    arg.ip_addr = ntohl(RPCHostServices::localHost());
    arg.port = port;
    int answer = 0;
    // Once, without retry: a failure leaves the reconnection successful.
    clnt_stat s = callOnce([&](CLIENT* c) { return ::renable_arr_1(&arg, &answer, c); }, (xdrproc_t)xdr_int,
                           &answer, sizeof answer);
    if (s != RPC_SUCCESS) trace("reconnect", [&] { return "enabling asynchronous responses failed: " + statusText(s); });
}

// ---------------------------------------------------------------------------
// Typed queries

namespace {
// The WWN of a decoded answer, whose XDR storage is released.
WWNAddress takeWWN(pwwn_t wwn) {
    WWNAddress answer(wwn);
    xdr_free((xdrproc_t)xdr_pwwn_t, wwn);
    return answer;
}
}  // namespace

WWNAddress Fabric_Connection_Impl_RPC::getFabricWWNAddress() const {
    pwwn_t wwn;
    // A failed call has already released and zeroed the result, so nothing is freed before the
    // throw. getProxyWWNAddress relies on the same rule.
    if (rfabric_name_1(nullptr, wwn) != RPC_SUCCESS)
        throw ConnectionException("getFabricWWNAddress call in Fabric_Connection_Impl_RPC failed", -56);
    return takeWWN(wwn);
}

WWNAddress Fabric_Connection_Impl_RPC::getProxyWWNAddress() const {
    pwwn_t wwn;
    if (rswitch_name_1(nullptr, wwn) != RPC_SUCCESS)
        throw ConnectionException("getSwitchName call in Fabric_Connection_Impl_RPC failed", -56);
    return takeWWN(wwn);
}

bool Fabric_Connection_Impl_RPC::loginWWN(unsigned char* out) const {
    CVstlSingleLock hold(lock_.get(), true);
    // The signature decides, not the stored bytes: loginWWN_ keeps its old content after a login
    // ends, while signature_ is reset.
    if (!signature_) return false;
    std::memcpy(out, loginWWN_, sizeof loginWWN_);
    return true;
}

FirmwareVersion Fabric_Connection_Impl_RPC::getProxyVersion() const {
    // The switch told its WWN when this connection logged in; a connection
    // that has not logged in asks for it first.
    pwwn_t wwn;
    if (!loginWWN(wwn)) getProxyWWNAddress().copyDataArray(wwn);
    sfversion_res res;
    clnt_stat s = rswitch_sfversion_1(wwn, &res);
    if (s != RPC_SUCCESS) throw ConnectionException("Switch firmware version get call failed.", -10200);
    // The call arrived but the switch reported an error. Unlike after a failed call, the decoded
    // answer is still there and must be released before the throw.
    if (res.status != 0) {
        xdr_free((xdrproc_t)xdr_sfversion_res, &res);
        throw ConnectionException("Switch firmware version get call failed.", -10200);
    }
    // One byte longer than the field, so that a version filling the whole field still ends with a
    // NUL.
    char text[sizeof res.fw_version + 1];
    std::memcpy(text, res.fw_version, sizeof res.fw_version);
    text[sizeof res.fw_version] = '\0';
    xdr_free((xdrproc_t)xdr_sfversion_res, &res);
    return FirmwareVersion(text);
}

// ---------------------------------------------------------------------------
// Logins

RPCSecureSig Fabric_Connection_Impl_RPC::loginRPC_const() const { return loginRPCLocked(); }
RPCSecureSig Fabric_Connection_Impl_RPC::loginRPCSecure_const() const { return loginRPCSecureLocked(); }
RPCSecureSig Fabric_Connection_Impl_RPC::loginRPC() { return loginRPCLocked(); }
RPCSecureSig Fabric_Connection_Impl_RPC::loginRPCSecure() { return loginRPCSecureLocked(); }

// Last step of both logins: turns the switch's grant into a signature, attaches it to the client
// and only then records it. If attaching throws, signature_ is unchanged, so a login that did not
// take effect is not reported by getAccessLevel or loginWWN.
RPCSecureSig Fabric_Connection_Impl_RPC::installSignature(auth_res const& granted) const {
    char text[SecurityUtil::INT_SIGNATURE_BUFLEN];
    std::memset(text, 0, sizeof text);
    try {
        SecurityUtil::createRPCSecuritySignature(reinterpret_cast<unsigned char const*>(granted.wwn), granted.number,
                                                 text);
    } catch (APIException const& e) {
        // Rethrown as a ConnectionException with the same message and code, the type the other
        // login failures use.
        throw ConnectionException(e.getMessage(), e.getCode());
    }
    RPCSecureSig sig(text, granted.access_level);
    setRPCAuthorization(sig);
    signature_.reset(new RPCSecureSig(sig));
    std::memcpy(loginWWN_, granted.wwn, sizeof loginWWN_);
    return sig;
}

// Later calls carry the login in their AUTH_UNIX credentials: the signature text takes the place
// of the machine name and the access level that of the user id.
void Fabric_Connection_Impl_RPC::setRPCAuthorization(RPCSecureSig const& sig) const {
    CVstlSingleLock hold(lock_.get(), true);
    if (handle_ == nullptr) throw ConnectionException("Authentication error", -10023);
    AUTH* auth = authunix_create(const_cast<char*>(sig.getRPCSig()), static_cast<uid_t>(sig.getAccessLevel()), 0, 0,
                                 nullptr);
    if (auth == nullptr) throw ConnectionException("Authentication error", -10023);
    // The old credentials go only after the new ones exist, so a failure above leaves the client
    // with a valid cl_auth.
    if (handle_->cl_auth != nullptr) auth_destroy(handle_->cl_auth);
    handle_->cl_auth = auth;
}

// Sends the encrypted credentials of the plain login; text must end with a NUL, as it travels as a
// string. A negative access level is the switch's refusal, even though the call itself succeeded.
RPCSecureSig Fabric_Connection_Impl_RPC::authenticate(char* text) const {
    auth_res res;
    remapi_text arg = text;
    if (rauthenticate_1(&arg, &res) != RPC_SUCCESS) throw ConnectionException("Authenticate call failed", -56);
    if (res.access_level < 0) {
        xdr_free((xdrproc_t)xdr_auth_res, &res);
        throw ConnectionException("Unauthorized access level", -14);
    }
    auth_res granted = res;
    xdr_free((xdrproc_t)xdr_auth_res, &res);
    return installSignature(granted);
}

// Encrypts "user:password" with the security manager and hands the text to authenticate. The
// manager's steps depend on their order: initialise, ask for the output size, encrypt, finish. An
// empty user is refused before anything is sent.
RPCSecureSig Fabric_Connection_Impl_RPC::loginRPCLocked() const {
    CVstlSingleLock hold(lock_.get(), true);
    SecurityMgr_Ifc* mgr = SecurityMgr_Ifc::getSecurityMgr();
    if (mgr == nullptr) throw ConnectionException("Encryption failure.", -10021);
    mgr->rapiEncryptInit(nullptr);
    FabricProxyEntry entry = descriptor_.getProxyEntry();
    std::string user = entry.getUser();
    if (user.empty()) throw ConnectionException("User Entry NULL.", -14);
    trace("loginRPC", [&] { return "plain login of user " + user + " to " + entry.getProxyAddress().c_str(); });
    std::string password = entry.getPassword();
    size_t credLen = user.size() + password.size() + 1;  // "user:password"
    // For user "ab" and password "xyz" credLen is 6 and the buffer has 7 bytes. The seventh is the
    // NUL from the zero fill, and it is encrypted with the rest.
    SecretBuffer cred(credLen + 1);
    std::memcpy(cred.data(), user.data(), user.size());
    cred.data()[user.size()] = ':';
    std::memcpy(cred.data() + user.size() + 1, password.data(), password.size());
    // This copy is a plain string and would be released with its content. The copy in cred is
    // wiped by its own destructor.
    wipe(&password[0], password.size());
    uint32_t outLen = mgr->rapiEncryptBufSize(static_cast<uint32_t>(credLen + 1));
    SecretBuffer out(static_cast<size_t>(outLen) + 1);
    int rc = mgr->rapiEncrypt(reinterpret_cast<unsigned char const*>(cred.data()),
                              reinterpret_cast<unsigned char*>(out.data()), static_cast<uint32_t>(credLen + 1),
                              &outLen);
    if (rc != 0) throw ConnectionException("Encryption failure.", rc);
    rc = mgr->rapiEncryptFinal(nullptr);
    if (rc != 0) throw ConnectionException("Encryption failure.", rc);
    // outLen now holds the length actually written. It must stay below the buffer's size, or the
    // NUL set next would land outside.
    if (outLen >= out.size()) throw ConnectionException("Encryption failure.", -10024);
    out.data()[outLen] = '\0';
    return authenticate(out.data());
}

// Logs in with two calls of the same procedure: the first fetches the switch's certificate and a
// number, the second sends "number:user:password" encrypted with that certificate. Every doubt
// about the certificate ends the login before credentials leave this host.
RPCSecureSig Fabric_Connection_Impl_RPC::loginRPCSecureLocked() const {
    CVstlSingleLock hold(lock_.get(), true);
    FabricProxyEntry entry = descriptor_.getProxyEntry();
    trace("loginRPCSecure",
          [&] { return "secure login of user " + entry.getUser() + " to " + entry.getProxyAddress().c_str(); });

    mps_req_arg request;
    std::memset(&request, 0, sizeof request);
    request.code = static_cast<mps_cmd_code>(RPCConstants::MPS_CERT_REQUEST);
    mps_result answer;
    clnt_stat s = rauthenticatesec_1(&request, &answer);
    if (s != RPC_SUCCESS) throw ConnectionException("Null RPC response.", -10300);
    // A refusal, an empty certificate or an answer to another command: no
    // certificate to log in with.
    if (answer.status != 0 || answer.resp.code != static_cast<mps_cmd_code>(RPCConstants::MPS_CERT_REQUEST) ||
        answer.resp.mps_resp_arg_u.cert.cert.pki_cert_t_len == 0) {
        xdr_free((xdrproc_t)xdr_mps_result, &answer);
        throw ConnectionException("No switch certificate.", -10300);
    }
    // Copied by its stated length, and before the answer is released, because the certificate lies
    // in storage that XDR allocated.
    std::string cert(answer.resp.mps_resp_arg_u.cert.cert.pki_cert_t_val,
                     answer.resp.mps_resp_arg_u.cert.cert.pki_cert_t_len);
    long number = answer.resp.mps_resp_arg_u.cert.number;
    xdr_free((xdrproc_t)xdr_mps_result, &answer);

    std::string user = entry.getUser();
    std::string password = entry.getPassword();
    // With number 42, user "ab" and password "xyz" the text is "42:ab:xyz": 3 + 2 + 1 + 3 bytes
    // and the NUL make 10, which is compared with the area's size before anything is copied.
    std::string prefix = std::to_string(number) + ":";
    // The number, two ':', user, password and the NUL must fit the area.
    if (prefix.size() + user.size() + 1 + password.size() + 1 > SECURE_CRED_LEN)
        throw ConnectionException("Login credentials too long.", -14);
    SecretBuffer cred(SECURE_CRED_LEN);
    size_t at = 0;
    std::memcpy(cred.data() + at, prefix.data(), prefix.size());
    at += prefix.size();
    std::memcpy(cred.data() + at, user.data(), user.size());
    at += user.size();
    cred.data()[at++] = ':';
    std::memcpy(cred.data() + at, password.data(), password.size());
    at += password.size();
    wipe(&password[0], password.size());

    CertMgr* certMgr = CertMgr::getCertMgr();
    char encrypted[SECURE_CRED_LEN];
    std::memset(encrypted, 0, sizeof encrypted);
    // Goes in as the buffer's capacity and comes back as the encrypted length.
    int encLen = static_cast<int>(sizeof encrypted);
    // The length at + 1 includes the NUL, which the zero-filled buffer already holds. A missing
    // certificate manager yields the failure code and so takes the same refusal path.
    int rc = certMgr != nullptr ? certMgr->certEncrypt(cert.c_str(), static_cast<int>(cert.size()), cred.data(),
                                                        static_cast<int>(at + 1), encrypted, &encLen)
                                : SecurityConstants::INT_CERT_ENCRYPT_FAIL;
    if (rc != SecurityConstants::INT_CERT_ENCRYPT_SUCCESS) {
        // Unusable or not verified against the trust anchor (none set counts
        // as not verified): no credentials are sent.
        trace("loginRPCSecure", [] { return std::string("switch certificate refused"); });
        throw ConnectionException("Signature encryption failure.", rc);
    }
    // Checked before the copy below: a negative length would turn into a huge size_t there.
    if (encLen < 0 || encLen > static_cast<int>(sizeof encrypted))
        throw ConnectionException("Signature encryption failure.", SecurityConstants::INT_CERT_ENCRYPT_FAIL);

    std::memset(&request, 0, sizeof request);
    request.code = static_cast<mps_cmd_code>(RPCConstants::MPS_AUTH_REQUEST);
    std::memcpy(request.mps_req_arg_u.auth.creds, encrypted, static_cast<size_t>(encLen));
    request.mps_req_arg_u.auth.len = encLen;
    s = rauthenticatesec_1(&request, &answer);
    if (s != RPC_SUCCESS) throw ConnectionException("Authentication error", -10023);
    if (answer.status != 0) {
        // The switch's own status becomes the exception's code, so the caller can tell one refusal
        // from another.
        long status = answer.status;
        xdr_free((xdrproc_t)xdr_mps_result, &answer);
        throw ConnectionException("Switch error", status);
    }
    if (answer.resp.code != static_cast<mps_cmd_code>(RPCConstants::MPS_AUTH_REQUEST) ||
        answer.resp.mps_resp_arg_u.auth.access_level < 0) {
        xdr_free((xdrproc_t)xdr_mps_result, &answer);
        throw ConnectionException("Secure login access denied", -14);
    }
    auth_res granted = answer.resp.mps_resp_arg_u.auth;  // plain values, no XDR storage
    xdr_free((xdrproc_t)xdr_mps_result, &answer);
    return installSignature(granted);
}

// ---------------------------------------------------------------------------
// Eventing and connection checks

int Fabric_Connection_Impl_RPC::getEventServerAddress(API_socketAddrType* out) const {
    unsigned int attempts = RPCConnectionSettings::eventServerAttempts();
    int rc = RPCHostServices::EVENT_SERVER_NOT_READY;
    for (unsigned int i = 0; i < attempts; ++i) {
        rc = RPCHostServices::eventServerAddr(out);
        if (rc == 0) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(RPCConnectionSettings::eventServerWaitMs()));
    }
    return rc;
}

// Returns 0 when the wanted state is already recorded, sending nothing. Otherwise it returns the
// address lookup's error, or -10200 when the call fails; in both cases eventing_ keeps its value,
// so the request can be repeated.
int Fabric_Connection_Impl_RPC::enableEventing(bool enable) const {
    if (enable == eventing_.load()) return 0;
    API_socketAddrType where;
    std::memset(&where, 0, sizeof where);
    int rc = getEventServerAddress(&where);
    if (rc != 0) return rc;
    socketAddrStruct arg;
    std::memset(&arg, 0, sizeof arg);
    arg.ip_addr = where.addr;
    arg.port = where.port;
    arg.heartbeat = static_cast<int>(getHeartBeatInterval());
    rapi_res res;
    clnt_stat s = enable ? revnt_svr_create_1(&arg, &res) : revnt_svr_delete_1(&arg, &res);
    if (s != RPC_SUCCESS) return -10200;
    xdr_free((xdrproc_t)xdr_rapi_res, &res);
    eventing_ = enable;
    return 0;
}

// Tells only whether a client exists. A switch that has gone away is noticed by a call, as
// checkStatus makes one.
bool Fabric_Connection_Impl_RPC::isConnected() const {
    CVstlSingleLock hold(lock_.get(), true);
    return handle_ != nullptr;
}

ConnectionStatus Fabric_Connection_Impl_RPC::checkStatus() {
    try {
        getProxyWWNAddress();
        return ConnectionStatus(ConnectionStatus::CS_SUCCESS(), "RPC connection success.");
    } catch (ConnectionException const&) {
        return ConnectionStatus(ConnectionStatus::CS_FAILURE(), "RPC connection failure.");
    }
}

// Sends a query for its side effect on the connection and drops the result. With a retry count of
// 0 callRetried would never enter its reconnecting loop, so the count is raised to 1 for the query
// and set back afterwards.
void Fabric_Connection_Impl_RPC::checkConnection() {
    bool wasZero = getRetryCount() == 0;
    if (wasZero) setRetryCount(1);
    try {
        getFabricWWNAddress();
    } catch (ConnectionException const&) {
    }
    if (wasZero) setRetryCount(0);
}

// A failed call and an answer to another command both count as not primary, so false does not
// prove that the switch was reached.
bool Fabric_Connection_Impl_RPC::isPrimaryFCS() {
    mps_req_arg request;
    std::memset(&request, 0, sizeof request);
    request.code = static_cast<mps_cmd_code>(RPCConstants::MPS_PRIMARY_FCS_QUERY);
    mps_result answer;
    clnt_stat s = rauthenticatesec_1(&request, &answer);
    bool primary = s == RPC_SUCCESS &&
                   answer.resp.code == static_cast<mps_cmd_code>(RPCConstants::MPS_PRIMARY_FCS_QUERY) &&
                   answer.resp.mps_resp_arg_u.uvalue == RPCConstants::PRIMARY_FCS;
    // Needed after a success and harmless after a failure, since callOnce and callRetried leave a
    // failed result zeroed.
    xdr_free((xdrproc_t)xdr_mps_result, &answer);
    return primary;
}
