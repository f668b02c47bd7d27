/*
 * Accepts TCP connections for the simulated switches on one listening port and answers their RPC
 * calls. Detached threads take turns accepting, and a thread serves one connection to its end
 * before it accepts again. For a call, serve() decodes the argument, looks for an injected fault,
 * checks the credentials, runs answer() under sim_.mu, journals the call, and encodes the reply
 * after the lock is released. The thread counters are guarded by mu_, the switch state and journal
 * by sim_.mu. start() must come before registerWithRpcbind(), which publishes the port found
 * there.
 */
#include "RpcServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <rpc/pmap_clnt.h>
#include <rpc/rpc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Procedures.h"
#include "Sockets.h"
#include "SimExtensions.h"
#include "remapi_walk_support.h"

namespace fabricsim {

namespace {

// Handle that the XDR record stream passes to readIt and writeIt. It lives on serve()'s stack and
// must outlast the stream.
struct ConnIo {
    int fd;
    long limit = -1;  // bytes still to be sent before the connection fails (a cut reply); -1: no limit
};

// End of stream and errors both return -1, which makes xdrrec_skiprecord fail and so ends the loop
// in serve(). A short read is fine, since the record stream asks again for the rest.
int readIt(void* h, void* buf, int len) {
    int fd = static_cast<ConnIo*>(h)->fd;
    for (;;) {
        ssize_t n = recv(fd, buf, static_cast<size_t>(len), 0);
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

// With a limit of 10 and a buffer of 48 bytes, 10 bytes go out, the limit drops to 0 and -1 is
// returned, so the record stream sees a failed write. A buffer that just fits the limit still
// succeeds.
int writeIt(void* h, void* buf, int len) {
    ConnIo* io = static_cast<ConnIo*>(h);
    int fd = io->fd;
    const char* p = static_cast<const char*>(buf);
    int left = len;
    bool cut = false;
    if (io->limit >= 0 && left > io->limit) {
        left = static_cast<int>(io->limit);
        cut = true;
    }
    if (io->limit >= 0) io->limit -= left;
    while (left > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the process.
        ssize_t n = send(fd, p, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        p += n;
        left -= static_cast<int>(n);
    }
    return cut ? -1 : len;
}

// The result routine of a reply that carries no result.
bool_t xdrNothing(XDR*, ...) { return TRUE; }

const orvx::ProcInfo* findProc(uint32_t num) {
    size_t n = 0;
    const orvx::ProcInfo* t = orvx::procTable(&n);
    for (size_t i = 0; i < n; ++i)
        if (t[i].num == num) return &t[i];
    return nullptr;
}

// The decoded argument into the journal line, less what the argument's
// filters keep out of it.
void printArgJournal(const orvx::ProcInfo& p, uint32_t procNum, const void* arg, std::string& text) {
    // Filters run after the argument is appended and receive the whole text built so far,
    // including anything the caller put before it.
    p.printArg(text, "arg", arg);
    auto f = argJournalFilters().find(procNum);
    if (f == argJournalFilters().end()) return;
    for (const auto& filter : f->second) filter(arg, text);
}

// Storage for a decoded argument or a result, suitably aligned and zeroed.
struct Record {
    // The extra element rounds up and keeps get() usable for a size of 0. Zeroing matters for
    // decoding: XDR allocates where a pointer is null, and xdr_free after a partial decode must
    // find null in the fields not reached.
    explicit Record(size_t size) : words(size / sizeof(std::max_align_t) + 1) {
        std::memset(words.data(), 0, words.size() * sizeof(std::max_align_t));
    }
    void* get() { return words.data(); }
    std::vector<std::max_align_t> words;
};

// The command code of a management-server (40) or security-server (125)
// request: the discriminant that starts its decoded argument.
int32_t commandCodeOf(uint32_t proc, void* arg) {
    // INT32_MIN stands for "no command", so a fault bound to an ordinary command does not match
    // other procedures. Procedure 126 gets no command code here, although it shares 125's handler.
    if (proc != 40 && proc != 125) return INT32_MIN;
    int32_t code;
    std::memcpy(&code, arg, sizeof code);
    return code;
}

// True once the client has closed its end (nothing more can be read).
bool peerClosed(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    // The zero timeout makes this a check without waiting. A poll error counts as still open.
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    char c;
    // Peeking leaves a pipelined call in the socket for the record stream. Only a return of 0
    // means closed; an error here does not.
    return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Words for the journal's "auth=" field. "login" also appears for procedure 2 called without
// AUTH_UNIX credentials, because checkCredentials returns NotNeeded there too.
const char* authName(AuthCheck a) {
    switch (a) {
        case AuthCheck::NotNeeded: return "login";
        case AuthCheck::Granted: return "ok";
        case AuthCheck::Missing: return "missing";
        case AuthCheck::Rejected: return "rejected";
    }
    return "?";
}

}  // namespace

bool RpcServer::start(uint16_t port, std::string& error) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Listening on all addresses lets one socket serve every switch; serve() tells them apart by
    // the connection's address.
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listenFd_, 1024) != 0) {
        error = std::string("bind/listen: ") + std::strerror(errno);
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    socklen_t len = sizeof a;
    // For port 0 the system picks a free port, so the real number has to be read back.
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    std::lock_guard<std::mutex> g(mu_);
    startAcceptorLocked();
    return true;
}

bool RpcServer::registerWithRpcbind(std::string& error) {
    // pmap_set refuses a program and version that are already mapped, so a mapping left behind by
    // an earlier run is removed first.
    pmap_unset(kProgram, kVersion);
    if (!pmap_set(kProgram, kVersion, IPPROTO_TCP, port_)) {
        error = "rpcbind refused the registration of program " + std::to_string(kProgram);
        return false;
    }
    registered_ = true;
    return true;
}

void RpcServer::unregister() {
    if (registered_) pmap_unset(kProgram, kVersion);
    registered_ = false;
}

void RpcServer::stop() {
    // The flag is raised before the connections are shut down. serve() tests it under sim_.mu
    // before it inserts a descriptor, so a connection is either in the set shut down here or
    // turned away.
    if (stopping_.exchange(true)) return;
    unregister();
    // Wakes every thread waiting in accept(); those serving see their
    // connections shut down.
    if (listenFd_ >= 0) shutdown(listenFd_, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> g(sim_.mu);
        for (const auto& st : sim_.selectLocked("*"))
            for (int fd : st->connections) shutdown(fd, SHUT_RDWR);
    }
    std::unique_lock<std::mutex> lk(mu_);
    bool gone = idle_.wait_for(lk, std::chrono::seconds(10), [this] { return threads_ == 0; });
    // The socket is closed only once no thread is left. After a timeout it stays open, because a
    // closed descriptor number could be reused while an acceptor still works with it.
    if (gone && listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
}

// The caller holds mu_. Both counters rise before the thread exists, so stop() cannot see zero
// threads while one is starting. The thread is detached, which makes threads_ and idle_ the only
// means of waiting for it.
void RpcServer::startAcceptorLocked() {
    ++threads_;
    ++waiting_;
    std::thread([this] { acceptor(); }).detach();
}

// After a connection ends, the thread goes back to accepting unless 4 others already wait. If six
// connections end one after another with one thread waiting, three threads return to accept and
// three exit, leaving four.
void RpcServer::acceptor() {
    constexpr int kSpareThreads = 4;
    for (;;) {
        int fd = acceptNext(listenFd_, stopping_);
        {
            std::lock_guard<std::mutex> g(mu_);
            --waiting_;
            if (fd < 0) {
                if (--threads_ == 0) idle_.notify_all();
                return;
            }
            ++active_;
            // One thread always waits for the next connection.
            if (waiting_ == 0 && !stopping_) startAcceptorLocked();
        }
        int one = 1;
        // Replies are small and the client waits for each one, so they should not be held back to
        // be merged with later data.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        serve(fd, nextConn_++);
        std::lock_guard<std::mutex> g(mu_);
        --active_;
        if (stopping_ || waiting_ >= kSpareThreads) {
            if (--threads_ == 0) idle_.notify_all();
            return;
        }
        ++waiting_;
    }
}

void RpcServer::serve(int fd, int connId) {
    const std::string addr = localAddress(fd);

    std::shared_ptr<SwitchState> st;
    {
        std::lock_guard<std::mutex> g(sim_.mu);
        st = sim_.findLocked(addr);
        // Checking and inserting under one lock means that a bounce or stop() either finds this
        // descriptor in the set or has already made the test fail.
        if (st && !st->gone && !st->isDown() && !stopping_) st->connections.insert(fd);
        else st.reset();
    }
    if (!st) {
        close(fd);
        return;
    }

    ConnIo io{fd};
    XDR x;
    // Zero sizes select the library's default buffers.
    xdrrec_create(&x, 0, 0, &io, readIt, writeIt);
    int served = 0;

    for (;;) {
        // One stream serves both directions, so sendReply() leaves it encoding and it must be
        // switched back for each call.
        x.x_op = XDR_DECODE;
        // Also discards what the previous call left unread, so rejected or undecodable arguments
        // do not disturb the next call.
        if (!xdrrec_skiprecord(&x)) break;
        rpc_msg msg;
        std::memset(&msg, 0, sizeof msg);
        char credArea[2 * MAX_AUTH_BYTES];
        // xdr_callmsg writes the raw credential and verifier bodies into these two halves; with
        // null pointers it would allocate them.
        msg.rm_call.cb_cred.oa_base = credArea;
        msg.rm_call.cb_verf.oa_base = credArea + MAX_AUTH_BYTES;
        if (!xdr_callmsg(&x, &msg) || msg.rm_direction != CALL) break;

        // Starts as an accepted, successful reply without a result; the branches below change only
        // what differs.
        rpc_msg rep;
        std::memset(&rep, 0, sizeof rep);
        rep.rm_xid = msg.rm_xid;
        rep.rm_direction = REPLY;
        rep.rm_reply.rp_stat = MSG_ACCEPTED;
        rep.acpted_rply.ar_verf = _null_auth;
        rep.acpted_rply.ar_stat = SUCCESS;
        rep.acpted_rply.ar_results.where = nullptr;
        rep.acpted_rply.ar_results.proc = xdrNothing;

        uint32_t procNum = static_cast<uint32_t>(msg.rm_call.cb_proc);
        // Numbers start at 1 on each connection. served rises in sendReply(), so refused and null
        // calls count as well.
        std::string head = "conn=" + std::to_string(connId) + " call=" + std::to_string(served + 1) +
                           " proc=" + std::to_string(procNum);
        auto sendReply = [&]() {
            x.x_op = XDR_ENCODE;
            // TRUE sends the record at once instead of leaving it in the buffer. The result is
            // encoded only here, so res and the texts in ctx must still exist.
            bool ok = xdr_replymsg(&x, &rep) && xdrrec_endofrecord(&x, TRUE);
            ++served;
            return ok;
        };
        // Takes sim_.mu, so it must not be called with that lock held; code already inside the
        // lock uses journalLocked().
        auto journal = [&](const std::string& text) {
            std::lock_guard<std::mutex> g(sim_.mu);
            sim_.journalLocked(addr, head + " " + text);
        };

        // Stays null when the reply is settled without a handler, which is the test made after
        // this chain.
        const orvx::ProcInfo* p = nullptr;
        if (msg.rm_call.cb_rpcvers != RPC_MSG_VERSION) {
            rep.rm_reply.rp_stat = MSG_DENIED;
            rep.rjcted_rply.rj_stat = RPC_MISMATCH;
            rep.rjcted_rply.rj_vers.low = RPC_MSG_VERSION;
            rep.rjcted_rply.rj_vers.high = RPC_MSG_VERSION;
            journal("reply=rpc-mismatch");
        } else if (msg.rm_call.cb_prog != kProgram) {
            rep.acpted_rply.ar_stat = PROG_UNAVAIL;
            journal("reply=prog-unavail");
        } else if (msg.rm_call.cb_vers != kVersion) {
            rep.acpted_rply.ar_stat = PROG_MISMATCH;
            rep.acpted_rply.ar_vers.low = kVersion;
            rep.acpted_rply.ar_vers.high = kVersion;
            journal("reply=prog-mismatch");
        } else if (procNum == 0) {
            journal("name=null reply=ok");
        } else if (!(p = findProc(procNum))) {
            rep.acpted_rply.ar_stat = PROC_UNAVAIL;
            journal("reply=proc-unavail");
        }
        if (!p) {
            if (!sendReply()) break;
            continue;
        }
        head += " name=" + std::string(p->name);

        Record arg(p->argSize);
        if (!(*p->xdrArg)(&x, arg.get())) {
            // Releases whatever was allocated before decoding failed. The connection goes on with
            // the next record.
            xdr_free(p->xdrArg, static_cast<char*>(arg.get()));
            rep.acpted_rply.ar_stat = GARBAGE_ARGS;
            journal("reply=garbage-args");
            if (!sendReply()) break;
            continue;
        }

        CallCtx ctx(sim_, st);
        ctx.connId = connId;
        ctx.proc = procNum;
        if (msg.rm_call.cb_cred.oa_flavor == AUTH_UNIX) {
            XDR m;
            // The credential body is still encoded, so it gets a second decoding from memory. If
            // that fails, unixCred stays false and the call counts as having no AUTH_UNIX
            // credentials.
            xdrmem_create(&m, msg.rm_call.cb_cred.oa_base, msg.rm_call.cb_cred.oa_length, XDR_DECODE);
            authunix_parms aup;
            std::memset(&aup, 0, sizeof aup);
            if (xdr_authunix_parms(&m, &aup)) {
                ctx.unixCred = true;
                ctx.uid = aup.aup_uid;
                ctx.machine = aup.aup_machname ? aup.aup_machname : "";
            }
            xdr_destroy(&m);
            // Frees the name and group list allocated by the decoder; ctx.machine already holds
            // its own copy.
            m.x_op = XDR_FREE;
            xdr_authunix_parms(&m, &aup);
        }

        // Connection faults set through the control channel.
        Fault fired;
        bool fire = false;
        {
            std::lock_guard<std::mutex> g(sim_.mu);
            for (auto it = st->faults.begin(); it != st->faults.end(); ++it) {
                // Fault procedure 0 matches any procedure, and a negative count never runs out.
                // With after = 2, the third call on a connection is the first that can match. The
                // first match in the list wins.
                if ((it->proc == 0 || it->proc == procNum) && served >= it->after && it->remaining != 0 &&
                    (!it->hasCmd || commandCodeOf(procNum, arg.get()) == it->cmd)) {
                    // Copied because the list entry may be erased just below, while the fault is
                    // used until the call ends.
                    fired = *it;
                    fire = true;
                    if (it->remaining > 0 && --it->remaining == 0) st->faults.erase(it);
                    break;
                }
            }
        }
        if (fire && (fired.action == Fault::Drop || fired.action == Fault::Bounce)) {
            std::string text;
            printArgJournal(*p, procNum, arg.get(), text);
            if (fired.action == Fault::Bounce) {
                // The switch goes down: every connection of it closes, and it
                // takes none until it is up again.
                std::lock_guard<std::mutex> g(sim_.mu);
                // Set before the shutdowns and under the same lock, so a client reconnecting at
                // once is turned away.
                st->downUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(fired.delayMs);
                for (int other : st->connections) shutdown(other, SHUT_RDWR);
                text += " bounce=" + std::to_string(fired.delayMs);
            }
            journal(text + " reply=dropped");
            xdr_free(p->xdrArg, static_cast<char*>(arg.get()));
            break;
        }
        if (fire && fired.action == Fault::Silent) {
            // Taken and never answered: the connection stays open, and the
            // switch does nothing more on it, until the client closes it.
            std::string text;
            printArgJournal(*p, procNum, arg.get(), text);
            journal(text + " reply=none");
            xdr_free(p->xdrArg, static_cast<char*>(arg.get()));
            ++st->held;
            // A "release" does not end this wait, unlike the delays below.
            while (!stopping_ && !st->gone && !peerClosed(fd))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --st->held;
            break;
        }
        if (fire && fired.action == Fault::Unavail) {
            std::string text;
            printArgJournal(*p, procNum, arg.get(), text);
            journal(text + " reply=proc-unavail");
            xdr_free(p->xdrArg, static_cast<char*>(arg.get()));
            rep.acpted_rply.ar_stat = PROC_UNAVAIL;
            if (!sendReply()) break;
            continue;
        }
        if (fire && fired.action == Fault::Delay) {
            // The wait comes before the call is carried out, so the handler sees the model as it
            // is afterwards. Any change of the counter from this snapshot ends the wait early.
            unsigned const release = st->releases.load();
            ++st->held;
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(fired.delayMs);
            while (!stopping_ && !st->gone && st->releases.load() == release && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --st->held;
        }

        // Only the argument is given to xdr_free. Texts and arrays that handlers put into the
        // result belong to ctx and go with it.
        Record res(p->resSize);
        p->fillRes(res.get());
        unsigned lateRelease = 0;  // a "release" once the journal shows the call ends its late answer
        {
            std::lock_guard<std::mutex> g(sim_.mu);
            lateRelease = st->releases.load();
            std::string text = "auth=";
            AuthCheck auth = checkCredentials(ctx);
            text += authName(auth);
            if (ctx.unixCred) {
                text += " uid=" + std::to_string(ctx.uid);
                orvx::put_text(text, "machine", ctx.machine.c_str());
            }
            printArgJournal(*p, procNum, arg.get(), text);
            // A refused call reaches neither the handler nor the override, so it does not use up
            // an override's count.
            if (auth == AuthCheck::Missing || auth == AuthCheck::Rejected) {
                rep.rm_reply.rp_stat = MSG_DENIED;
                rep.rjcted_rply.rj_stat = AUTH_ERROR;
                rep.rjcted_rply.rj_why = auth == AuthCheck::Missing ? AUTH_TOOWEAK : AUTH_REJECTEDCRED;
                text += " reply=auth-error";
            } else {
                answer(ctx, *p, arg.get(), res.get());
                auto ov = st->overrides.find(procNum);
                if (ov != st->overrides.end() && ov->second.remaining != 0) {
                    // Applied after the handler, so its changes to the model stand even when the
                    // client is told of a failure.
                    applyOverride(*p, res.get(), ov->second.status);
                    if (ov->second.remaining > 0 && --ov->second.remaining == 0) st->overrides.erase(ov);
                }
                // A trial encoding catches a result that cannot be encoded while an error reply is
                // still possible. Results of size 0 are exempt, since their encoded length is
                // rightly 0.
                if (p->resSize && xdr_sizeof(p->xdrRes, res.get()) == 0) {
                    rep.acpted_rply.ar_stat = SYSTEM_ERR;
                    text += " reply=system-err";
                } else if (fire && fired.action == Fault::Garble) {
                    text += " reply=garbled";  // success without the result's bytes
                } else {
                    rep.acpted_rply.ar_results.where = static_cast<char*>(res.get());
                    rep.acpted_rply.ar_results.proc = ctx.replyEncoder != nullptr ? ctx.replyEncoder : p->xdrRes;
                    // Carried out; the reply is lost or comes late.
                    bool const lost = fire && fired.action == Fault::Lose;
                    bool const late = fire && fired.action == Fault::Late;
                    bool const cut = fire && fired.action == Fault::Cut;
                    text += lost ? " reply=lost" : late ? " reply=late" : cut ? " reply=cut" : " reply=ok";
                    p->printRes(text, "res", res.get());
                }
            }
            if (!ctx.notes.empty()) text += " " + ctx.notes;
            // Written under the same lock hold as the handler, so the journal's order matches the
            // order of changes to the model. The line can be read before the client has its reply.
            sim_.journalLocked(addr, head + " " + text);
            if (ctx.replyDelayMs > 0) ++st->held;  // held from the moment the journal shows the call
        }
        if (ctx.replyDelayMs > 0) {  // a late answer, other switches' calls going on meanwhile
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ctx.replyDelayMs);
            while (!stopping_ && !st->gone && st->releases.load() == lateRelease && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --st->held;
        }
        // From here to the end of the loop body this name hides the function answer().
        bool answer = true;
        if (fire && fired.action == Fault::Lose) answer = false;
        if (fire && fired.action == Fault::Late) {
            // Late, but not to a client that has gone: a closed connection
            // ends the wait and the reply is not sent.
            ++st->held;
            // The call is already carried out. A stop or a removed switch ends the wait but still
            // lets the reply be tried.
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(fired.delayMs);
            while (answer && !stopping_ && !st->gone && std::chrono::steady_clock::now() < until) {
                if (peerClosed(fd)) answer = false;
                else std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            --st->held;
        }
        if (!answer) {
            // The switch did it; the client hears nothing.
            xdr_free(p->xdrArg, static_cast<char*>(arg.get()));
            // The work was done even though no reply goes out, so its follow-up actions still run.
            for (auto& after : ctx.afterReply) after();
            break;
        }
        xdr_free(p->xdrArg, static_cast<char*>(arg.get()));
        if (fire && fired.action == Fault::Cut) {
            // The reply's first bytes, then the connection closes.
            io.limit = fired.delayMs;
            sendReply();
            for (auto& after : ctx.afterReply) after();
            break;
        }
        // When sending fails, the follow-up actions are skipped, unlike for a reply lost or cut on
        // purpose.
        if (!sendReply()) break;
        for (auto& after : ctx.afterReply) after();
    }

    xdr_destroy(&x);
    {
        std::lock_guard<std::mutex> g(sim_.mu);
        // The descriptor leaves the set before it is closed. Otherwise its number could pass to a
        // new connection, and a bounce or stop() would shut down the wrong one.
        st->connections.erase(fd);
        // Hooks run with sim_.mu held and must not take it themselves.
        for (auto& hook : connectionClosedHooks()) hook(sim_, *st, connId);
    }
    close(fd);
}

}  // namespace fabricsim
