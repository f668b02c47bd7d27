#include "zelt/session/SessionLock.h"

#include "zelt/session/Session.h"

SessionLock::SessionLock() : m_session(nullptr) {}

SessionLock::SessionLock(Session *held) : m_session(held) {}

SessionLock::~SessionLock()
{
    if (m_session != nullptr)
        m_session->UnlockSession();
}

void SessionLock::setSession(Session *held)
{
    // The new session comes locked once more (even when it is the same one), so
    // the level held so far is released here; the destructor releases the new one.
    if (m_session != nullptr)
        m_session->UnlockSession();
    m_session = held;
}
