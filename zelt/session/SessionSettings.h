// Settings of the session openers.
#ifndef ZELT_SESSION_SESSIONSETTINGS_H
#define ZELT_SESSION_SESSIONSETTINGS_H

#include <string>

class SessionSettings {
public:
    static const char* const READONLY_USER_ENV;  // "ORV_READONLY_USER"

    // The account whose sessions are read-only (access permission 1); a
    // session of any other login user gets permission 3. The value set by
    // setReadOnlyUser, else the environment variable ORV_READONLY_USER (read
    // on each use), else "user".
    static std::string readOnlyUser();
    // An empty name removes the set value.
    static void setReadOnlyUser(std::string const& name);
};

#endif
