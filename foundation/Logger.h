// A named log channel (a tracing category) with its threshold, optional filter
// and the handlers it writes to.
#ifndef FOUNDATION_LOGGER_H
#define FOUNDATION_LOGGER_H

#include <cstdint>
#include <vector>

#include "foundation/CVstlWaitMutex.h"
#include "foundation/Formatter.h"
#include "foundation/Handler.h"
#include "foundation/Level.h"
#include "foundation/LogRecord.h"
#include "foundation/VestrelString.h"

class Logger {
public:
    explicit Logger(VestrelString const &name);  // level ALL, no handler, no filter
    Logger(VestrelString const &name, Level const &level);
    Logger(Logger const &) = delete;
    Logger &operator=(Logger const &) = delete;
    // Clears the filter and releases every handler.
    virtual ~Logger();

    // The logger holds one counted reference on each of its handlers.
    virtual void addHandler(Handler *handler);
    // Inserts before the position (0 = front); a position beyond the list appends.
    virtual void addHandler(Handler *handler, int32_t position);
    // Positions outside the list are ignored (remove) or give null (get).
    virtual void removeHandler(int32_t position);
    virtual void removeAllHandlers();
    virtual Handler *getHandler(int32_t position);
    // The list itself; use it only under the logger's lock (in the library:
    // under the log manager's process-wide lock).
    virtual std::vector<Handler *> &getHandlers();
    virtual Filter_Ifc *getFilter();
    virtual Level getLevel();
    virtual VestrelString getName();
    virtual void setFilter(Filter_Ifc const *filter);
    virtual void setLevel(Level const &level);
    virtual bool hasFilter();
    virtual void clearFilter();
    virtual bool isLoggable(LogRecord const &record);
    virtual bool config(VestrelString const &msg);
    virtual bool entering(VestrelString const &sourceClass, VestrelString const &sourceMethod);
    virtual bool exiting(VestrelString const &sourceClass, VestrelString const &sourceMethod);
    virtual bool exiting(VestrelString const &sourceClass, VestrelString const &sourceMethod,
                         VestrelString const &result);
    virtual bool fine(VestrelString const &msg);
    virtual bool finer(VestrelString const &msg);
    virtual bool finest(VestrelString const &msg);
    virtual bool info(VestrelString const &msg);
    virtual bool severe(VestrelString const &msg);
    virtual bool warning(VestrelString const &msg);
    virtual bool log(Level const &level, VestrelString const &msg);
    virtual bool log(Level const &level, VestrelString const &msg, VestrelString const &fabricID);
    // Publishes the record to every handler in order when it is loggable; true
    // only when every handler succeeded (and for a logger without handlers).
    virtual bool log(LogRecord const &record);

    LogRecord getLogRecord(Level const &level, VestrelString const &msg, VestrelString const &loggerName);

private:
    bool logFor(Level const &level, VestrelString const &msg, VestrelString const &sourceClass = VestrelString(),
                VestrelString const &sourceMethod = VestrelString(),
                VestrelString const &fabricID = VestrelString());

    CVstlWaitMutex m_lock;
    VestrelString m_name;
    Level m_level;
    std::vector<Handler *> m_handlers;
    Filter_Ifc *m_filter = nullptr;
};

#endif
