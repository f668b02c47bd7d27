/*
 * Keeps the process's map of category names to loggers and carries trace calls through it. A call
 * first tests the category's bit without a lock, then takes the process-wide lock, looks the
 * logger up and hands it a record or a message. Turning a category on or off changes the map, and
 * each change recomputes the bits before the instance lock is released, so the gate follows the
 * map. Where both locks are held, the process-wide one is taken first.
 */
#include "foundation/LogManager.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/CVstlSingleLock.h"

namespace {

// One bit per category the library traces into (its eight and the logs of the
// HTTP adapter, FDMI, FICON and the topology), and one for any other name, so
// that a category that is off stays closed whichever others are on.
constexpr uint32_t OTHER_CATEGORY = 1u << 31;
char const *const KNOWN_CATEGORIES[] = {Vstl_Discovery,  Vstl_Zoning,     Vstl_ConnectionMgr, Vstl_Session,
                                        Vstl_API_State,  Vstl_API_XML,    Vstl_Eventing,      Vstl_Ext_API,
                                        "ZIRE_HTTP.log", "ZIRE_FDMI.log", "ZIRE_FICON.log",   "ZIRE_Topology.log"};

uint32_t categoryBit(char const *name)
{
    // An identical pointer needs no strcmp. The twelve entries use bits 0 to 11, clear of bit 31;
    // Vstl_Zoning, at index 1, gives 1u << 1 = 2.
    for (uint32_t i = 0; i < sizeof KNOWN_CATEGORIES / sizeof KNOWN_CATEGORIES[0]; ++i)
        if (name == KNOWN_CATEGORIES[i] || std::strcmp(name, KNOWN_CATEGORIES[i]) == 0)
            return 1u << i;
    // Unlisted names share this bit, so tracing one of them opens the gate for them all; the map
    // lookup then decides by the full name.
    return OTHER_CATEGORY;
}

} // namespace

bool TraceGate::openFor(uint32_t traced, char const *category)
{
    // The null test has to come first, because categoryBit hands the name to strcmp.
    return category != nullptr && (traced & categoryBit(category)) != 0;
}

void LogManager::updateTracedLocked()
{
    // Built afresh rather than by clearing one bit on removal: with two unlisted names traced and
    // one removed, bit 31 must stay set for the other.
    uint32_t traced = 0;
    for (auto &entry : m_loggers)
        traced |= categoryBit(entry.first.c_str());
    // Relaxed order is enough, since the bits only tell whether a lookup is worth making; the
    // loggers themselves are reached under the locks.
    TraceGate::s_traced.store(traced, std::memory_order_relaxed);
}

CVstlWaitMutex &LogManager::m_objStaticMutex()
{
    // Created on first use and never destroyed: threads may still trace while
    // the process ends, and must never meet a destroyed lock.
    static CVstlWaitMutex *mutex = new CVstlWaitMutex();
    return *mutex;
}

LogManager &LogManager::instance()
{
    // Never destroyed, for the same reason as the lock. Every record is flushed
    // as it is written, so nothing is lost when the process ends with
    // categories still traced.
    static LogManager *manager = new LogManager();
    return *manager;
}

LogManager::~LogManager()
{
    removeAllLoggers();
}

// ---------------------------------------------------------------- trace

int LogManager::trace(char const *category, char const *prefix, char const *method, char const *text,
                      char const *sourceFile, int line)
{
    if (!mayTrace(category))
        return INT_NO_LOGGER;
    return trace(VestrelString(category), prefix, VestrelString(method), text, VestrelString(sourceFile), line);
}

int LogManager::trace(VestrelString const &category, char const *prefix, VestrelString const &method,
                      char const *text, VestrelString const &sourceFile, int line)
{
    if (!mayTrace(category.c_str()))
        return INT_NO_LOGGER;
    // The overload called below takes this lock again, which works because it is recursive.
    // Holding it across both calls keeps turnOffTracing from removing the logger between the two
    // lookups.
    CVstlSingleLock guard(&m_objStaticMutex().mutex(), true);
    // Nothing is copied while the category is not traced.
    if (!instance().getLogger(category))
        return INT_NO_LOGGER;
    return trace(category, VestrelString(prefix ? prefix : "NULL"), method,
                 VestrelString(text ? text : "NULL"), sourceFile, line);
}

int LogManager::trace(VestrelString const &category, VestrelString const &prefix,
                      VestrelString const &method, VestrelString const &text,
                      VestrelString const &sourceFile, int line)
{
    if (!mayTrace(category.c_str()))
        return INT_NO_LOGGER;
    CVstlSingleLock guard(&m_objStaticMutex().mutex(), true);
    // turnOffTracing deletes loggers under the same lock, so it cannot free this one before the
    // record is written.
    Logger *logger = instance().getLogger(category);
    if (!logger)
        return INT_NO_LOGGER;
    LogRecord record(OBJ_LEVEL_FINE(), prefix, category, VestrelString(), method, text, VestrelString(),
                     sourceFile, line);
    // The logger also answers false for a record its level or filter rejects, so INT_LOG_ERROR
    // covers that case too.
    return logger->log(record) ? INT_LOG_SUCCESS : INT_LOG_ERROR;
}

int LogManager::trace(VestrelString const &category, VestrelString const &message)
{
    if (!mayTrace(category.c_str()))
        return INT_NO_LOGGER;
    CVstlSingleLock guard(&m_objStaticMutex().mutex(), true);
    Logger *logger = instance().getLogger(category);
    if (!logger)
        return INT_NO_LOGGER;
    return logger->fine(message) ? INT_LOG_SUCCESS : INT_LOG_ERROR;
}

void LogManager::tracef(char const *category, char const *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vtracef(category, format, ap);
    va_end(ap);
}

void LogManager::vtracef(char const *category, char const *format, va_list args)
{
    if (!mayTrace(category))
        return;  // nothing is formatted while the category is not traced
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    try {
        trace(VestrelString(category), VestrelString(text));
    } catch (...) {
    }
}

// ---------------------------------------------------------------- turning tracing on and off

bool LogManager::tracingOn(VestrelString const &name)
{
    CVstlSingleLock guard(&m_objStaticMutex().mutex(), true);
    return instance().getLogger(name) != nullptr;
}

bool LogManager::turnOnTracing(VestrelString const &name, VestrelString const &fileName)
{
    CVstlSingleLock guard(&m_objStaticMutex().mutex(), true);
    LogManager &manager = instance();
    if (manager.containsLogger(name))
        return false;
    // Owns the logger while its handler is found and attached, so that an exception there frees
    // it.
    std::unique_ptr<Logger> logger(new Logger(name, OBJ_LEVEL_ALL()));
    // A new handler arrives uncounted and gets its first reference here; a shared one gains one
    // more, so three categories traced into one file hold three.
    logger->addHandler(manager.getFileHandler(fileName));
    manager.addLogger(logger.release());
    return true;
}

bool LogManager::turnOnTracing(std::set<VestrelString> const &names, VestrelString const &fileName)
{
    CVstlSingleLock guard(&m_objStaticMutex().mutex(), true);
    // One newly traced name is enough for true: with A already on and B off, A keeps its file, B
    // is turned on and the answer is true.
    bool any = false;
    for (VestrelString const &name : names) {  // ascending byte-wise order
        if (!tracingOn(name) && turnOnTracing(name, fileName))
            any = true;
    }
    return any;
}

bool LogManager::turnOffTracing(VestrelString const &name)
{
    CVstlSingleLock guard(&m_objStaticMutex().mutex(), true);
    return instance().removeLogger(name);
}

bool LogManager::turnOffTracing(std::set<VestrelString> const &names)
{
    CVstlSingleLock guard(&m_objStaticMutex().mutex(), true);
    bool any = false;
    for (VestrelString const &name : names) {
        if (turnOffTracing(name))
            any = true;
    }
    return any;
}

// ---------------------------------------------------------------- the registry

bool LogManager::containsLogger(VestrelString const &name)
{
    CVstlSingleLock guard(&m_instanceLock.mutex(), true);
    return m_loggers.count(name) != 0;
}

Logger *LogManager::getLogger(VestrelString const &name)
{
    CVstlSingleLock guard(&m_instanceLock.mutex(), true);
    auto it = m_loggers.find(name);
    return it == m_loggers.end() ? nullptr : it->second;
}

void LogManager::addLogger(Logger *logger)
{
    if (!logger)
        return;
    CVstlSingleLock guard(&m_instanceLock.mutex(), true);
    // A new name gets a null slot, on which delete does nothing. The comparison below keeps a
    // logger that is registered twice from being deleted.
    Logger *&slot = m_loggers[logger->getName()];
    if (slot != logger) {
        delete slot;
        slot = logger;
    }
    updateTracedLocked();
}

bool LogManager::removeLogger(VestrelString const &name)
{
    // The entry leaves the map under the lock, but the logger is deleted after it, so that
    // releasing its handlers does not hold up other users of the registry.
    Logger *logger = nullptr;
    {
        CVstlSingleLock guard(&m_instanceLock.mutex(), true);
        auto it = m_loggers.find(name);
        if (it == m_loggers.end())
            return false;
        logger = it->second;
        m_loggers.erase(it);
        updateTracedLocked();
    }
    delete logger;
    return true;
}

void LogManager::removeAllLoggers()
{
    std::map<VestrelString, Logger *> loggers;
    {
        CVstlSingleLock guard(&m_instanceLock.mutex(), true);
        // Swapping empties the registry in one step, so no lookup can find a logger that the loop
        // below is deleting.
        loggers.swap(m_loggers);
        updateTracedLocked();
    }
    for (auto &entry : loggers)
        delete entry.second;
}

Handler *LogManager::getFileHandler(VestrelString const &fileName, Logger *logger)
{
    if (!logger)
        return nullptr;
    // The list is copied but the handlers are not: the pointer returned is still the logger's,
    // with no reference added for the caller.
    std::vector<Handler *> handlers = logger->getHandlers();
    for (Handler *handler : handlers) {
        auto *file = dynamic_cast<FileHandler *>(handler);
        if (file && file->getFileName() == fileName)
            return file;
    }
    return nullptr;
}

Handler *LogManager::getFileHandler(VestrelString const &fileName)
{
    // Walks the map without the instance lock, relying on the process-wide lock that turnOnTracing
    // holds around this call.
    for (auto &entry : m_loggers) {
        if (Handler *handler = getFileHandler(fileName, entry.second))
            return handler;
    }
    return new FileHandler(OBJ_LEVEL_ALL(), fileName);
}
