// The registry of loggers and the static trace entry points every module
// calls. Tracing is off until a caller turns it on for a category (a logger
// name) and a file; from then on each trace call naming that category appends
// one record to that file. One file handler serves every category traced into
// the same file name.
#ifndef FOUNDATION_LOGMANAGER_H
#define FOUNDATION_LOGMANAGER_H

#include <cstdarg>

#include <map>
#include <set>

#include "foundation/CVstlWaitMutex.h"
#include "foundation/Handler.h"
#include "foundation/Logger.h"
#include "foundation/TraceGate.h"
#include "foundation/VestrelString.h"

class LogManager {
public:
    static constexpr int INT_LOG_SUCCESS = 0;
    static constexpr int INT_LOG_ERROR = -1;
    static constexpr int INT_NO_LOGGER = -2;

    // The trace helper. Null prefix or text are written as "NULL". Appends one
    // FINE record (message = prefix, source method = method, source arguments =
    // text) to the category's file: INT_LOG_SUCCESS, INT_LOG_ERROR when a
    // handler could not write, INT_NO_LOGGER when the category is not traced.
    static int trace(VestrelString const &category, char const *prefix, VestrelString const &method,
                     char const *text, VestrelString const &sourceFile, int line);
    static int trace(VestrelString const &category, VestrelString const &prefix,
                     VestrelString const &method, VestrelString const &text,
                     VestrelString const &sourceFile, int line);
    // A free message, written at FINE.
    static int trace(VestrelString const &category, VestrelString const &message);
    // The helper for callers holding plain texts: while the category is not
    // traced it answers INT_NO_LOGGER at once, without a lock and without
    // building a text.
    static int trace(char const *category, char const *prefix, char const *method, char const *text,
                     char const *sourceFile, int line);

    // False while no logger of that name can exist, read without a lock: the
    // trace calls of categories not traced (all of them, while tracing is off)
    // end here. True may still find no logger (the category may be turned off
    // meanwhile).
    static bool mayTrace(char const *category) { return TraceGate::open(category); }
    // A printf-style message (cut to 511 characters) of the category, written
    // at FINE; never throws, so that tracing never disturbs its caller.
    static void tracef(char const *category, char const *format, ...) __attribute__((format(printf, 2, 3)));
    static void vtracef(char const *category, char const *format, va_list args);

    static bool tracingOn(VestrelString const &name);
    // True when the category was newly turned on; a category already on keeps
    // the file it was turned on with.
    static bool turnOnTracing(VestrelString const &name, VestrelString const &fileName);
    static bool turnOnTracing(std::set<VestrelString> const &names, VestrelString const &fileName);
    // True when the category was traced; its logger goes, and the file closes
    // when no other category writes to it.
    static bool turnOffTracing(VestrelString const &name);
    static bool turnOffTracing(std::set<VestrelString> const &names);

    static LogManager &instance();

    bool containsLogger(VestrelString const &name);
    Logger *getLogger(VestrelString const &name);
    // Registers the logger under its name, replacing (and deleting) an entry of
    // that name. The manager owns it from then on.
    void addLogger(Logger *logger);
    bool removeLogger(VestrelString const &name);
    void removeAllLoggers();
    // The shared file handler of the name, or a new one (count 0). Only under
    // the process-wide tracing lock.
    Handler *getFileHandler(VestrelString const &fileName);
    // The first file handler of the logger with that file name, or null.
    Handler *getFileHandler(VestrelString const &fileName, Logger *logger);

    virtual ~LogManager();

    // The process-wide recursive lock every static entry point holds for its
    // whole run: all tracing in the process is serialised through it.
    static CVstlWaitMutex &m_objStaticMutex();

private:
    LogManager() = default;
    LogManager(LogManager const &) = delete;
    LogManager &operator=(LogManager const &) = delete;

    // Recomputes the traced-category bits from the map (under the instance lock).
    void updateTracedLocked();

    std::map<VestrelString, Logger *> m_loggers;
    CVstlWaitMutex m_instanceLock;
};

#endif
