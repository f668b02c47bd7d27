/*
 * Decides whether a log record is wanted, turns it into text and sends that text to a stream, a
 * file or standard output. Handler::publish(record) drives this: it asks isLoggable, builds the
 * text, then calls the publish(text) and flush of the derived class. The handler owns clones of
 * its formatter and filter and gives them back through dispose(), never delete. Loggers share a
 * handler through its reference count, and decRefCount destroys it when the count runs out.
 */
#include "foundation/Handler.h"

#include <fstream>
#include <iostream>

#include "foundation/CVstlSingleLock.h"

// ---------------------------------------------------------------- Handler

Handler::Handler(Level const &level, Formatter const *formatter, Filter_Ifc const *filter)
    : m_level(level)
{
    // During construction this call reaches Handler's own setFormatter, and the formatter's
    // getTail and getHead receive a handler whose derived part does not exist yet.
    if (formatter)
        setFormatter(formatter);
    if (filter)
        setFilter(filter);
}

Handler::Handler(Level const &level) : m_level(level) {}

Handler::Handler() : m_level(OBJ_LEVEL_ALL()) {}

Handler::Handler(Handler const &other) : m_level(other.m_level)
{
    if (other.m_formatter)
        setFormatter(other.m_formatter);
    if (other.m_filter)
        setFilter(other.m_filter);
}

Handler &Handler::operator=(Handler const &other)
{
    // Without this test, self-assignment would dispose the formatter and filter before they could
    // be cloned.
    if (this == &other)
        return *this;
    m_level = other.m_level;
    clearFormatter();
    clearFilter();
    if (other.m_formatter)
        setFormatter(other.m_formatter);
    if (other.m_filter)
        setFilter(other.m_filter);
    return *this;
}

Handler::~Handler()
{
    clearFilter();
    clearFormatter();
}

bool Handler::publish(LogRecord const &record)
{
    if (!isLoggable(record))
        return false;
    VestrelString text;
    if (m_formatter) {
        // The framing texts were fetched once in setFormatter, so a formatter whose head or tail
        // changes later has no effect until it is set again.
        text = m_leading;
        text.append(m_formatter->format(record));
        text.append(m_trailing);
    } else {
        text = record.toString();
    }
    bool const written = publish(text);
    bool const flushed = flush();  // also after a failed write
    return written && flushed;
}

bool Handler::isLoggable(LogRecord const &record)
{
    // The handler's level is an upper bound on the record's value: at INFO (16) a FINE record (4)
    // passes and a WARNING record (32) is refused. The filter is asked only about records that
    // pass this test.
    if (record.getLevel().getValue() > m_level.getValue())
        return false;
    return m_filter == nullptr || m_filter->isLoggable(record);
}

Filter_Ifc *Handler::getFilter() const
{
    return m_filter;
}

Formatter *Handler::getFormatter() const
{
    return m_formatter;
}

Level Handler::getLevel() const
{
    return m_level;
}

void Handler::setFilter(Filter_Ifc const *filter)
{
    clearFilter();
    if (filter)
        m_filter = filter->clone();
}

void Handler::setFormatter(Formatter const *formatter)
{
    clearFormatter();
    if (!formatter)
        return;
    m_formatter = formatter->clone();
    // If clone() gives null, the handler has no formatter and publish falls back to the record's
    // own text.
    if (m_formatter) {
        // The handler writes the formatter's tail before a record and its head
        // after it.
        m_leading = m_formatter->getTail(*this);
        m_trailing = m_formatter->getHead(*this);
    }
}

void Handler::setLevel(Level const &level)
{
    m_level = level;
}

void Handler::clearFilter()
{
    if (m_filter) {
        Filter_Ifc *filter = m_filter;
        // The member is emptied before dispose() runs, so the handler no longer points at an
        // object that is releasing itself.
        m_filter = nullptr;
        filter->dispose();
    }
}

void Handler::clearFormatter()
{
    if (m_formatter) {
        Formatter *formatter = m_formatter;
        m_formatter = nullptr;
        formatter->dispose();
        m_leading = VestrelString();
        m_trailing = VestrelString();
    }
}

bool Handler::hasFilter() const
{
    return m_filter != nullptr;
}

bool Handler::hasFormatter() const
{
    return m_formatter != nullptr;
}

int32_t Handler::incRefCount()
{
    // fetch_add returns the value before the change, hence the + 1 to report the new count.
    return m_refCount.fetch_add(1) + 1;
}

int32_t Handler::decRefCount()
{
    // The count is kept in a local because the object may be gone by the return. A new handler
    // starts at 0, so decRefCount without an earlier incRefCount gives -1 and deletes it; a
    // counted handler must therefore come from new.
    int32_t const count = m_refCount.fetch_sub(1) - 1;
    if (count <= 0)
        delete this;
    return count;
}

int32_t Handler::getRefCount() const
{
    return m_refCount.load();
}

// ---------------------------------------------------------------- StreamHandler

StreamHandler::StreamHandler(Level const &level, Formatter const *formatter, Filter_Ifc const *filter,
                             std::ostream *stream)
    : Handler(level, formatter, filter), m_stream(stream)
{
}

StreamHandler::StreamHandler(Level const &level, std::ostream *stream) : Handler(level), m_stream(stream) {}

StreamHandler::StreamHandler(std::ostream *stream) : Handler(), m_stream(stream) {}

StreamHandler::~StreamHandler() = default;

bool StreamHandler::publish(VestrelString const &text)
{
    // The lock covers this one write. The flush that publish(record) issues next takes the lock
    // again, so another thread's text may go out between the two.
    CVstlSingleLock guard(&m_lock.mutex(), true);
    if (m_stream == nullptr)
        return false;
    m_stream->write(text.c_str(), static_cast<std::streamsize>(text.size()));
    if (m_stream->fail()) {
        // A stream in a failed state ignores further output, so the state is reset to give the
        // next text a fresh attempt.
        m_stream->clear();
        return false;
    }
    return true;
}

bool StreamHandler::flush()
{
    CVstlSingleLock guard(&m_lock.mutex(), true);
    if (m_stream == nullptr)
        return false;
    m_stream->flush();
    if (m_stream->fail()) {
        m_stream->clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- FileHandler

namespace {

std::ofstream *openForAppend(VestrelString const &fileName)
{
    // Append mode puts each write at the end of the file, and binary mode keeps line ends as
    // given. A failed open still returns a stream object, which is simply not open.
    return new std::ofstream(fileName.c_str(), std::ios::out | std::ios::app | std::ios::binary);
}

}  // namespace

// The public constructors open the file in their delegating call, because the base class needs the
// stream pointer before m_file is initialised.
FileHandler::FileHandler(Level const &level, Formatter const *formatter, Filter_Ifc const *filter,
                         VestrelString const &fileName, std::ofstream *stream)
    : StreamHandler(level, formatter, filter, stream), m_fileName(fileName), m_file(stream)
{
}

FileHandler::FileHandler(Level const &level, Formatter const *formatter, Filter_Ifc const *filter,
                         VestrelString const &fileName)
    : FileHandler(level, formatter, filter, fileName, openForAppend(fileName))
{
}

FileHandler::FileHandler(Level const &level, VestrelString const &fileName)
    : FileHandler(level, nullptr, nullptr, fileName, openForAppend(fileName))
{
}

FileHandler::FileHandler(VestrelString const &fileName)
    : FileHandler(OBJ_LEVEL_ALL(), nullptr, nullptr, fileName, openForAppend(fileName))
{
}

FileHandler::~FileHandler()
{
    // The stream handler part never touches its stream once destruction starts.
    m_file->close();
    delete m_file;
}

bool FileHandler::flush()
{
    // Once a failed write has had its error state cleared, a flush alone need not fail on a file
    // that never opened, so openness is tested separately.
    if (!m_file->is_open()) {
        StreamHandler::flush();  // clears the failed state under the lock
        return false;
    }
    return StreamHandler::flush();
}

// ---------------------------------------------------------------- ConsoleHandler

ConsoleHandler::ConsoleHandler(Level const &level, Formatter const *formatter, Filter_Ifc const *filter)
    : Handler(level, formatter, filter)
{
}

ConsoleHandler::ConsoleHandler(Level const &level) : Handler(level) {}

ConsoleHandler::ConsoleHandler() : Handler() {}

bool ConsoleHandler::publish(VestrelString const &text)
{
    std::cout.write(text.c_str(), static_cast<std::streamsize>(text.size()));
    if (std::cout.fail()) {
        // std::cout is shared by the whole process, so this also clears an error left by other
        // code.
        std::cout.clear();
        return false;
    }
    return true;
}

bool ConsoleHandler::flush()
{
    std::cout.flush();
    if (std::cout.fail()) {
        std::cout.clear();
        return false;
    }
    return true;
}
