/*
 * Passes log records through a level threshold and an optional filter to a list of counted
 * handlers. The short forms, such as fine or entering, build their record in logFor and end in the
 * one log method that takes a record. The logger's lock has to be recursive, because setFilter
 * calls clearFilter, and log calls isLoggable, while holding it.
 */
#include "foundation/Logger.h"

#include "foundation/CVstlSingleLock.h"

Logger::Logger(VestrelString const &name) : m_name(name), m_level(OBJ_LEVEL_ALL()) {}

Logger::Logger(VestrelString const &name, Level const &level) : m_name(name), m_level(level) {}

Logger::~Logger()
{
    clearFilter();
    removeAllHandlers();
}

void Logger::addHandler(Handler *handler)
{
    if (!handler)
        return;
    CVstlSingleLock guard(&m_lock.mutex(), true);
    // Each list entry carries its own reference, so a handler added twice is counted twice and
    // released once per entry.
    handler->incRefCount();
    m_handlers.push_back(handler);
}

void Logger::addHandler(Handler *handler, int32_t position)
{
    if (!handler)
        return;
    CVstlSingleLock guard(&m_lock.mutex(), true);
    handler->incRefCount();
    // With two handlers, position 1 inserts between them, while 2, 5 or -1 append.
    if (position < 0 || static_cast<size_t>(position) >= m_handlers.size())
        m_handlers.push_back(handler);
    else
        m_handlers.insert(m_handlers.begin() + position, handler);
}

void Logger::removeHandler(int32_t position)
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    if (position < 0 || static_cast<size_t>(position) >= m_handlers.size())
        return;
    Handler *handler = m_handlers[static_cast<size_t>(position)];
    // The entry goes before its reference is given up, so the list never holds a handler this
    // logger no longer counts.
    m_handlers.erase(m_handlers.begin() + position);
    handler->decRefCount();
}

void Logger::removeAllHandlers()
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    std::vector<Handler *> handlers;
    handlers.swap(m_handlers);
    for (Handler *handler : handlers)
        handler->decRefCount();
}

Handler *Logger::getHandler(int32_t position)
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    if (position < 0 || static_cast<size_t>(position) >= m_handlers.size())
        return nullptr;
    return m_handlers[static_cast<size_t>(position)];
}

std::vector<Handler *> &Logger::getHandlers()
{
    return m_handlers;
}

Filter_Ifc *Logger::getFilter()
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    return m_filter;
}

Level Logger::getLevel()
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    return m_level;
}

VestrelString Logger::getName()
{
    // Read without the lock, since the name is set on construction and not changed afterwards.
    return m_name;
}

void Logger::setFilter(Filter_Ifc const *filter)
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    clearFilter();
    // The logger keeps a clone, so the caller's filter stays the caller's; null leaves the logger
    // without one.
    if (filter)
        m_filter = filter->clone();
}

void Logger::setLevel(Level const &level)
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    m_level = level;
}

bool Logger::hasFilter()
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    return m_filter != nullptr;
}

void Logger::clearFilter()
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    if (m_filter) {
        Filter_Ifc *filter = m_filter;
        // Cleared before dispose runs, so that the field never points to a disposed filter.
        m_filter = nullptr;
        filter->dispose();
    }
}

bool Logger::isLoggable(LogRecord const &record)
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    // The threshold itself passes: if its value were 5, records of 5 and below would go on to the
    // filter and 6 would be dropped without asking it.
    if (record.getLevel().getValue() > m_level.getValue())
        return false;
    return m_filter == nullptr || m_filter->isLoggable(record);
}

bool Logger::log(LogRecord const &record)
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    if (!isLoggable(record))
        return false;
    bool ok = true;
    // A failing handler does not stop the loop: if the second of three fails, the third still gets
    // the record and the answer is false.
    for (Handler *handler : m_handlers) {
        if (!handler->publish(record))
            ok = false;
    }
    return ok;
}

bool Logger::logFor(Level const &level, VestrelString const &msg, VestrelString const &sourceClass,
                    VestrelString const &sourceMethod, VestrelString const &fabricID)
{
    // The record is built before the level is checked, so a rejected message still uses up a
    // sequence number. Line -1 is written as NA.
    LogRecord record(level, msg, m_name, sourceClass, sourceMethod, VestrelString(), fabricID,
                     VestrelString(), -1);
    // This overload is virtual, so a subclass that overrides it receives the messages of the short
    // forms too.
    return log(record);
}

LogRecord Logger::getLogRecord(Level const &level, VestrelString const &msg, VestrelString const &loggerName)
{
    // The sequence number and time are taken here, not when the caller later logs the record.
    LogRecord record(level, msg);
    record.setLoggerName(loggerName);
    return record;
}

bool Logger::config(VestrelString const &msg)
{
    return logFor(OBJ_LEVEL_CONFIG(), msg);
}

bool Logger::fine(VestrelString const &msg)
{
    return logFor(OBJ_LEVEL_FINE(), msg);
}

bool Logger::finer(VestrelString const &msg)
{
    return logFor(OBJ_LEVEL_FINER(), msg);
}

bool Logger::finest(VestrelString const &msg)
{
    return logFor(OBJ_LEVEL_FINEST(), msg);
}

bool Logger::info(VestrelString const &msg)
{
    return logFor(OBJ_LEVEL_INFO(), msg);
}

bool Logger::severe(VestrelString const &msg)
{
    return logFor(OBJ_LEVEL_SEVERE(), msg);
}

bool Logger::warning(VestrelString const &msg)
{
    return logFor(OBJ_LEVEL_WARNING(), msg);
}

bool Logger::log(Level const &level, VestrelString const &msg)
{
    return logFor(level, msg);
}

bool Logger::log(Level const &level, VestrelString const &msg, VestrelString const &fabricID)
{
    return logFor(level, msg, VestrelString(), VestrelString(), fabricID);
}

bool Logger::entering(VestrelString const &sourceClass, VestrelString const &sourceMethod)
{
    // Written at CONFIG, while both exiting forms use INFO, so the threshold judges the two ends
    // of a call separately.
    return logFor(OBJ_LEVEL_CONFIG(), VestrelString("entering"), sourceClass, sourceMethod);
}

bool Logger::exiting(VestrelString const &sourceClass, VestrelString const &sourceMethod)
{
    return logFor(OBJ_LEVEL_INFO(), VestrelString("exiting"), sourceClass, sourceMethod);
}

bool Logger::exiting(VestrelString const &sourceClass, VestrelString const &sourceMethod,
                     VestrelString const &result)
{
    VestrelString msg("exiting with result: ");
    // The result becomes part of the message: 0 gives "exiting with result: 0".
    msg.append(result);
    return logFor(OBJ_LEVEL_INFO(), msg, sourceClass, sourceMethod);
}
