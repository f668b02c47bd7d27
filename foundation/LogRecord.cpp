/*
 * Builds log records and turns them into text. Both constructors end in stamp, which numbers the
 * record, notes the thread and fixes the creation time as text; the setters leave these three
 * alone. The time comes from a replaceable clock held in an atomic pointer, so it can be exchanged
 * while other threads create records.
 */
#include "foundation/LogRecord.h"

#include <cstdio>

#include "foundation/CVstlThread.h"
#include "foundation/StringUtil.h"

std::atomic<uint32_t> LogRecord::SEQ_NUMBER{0};

namespace {

std::time_t systemClock(std::time_t *out)
{
    return std::time(out);
}

std::atomic<LogRecord::ClockFn> g_clock{&systemClock};

}  // namespace

LogRecord::LogRecord(Level const &level, VestrelString const &message)
    : m_level(level), m_message(message)
{
    stamp();
}

LogRecord::LogRecord(Level const &level, VestrelString const &message, VestrelString const &loggerName,
                     VestrelString const &sourceClassName, VestrelString const &sourceMethodName,
                     VestrelString const &sourceArgs, VestrelString const &fabricID,
                     VestrelString const &file, int32_t line)
    : m_level(level),
      m_message(message),
      m_loggerName(loggerName),
      m_sourceClassName(sourceClassName),
      m_sourceMethodName(sourceMethodName),
      m_sourceArgs(sourceArgs),
      m_fabricID(fabricID),
      m_file(file),
      m_line(line)
{
    stamp();
}

LogRecord::~LogRecord() = default;

void LogRecord::stamp()
{
    // fetch_add answers the value before the addition, hence the + 1: the first record gets 0 + 1
    // = 1. After 4294967295 the number wraps to 0.
    m_sequenceNumber = SEQ_NUMBER.fetch_add(1) + 1;
    m_threadID = static_cast<uint32_t>(CVstlThread::threadId());
    m_createTime = generateTimestamp();
}

VestrelString LogRecord::emptyToken()
{
    return VestrelString("NA");
}

VestrelString LogRecord::emptyToken(VestrelString const &text)
{
    return text.size() == 0 ? emptyToken() : text;
}

void LogRecord::setClock(ClockFn clock)
{
    g_clock.store(clock ? clock : &systemClock);
}

VestrelString LogRecord::generateTimestamp()
{
    std::time_t now = g_clock.load()(nullptr);
    // time reports failure as -1, so the last second before 1970 reads as unavailable too.
    if (now == static_cast<std::time_t>(-1))
        return formatTimestamp(nullptr);
    return formatTimestamp(&now);
}

VestrelString LogRecord::formatTimestamp(std::time_t const *when)
{
    static char const *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static char const *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm parts{};
    // Day and month are checked because they index the tables above, and the year because the
    // layout has four digits for it. The text is then 24 characters long, as a one-digit day is
    // padded with a space, and fits the buffer below.
    if (when == nullptr || gmtime_r(when, &parts) == nullptr || parts.tm_wday < 0 ||
        parts.tm_wday > 6 || parts.tm_mon < 0 || parts.tm_mon > 11 ||
        parts.tm_year + 1900 > 9999 || parts.tm_year + 1900 < 0)
        return VestrelString("Unavailable");
    char text[32];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d", kDays[parts.tm_wday],
                  kMonths[parts.tm_mon], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  parts.tm_year + 1900);
    return VestrelString(text);
}

VestrelString LogRecord::toString() const
{
    VestrelString out("\nSequence Number: ");
    out.append(StringUtil::itos_vstl(static_cast<int>(m_sequenceNumber)));
    out.append("\tCreation Time: ");
    out.append(m_createTime);
    out.append("\tLevel: ");
    out.append(StringUtil::itos_vstl(m_level.getValue()));
    out.append("\tLevel Name: ");
    out.append(m_level.getName());
    out.append("\tLogger Name: ");
    out.append(m_loggerName);
    out.append("\tThread ID: ");
    out.append(StringUtil::itos_vstl(static_cast<int>(m_threadID)));
    out.append("\tSource File Name: ");
    out.append(emptyToken(m_file));
    out.append("\tSource Line Number: ");
    out.append(m_line >= 0 ? StringUtil::itos_vstl(m_line) : emptyToken());
    out.append("\tSource Class Name: ");
    out.append(emptyToken(m_sourceClassName));
    out.append("\tSource Method Name: ");
    out.append(emptyToken(m_sourceMethodName));
    out.append("\tSource Arguments: ");
    // When a method is named, empty arguments stay empty, which tells a call without arguments
    // from a record that has no source at all.
    out.append(m_sourceMethodName.size() != 0 ? m_sourceArgs : emptyToken(m_sourceArgs));
    out.append("\tMessage: ");
    out.append(emptyToken(m_message));
    return out;
}
