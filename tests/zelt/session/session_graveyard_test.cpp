// What a session keeps for holds that gave its lock up for a switch call: a
// level object replaced (or an object removed) while such a hold is open is
// destroyed once every hold open at the replacement has ended, also while
// holds that began later are still open; never while one that may have
// found it is.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CallWindow.h"
#include "foundation/SanElement.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

// A level object that says when it goes.
class Watched : public SanElement {
public:
    Watched(Session* session, std::atomic<bool>& gone) : SanElement(session), gone_(gone) {}
    ~Watched() override { gone_ = true; }

private:
    std::atomic<bool>& gone_;
};

// A thread holding the session's lock given up as for a switch call, until
// released.
class Hold {
public:
    explicit Hold(Session* session) {
        t_ = std::thread([this, session] {
            callwindow::Allow unlocked;
            std::lock_guard<CVstlMutex> hold(session->GetSessionMutex());
            callwindow::enterCall();  // gives the lock up, as a borrow does
            {
                std::unique_lock<std::mutex> l(m_);
                waiting_ = true;
                cv_.notify_all();
                cv_.wait(l, [this] { return released_; });
            }
            callwindow::leaveCall();  // takes it back; the hold ends with the guard
        });
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return waiting_; });
    }
    void end() {
        {
            std::lock_guard<std::mutex> l(m_);
            released_ = true;
        }
        cv_.notify_all();
        if (t_.joinable()) t_.join();
    }
    ~Hold() { end(); }

private:
    std::thread t_;
    std::mutex m_;
    std::condition_variable cv_;
    bool waiting_ = false;
    bool released_ = false;
};

}  // namespace

TEST(SessionGraveyard, AReplacedLevelObjectGoesWhenTheHoldsThatMayUseItHaveEnded) {
    SessionMgr::KillSessionMgr();
    Session* session = SessionMgr::GetSessionMgr()->CreateNewSession();
    std::string key = "0001200000051e999900";
    sdd* port = session->CreateObject(1, key);
    ASSERT_NE(nullptr, port);
    std::atomic<bool> firstGone{false}, secondGone{false}, thirdGone{false};
    bindLevelObject(port, new Watched(session, firstGone));

    // No hold open: the replaced one goes at once.
    bindLevelObject(port, new Watched(session, secondGone));
    EXPECT_TRUE(firstGone);

    // Replaced while a hold is open: kept until that hold ends, though a
    // hold begun after the replacement is still open then.
    {
        Hold early(session);
        bindLevelObject(port, new Watched(session, thirdGone));
        EXPECT_FALSE(secondGone) << "freed under a hold that may run in it";
        Hold late(session);
        early.end();
        EXPECT_TRUE(secondGone) << "kept for a hold that began after it was replaced";
        // The same for an object removed from the store.
        std::atomic<bool> removedGone{false};
        std::string other = "0001200000051e999901";
        bindLevelObject(session->CreateObject(1, other), new Watched(session, removedGone));
        session->DeleteObject(other);
        EXPECT_FALSE(removedGone);
        EXPECT_EQ(nullptr, session->FindObject(other));
        late.end();
        EXPECT_TRUE(removedGone);
        EXPECT_FALSE(thirdGone) << "the port's own level object";
    }
    session->Release();
    SessionMgr::KillSessionMgr();
}

// Clearing the store while a hold is open keeps every object it held (with
// its level object) until that hold ends, and no key finds one meanwhile.
TEST(SessionGraveyard, AStoreClearedUnderAHoldKeepsItsObjectsUntilTheHoldEnds) {
    SessionMgr::KillSessionMgr();
    Session* session = SessionMgr::GetSessionMgr()->CreateNewSession();
    int const count = 3000;
    std::vector<std::string> keys;
    std::unique_ptr<std::atomic<bool>[]> gone(new std::atomic<bool>[count]);
    unsigned char wwn[8] = {0x20, 0, 0, 0x05, 0x1e, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        wwn[6] = static_cast<unsigned char>(i >> 8);
        wwn[7] = static_cast<unsigned char>(i);
        sdd* port = session->CreateObject(1, wwn);
        ASSERT_NE(nullptr, port);
        std::string oid;
        ASSERT_TRUE(port->get("OID", oid));
        keys.push_back(oid);
        gone[i] = false;
        bindLevelObject(port, new Watched(session, gone[i]));
    }
    {
        Hold hold(session);
        session->ClearAllSessionObjects();
        EXPECT_EQ(0u, session->ObjectCount());
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(nullptr, session->FindObject(keys[i]));
            kept += gone[i] ? 0 : 1;
        }
        EXPECT_EQ(count, kept) << "freed under a hold that may run in them";
        hold.end();
        int left = 0;
        for (int i = 0; i < count; ++i) left += gone[i] ? 0 : 1;
        EXPECT_EQ(0, left);
    }
    session->Release();
    SessionMgr::KillSessionMgr();
}
