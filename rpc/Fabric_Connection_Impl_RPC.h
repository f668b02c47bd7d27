// One authenticated ONC RPC connection over TCP to one switch: it owns the RPC
// client, logs in when it is made, and offers one wrapper per remote
// procedure. Every wrapper runs under the connection's (re-entrant) lock;
// most retry transport failures, report the connection lost, reconnect (new
// client, new login, asynchronous responses re-enabled) and call again. The
// tries, reconnections, logins and waits spend the calling thread's budget
// for the switch (rpc/CallDeadline.h): a try waits at most what is left, and
// none is made once it is spent. Results are freed by the caller through
// xdr_free.
#ifndef RPC_FABRIC_CONNECTION_IMPL_RPC_H
#define RPC_FABRIC_CONNECTION_IMPL_RPC_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "remapi.h"

#include "foundation/CVstlMutex.h"
#include "rpc/CallDeadline.h"
#include "rpc/Fabric_Connection_Ifc.h"
#include "rpc/RPCConnectionSettings.h"
#include "rpc/RPCProcedures.h"
#include "rpc/RPCSecureSig.h"
#include "rpc/ReplyElementVisitor.h"
#include "rpc/TransactionTicket.h"

struct _CONX_DESCRIPTOR;
class CVstlSingleLock;
class TransactionVerifier;

class RPCConstants {
public:
    static constexpr unsigned long REMAPI_PROGRAM = 1289700000UL;
    static constexpr unsigned long REMAPI_VERSION = 1;
    static constexpr unsigned int PRIMARY_FCS = 1;
    static constexpr int MPS_CERT_REQUEST = 0x125;   // the certificate request of the secure login
    static constexpr int MPS_AUTH_REQUEST = 1;       // the encrypted credentials
    static constexpr int MPS_PRIMARY_FCS_QUERY = 2;
};

class Fabric_Connection_Impl_RPC : public Fabric_Connection_Ifc {
public:
    static constexpr unsigned int HEARTBEAT_INTERVAL = 10;
    static constexpr size_t SECURE_CRED_LEN = 512;

    // Takes the client over (it may be null) and logs in by the descriptor's
    // security mode; a failed login releases the client and throws.
    Fabric_Connection_Impl_RPC(CLIENT* handle, ConnectionDescriptor const& descriptor);
    ~Fabric_Connection_Impl_RPC() override;

    // Fabric_Connection_Ifc
    uint32_t hashCode() const override;
    WWNAddress getFabricWWNAddress() const override;
    // Procedure 4 for the switch's WWN as its login told it; a connection
    // that has not logged in asks for the WWN first (procedure 3).
    FirmwareVersion getProxyVersion() const override;
    WWNAddress getProxyWWNAddress() const override;
    IPAddress getProxyIPAddress() const override;
    ProtocolDescriptor getProtocolDescriptor() const override;
    std::string getLoginUser() const override;
    std::string getLoginPassword() const override;
    ConnectionDescriptor getConnectionDescriptor() const override;
    void* getHandle() const override;
    ConnectionStatus checkStatus() override;
    void returnToPool() override {}
    void passToClient() override {}

    virtual void setConx_Descriptor(_CONX_DESCRIPTOR* owner);
    virtual _CONX_DESCRIPTOR* getConx_Descriptor() const;
    virtual std::set<WWNAddress> getIEWWNSet() const;
    // Replaces the list in one step with these WWNs (a fabric's elements as
    // a discovery read them): a reader finds the old list or the new one.
    virtual void setIEWWNList(std::vector<WWNAddress> wwns);
    virtual void setTransactionVerifier(TransactionVerifier* verifier);
    virtual void clearTransactionVerifier();
    virtual TransactionVerifier* getTransactionVerifier() const;
    virtual bool eventingEnabled();
    virtual int enableEventing(bool enable) const;
    virtual bool isConnected() const;
    virtual void setRetryWait(unsigned int seconds);
    virtual void setRetryCount(unsigned int count);
    virtual unsigned int getRetryCount() const;
    virtual unsigned int getRetryWait() const;
    // The level of the held signature; -1 while none is held.
    virtual int getAccessLevel() const;
    virtual bool isPrimaryFCS();
    // A new, logged-in client: true; false leaves the connection without one.
    virtual bool reconnect() const;
    virtual void setSessionID(unsigned long id);
    virtual unsigned long getSessionID() const;
    virtual RPCSecureSig loginRPC_const() const;
    virtual RPCSecureSig loginRPCSecure_const() const;
    virtual bool canLogin() const;
    // The security mode the connection stands for from now on, for a
    // connection made without a login and logged in by its user afterwards:
    // reconnections log in by it.
    virtual void setFabricSecurityMode(int mode);

    // The logins (both hold the connection's lock and throw ConnectionException).
    RPCSecureSig loginRPC();
    RPCSecureSig loginRPCSecure();
    RPCSecureSig authenticate(char* encodedCredentials) const;
    void setRPCAuthorization(RPCSecureSig const& signature) const;

    bool getRpcTimeout(timeval* out) const;
    // Sets the client's call time-out; a try waits at most that long (or
    // what is left of its call's budget for the switch, rpc/CallDeadline.h).
    bool setRpcTimeout(timeval* value) const;
    // Runs call() under the connection's lock with the client's call time-out
    // set to 'ms' milliseconds, and puts the time-out in force before back on
    // every path. The lock is held across the whole bracket: no other call on
    // this connection runs (and so none gets the changed time-out) until the
    // time-out is back, and two brackets never interleave. call() may use the
    // procedure wrappers (the lock is re-entrant).
    // The call's budget for the switch is at least 'ms' meanwhile.
    clnt_stat callWithTimeout(unsigned int ms, std::function<clnt_stat()> const& call) const;
    // Releases a decoded result with its XDR routine.
    void xdr_free(xdrproc_t proc, void* result) const;

    void checkConnection();
    int getEventServerAddress(API_socketAddrType* out) const;
    unsigned int getHeartBeatInterval() const { return HEARTBEAT_INTERVAL; }

    void destroyRPCResources() const;
    static bool shouldRetry(clnt_stat status);
    bool lostConnection(clnt_stat status) const;
    // Sleeps the retry wait, or what is left of the call's budget for the
    // switch when less; the sleep spends the budget.
    void waitToRetry() const;
    void sleepThread(unsigned int seconds) const;

    // The procedure wrappers.
#define ORV_RPC_DECLARE(name, ArgT, ResT, xdrRes, size) clnt_stat name(ArgT* arg, ResT* result) const;
    ORV_RPC_CALLED_ONCE(ORV_RPC_DECLARE)
    ORV_RPC_RETRIED(ORV_RPC_DECLARE)
#undef ORV_RPC_DECLARE
    clnt_stat rmps_svr_request_1(mps_req_arg* arg, mps_result* result) const;
    // rmgmt_svr_request_1 with 'visitor' told of each element of its kind
    // as each try's answer is decoded (rpc/ReplyElementVisitor.h).
    clnt_stat rmgmt_svr_request_visited(ms_req_arg* arg, ms_result* result, ReplyElementVisitor& visitor) const;
    // rget_zonedb_dump_1, with 'visitor' told likewise of the stream's bytes.
    clnt_stat rget_zonedb_dump_visited(zonedb_dump_ret* result, ReplyElementVisitor& visitor) const;

    // Makes an RPC client for the host (name or dotted address) with the
    // configured call time-out (RPCClientMaker); null when that fails. Its
    // port-mapper query and connect wait at most one call time-out, or what
    // is left of the call's budget for the host.
    static CLIENT* createClient(char const* host);

    // The key of this switch's budget in a call (rpc/CallDeadline.h).
    uint64_t budgetKey() const { return budgetKey_; }
    // A clock of its own that the time this connection's calls spend
    // without an answer is added to (nanoseconds; null: none). A client
    // session's waiters read it to learn how much of their wait went on a
    // switch that did not answer.
    void setFailureClock(std::atomic<long long>* clock) { failureClock_ = clock; }

    // A ticket for a transaction about to be opened on the current login
    // (rpc/TransactionTicket.h). While a ticket of the connection is open,
    // the transactions' calls (TransactionCalls) are sent once and never
    // again through a reconnection, and one that gets no usable reply ends
    // the login (the switch then drops the transaction) and is announced as
    // a lost connection. A login whose ticket its session gave up ends
    // before the connection carries another call.
    std::shared_ptr<TransactionTicket> openTransaction() const;
    // True while the ticket is open on the current login of this connection.
    bool carries(std::shared_ptr<TransactionTicket> const& ticket) const;
    // A connection left without a client, or whose last call found it
    // closed by the switch, logs in anew, also where no retries are allowed:
    // true when it has a client afterwards.
    bool reviveIfGone() const;

private:
    // One try on the client (the connection's lock held): its time-out is
    // the client's, or what is left of the call's budget for the switch; a
    // try that gets no answer spends the budget, and none is sent once it
    // is spent (timed out).
    template <class Call>
    clnt_stat timedTry(Call call) const;
    // Spends the budget and adds to the failure clock; the second alone.
    void spendWithoutAnswer(CallDeadline::Clock::duration spent) const;
    void clockWithoutAnswer(CallDeadline::Clock::duration spent) const;
    template <class Call>
    clnt_stat callOnce(Call call, xdrproc_t xdrRes, void* result, size_t size) const;
    // One try under the caller's level of the lock ('hold'); a call of a
    // transaction whose reply is unusable ends the login.
    template <class Call>
    clnt_stat sendOnce(char const* name, Call call, xdrproc_t xdrRes, void* result, size_t size,
                       CVstlSingleLock& hold) const;
    template <class Call>
    clnt_stat callRetried(char const* name, Call call, xdrproc_t xdrRes, void* result, size_t size) const;
    // callRetried, each try's answer decoded with 'visitor' told of its
    // elements (a try begun told to it first).
    template <class Call>
    clnt_stat callVisited(char const* name, ReplyElementVisitor& visitor, Call call, xdrproc_t xdrRes, void* result,
                          size_t size) const;
    RPCSecureSig loginRPCLocked() const;
    RPCSecureSig loginRPCSecureLocked() const;
    // Derives the signature from the switch's grant, sets it as the client's
    // authorization and keeps it as the connection's signature.
    RPCSecureSig installSignature(auth_res const& granted) const;
    void enableArr() const;
    // The switch WWN of the held signature's login: false while none is held.
    bool loginWWN(unsigned char* out) const;
    // Dotted IPv4 address of the switch (the client's server address, else
    // the proxy address when it is one); empty when unknown.
    std::string peerAddress() const;
    // Tickets: an open one, a given-up one (closed and lost ones are dropped).
    bool carriesTransaction() const;
    bool ticketGivenUp() const;
    // Ends the login after a call of a transaction's login (name) got no
    // usable reply (status): the tickets are lost, the loss is announced.
    void endLogin(clnt_stat status, char const* name) const;
    // At the start of a call (its level of the lock held by 'hold'): a login
    // whose transaction was given up ends and a new one is made.
    void renewGivenUpLogin(CVstlSingleLock& hold) const;
    // Notes whether a finished call found the connection closed.
    void noteOutcome(clnt_stat status) const;
    static bool replyUnusable(clnt_stat status);

    std::unique_ptr<CVstlMutex> lock_;
    mutable CLIENT* handle_;
    ConnectionDescriptor descriptor_;
    mutable std::unique_ptr<RPCSecureSig> signature_;
    mutable unsigned char loginWWN_[8] = {0};  // the switch's WWN as its login told it; valid with signature_
    std::atomic<unsigned int> retryCount_;
    std::atomic<unsigned int> retryWait_;
    mutable std::atomic<bool> eventing_{false};
    std::atomic<TransactionVerifier*> verifier_{nullptr};
    std::atomic<uint32_t> sessionId_{0xFFFFFFFFu};  // none set yet
    std::vector<WWNAddress> ieWWNs_;  // as the last discovery read them
    mutable std::mutex ieLock_;       // the list is read and written by several users
    std::atomic<_CONX_DESCRIPTOR*> owner_{nullptr};
    std::string peer_;  // allowed to send asynchronous responses while this connection lives
    mutable std::mutex ticketLock_;  // the tickets; taken after the connection's lock, nothing called under it
    mutable std::vector<std::shared_ptr<TransactionTicket>> tickets_;
    mutable std::atomic<bool> closedByPeer_{false};  // the last call found the connection closed
    uint64_t budgetKey_ = 0;
    mutable unsigned int timeoutMs_ = 0;  // the client's call time-out; under the lock
    std::atomic<std::atomic<long long>*> failureClock_{nullptr};
};

#endif
