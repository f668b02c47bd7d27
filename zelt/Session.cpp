#include "zelt/Session.h"

Session::Session() : startTime_(::time(nullptr)), lastAccess_(startTime_) {}

Session::~Session() = default;

void Session::AddRef()
{
    refs_.fetch_add(1);
}

void Session::Release()
{
    if (refs_.fetch_sub(1) == 1)
        delete this;
}

void Session::LockSession()
{
    AddRef();
    mutex_.lock();
    accessCount_.fetch_add(1);
}

void Session::UnlockSession()
{
    // Stamped while still held, so the next holder sees this access.
    lastAccess_.store(::time(nullptr));
    mutex_.unlock();
    Release();
}

bool Session::IsSessionLocked()
{
    return mutex_.isLocked();
}
