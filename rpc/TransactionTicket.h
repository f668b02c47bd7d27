// The tie between a transaction a session opened on a switch (zoning or
// security) and the login that carries it. A switch keeps such a
// transaction for the login that opened it and drops it when that login's
// connection closes; so the connection and the session share one ticket:
//
// - the connection hands the ticket out when the transaction is about to be
//   opened on its current login, sends the transactions' calls once (never
//   again through a reconnection) while a ticket of it is open, ends its
//   login when such a call gets no usable reply, and marks its tickets lost
//   whenever its login ends (a reconnection included);
// - the session closes the ticket when the switch ended the transaction with
//   it (commit, rollback, end), or gives it up when it ended the transaction
//   without the switch (another party's abort was reported): the connection
//   then ends that login before it carries anything else, so that nothing of
//   the transaction can stay open on the switch.
#ifndef RPC_TRANSACTIONTICKET_H
#define RPC_TRANSACTIONTICKET_H

#include <atomic>

class TransactionTicket {
public:
    enum State { OPEN, CLOSED, GIVEN_UP, LOST };

    State state() const { return static_cast<State>(state_.load()); }
    bool open() const { return state() == OPEN; }
    // The login that carried it ended: the switch no longer holds it.
    bool lost() const { return state() == LOST; }

    // The session's side.
    void close() { move(OPEN, CLOSED); }
    void giveUp() { move(OPEN, GIVEN_UP); }

    // The connection's side: its login ended.
    void loginEnded() {
        int s = state_.load();
        while ((s == OPEN || s == GIVEN_UP) && !state_.compare_exchange_weak(s, LOST)) {
        }
    }

private:
    void move(int from, int to) { state_.compare_exchange_strong(from, to); }

    std::atomic<int> state_{OPEN};
};

// Marks the calling thread's calls, for the scope's life, as calls of the
// transactions their connection carries (the zoning engine's and the
// security manager's calls for a session): on a connection with an open
// ticket they are sent once and end the login when they get no usable reply.
// Other calls on that connection are retried as usual; a reconnection they
// make ends the login, and so the transaction, all the same.
class TransactionCalls {
public:
    TransactionCalls() { enter(); }
    ~TransactionCalls() { leave(); }
    TransactionCalls(TransactionCalls const&) = delete;
    TransactionCalls& operator=(TransactionCalls const&) = delete;
    static void enter() { ++depth(); }
    static void leave() { --depth(); }
    static bool active() { return depth() > 0; }

private:
    static int& depth() {
        static thread_local int d = 0;
        return d;
    }
};

#endif
