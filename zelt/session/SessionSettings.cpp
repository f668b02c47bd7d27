/*
 * Holds one account name for the whole process behind a mutex, and works out the effective name
 * afresh on each query.
 */
#include "zelt/session/SessionSettings.h"

#include <cstdlib>
#include <mutex>

const char* const SessionSettings::READONLY_USER_ENV = "ORV_READONLY_USER";

namespace {
std::mutex g_lock;
std::string g_readOnlyUser;  // empty: not set
}  // namespace

std::string SessionSettings::readOnlyUser() {
    {
        // The lock lasts until the copy for the caller is made; the environment is read without
        // it.
        std::lock_guard<std::mutex> hold(g_lock);
        if (!g_readOnlyUser.empty()) return g_readOnlyUser;
    }
    char const* env = std::getenv(READONLY_USER_ENV);
    return env != nullptr && *env != '\0' ? std::string(env) : std::string("user");
}

void SessionSettings::setReadOnlyUser(std::string const& name) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_readOnlyUser = name;
}
