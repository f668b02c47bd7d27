// One log event, as every trace call builds it and a handler writes it.
#ifndef FOUNDATION_LOGRECORD_H
#define FOUNDATION_LOGRECORD_H

#include <atomic>
#include <cstdint>
#include <ctime>

#include "foundation/Level.h"
#include "foundation/VestrelString.h"

class LogRecord {
public:
    // Every other text empty, line -1.
    LogRecord(Level const &level, VestrelString const &message);
    LogRecord(Level const &level, VestrelString const &message, VestrelString const &loggerName,
              VestrelString const &sourceClassName, VestrelString const &sourceMethodName,
              VestrelString const &sourceArgs, VestrelString const &fabricID,
              VestrelString const &file, int32_t line);
    virtual ~LogRecord();

    Level getLevel() const { return m_level; }
    VestrelString getMessage() const { return m_message; }
    VestrelString getLoggerName() const { return m_loggerName; }
    VestrelString getSourceClassName() const { return m_sourceClassName; }
    VestrelString getSourceMethodName() const { return m_sourceMethodName; }
    VestrelString getSourceArgs() const { return m_sourceArgs; }
    VestrelString getFabricID() const { return m_fabricID; }
    uint32_t getSequenceNumber() const { return m_sequenceNumber; }
    uint32_t getThreadID() const { return m_threadID; }
    VestrelString getCreateTime() const { return m_createTime; }
    VestrelString getFile() const { return m_file; }
    int32_t getLineNum() const { return m_line; }

    void setLevel(Level const &level) { m_level = level; }
    void setLoggerName(VestrelString const &name) { m_loggerName = name; }
    void setMessage(VestrelString const &message) { m_message = message; }
    void setFabricID(VestrelString const &fabricID) { m_fabricID = fabricID; }
    void setSourceClassName(VestrelString const &name) { m_sourceClassName = name; }
    void setSourceMethodName(VestrelString const &name) { m_sourceMethodName = name; }

    // The record as one text of twelve labelled fields: the first label starts
    // with a line feed, the others are preceded by a tab, nothing follows the
    // last value. The fabric identifier is not written.
    VestrelString toString() const;

    // The next sequence number: one process-wide counter, the first record of a
    // process gets 1.
    static std::atomic<uint32_t> SEQ_NUMBER;

    static VestrelString emptyToken();                         // "NA"
    static VestrelString emptyToken(VestrelString const &text); // the text, or "NA" when empty

    // The creation time of a record: the current UTC time as
    // "Thu Jan 15 13:09:55 2004", or "Unavailable" when the clock cannot be read
    // or converted.
    static VestrelString generateTimestamp();
    // The same layout for a given calendar time; a null time gives "Unavailable".
    static VestrelString formatTimestamp(std::time_t const *when);

    // The clock the records read; replaceable so that a failing clock can be
    // exercised. Null restores the system clock.
    using ClockFn = std::time_t (*)(std::time_t *);
    static void setClock(ClockFn clock);

private:
    void stamp();

    Level m_level;
    VestrelString m_message;
    VestrelString m_loggerName;
    VestrelString m_sourceClassName;
    VestrelString m_sourceMethodName;
    VestrelString m_sourceArgs;
    VestrelString m_fabricID;
    uint32_t m_sequenceNumber = 0;
    uint32_t m_threadID = 0;
    VestrelString m_createTime;
    VestrelString m_file;
    int32_t m_line = -1;
};

#endif
