// Log handlers: they turn records into text and write it somewhere. A handler
// is shared by every logger that writes to the same place and deletes itself
// when the last of them lets it go.
#ifndef FOUNDATION_HANDLER_H
#define FOUNDATION_HANDLER_H

#include <atomic>
#include <cstdint>
#include <fstream>
#include <ostream>

#include "foundation/CVstlWaitMutex.h"
#include "foundation/Formatter.h"
#include "foundation/Level.h"
#include "foundation/LogRecord.h"
#include "foundation/VestrelString.h"

class Handler {
public:
    // Copies the level, then keeps copies of the formatter and the filter (null: none).
    Handler(Level const &level, Formatter const *formatter, Filter_Ifc const *filter);
    explicit Handler(Level const &level);
    Handler();  // level ALL
    // Takes the other's level and copies of its formatter and filter; count 0.
    Handler(Handler const &other);
    // The same on an existing handler, which keeps its count.
    Handler &operator=(Handler const &other);
    virtual ~Handler();

    virtual bool flush() = 0;
    // Writes the record when it is loggable: framed formatter output, or the
    // record's own text without a formatter; then flushes. True only when both
    // the write and the flush succeeded.
    virtual bool publish(LogRecord const &record);
    virtual bool publish(VestrelString const &text) = 0;
    // Level value at or below the handler's, and accepted by its filter if any.
    virtual bool isLoggable(LogRecord const &record);
    virtual Filter_Ifc *getFilter() const;
    virtual Formatter *getFormatter() const;
    virtual Level getLevel() const;
    virtual void setFilter(Filter_Ifc const *filter);
    virtual void setFormatter(Formatter const *formatter);
    virtual void setLevel(Level const &level);
    virtual void clearFilter();
    virtual void clearFormatter();
    virtual bool hasFilter() const;
    virtual bool hasFormatter() const;
    // Reference count, changed atomically. decRefCount deletes the handler when
    // the count falls to 0 or below; the handler must not be used afterwards.
    virtual int32_t incRefCount();
    virtual int32_t decRefCount();
    virtual int32_t getRefCount() const;

private:
    Level m_level;
    Formatter *m_formatter = nullptr;
    Filter_Ifc *m_filter = nullptr;
    VestrelString m_leading;
    VestrelString m_trailing;
    std::atomic<int32_t> m_refCount{0};
};

// Writes texts to an output stream it does not own, one text in one piece under
// its lock.
class StreamHandler : public Handler {
public:
    StreamHandler(Level const &level, Formatter const *formatter, Filter_Ifc const *filter,
                  std::ostream *stream);
    StreamHandler(Level const &level, std::ostream *stream);
    explicit StreamHandler(std::ostream *stream);
    StreamHandler(StreamHandler const &) = delete;
    StreamHandler &operator=(StreamHandler const &) = delete;
    ~StreamHandler() override;

    bool flush() override;
    using Handler::publish;
    bool publish(VestrelString const &text) override;

private:
    CVstlWaitMutex m_lock;
    std::ostream *m_stream;
};

// The handler tracing uses: a named file opened for appending, owned by the
// handler and closed when the handler goes. A file that cannot be opened gives
// a handler whose every write and flush reports false.
class FileHandler : public StreamHandler {
public:
    FileHandler(Level const &level, Formatter const *formatter, Filter_Ifc const *filter,
                VestrelString const &fileName);
    FileHandler(Level const &level, VestrelString const &fileName);
    explicit FileHandler(VestrelString const &fileName);
    ~FileHandler() override;

    // False while the file is not open, like every write.
    bool flush() override;

    VestrelString getFileName() const { return m_fileName; }

private:
    FileHandler(Level const &level, Formatter const *formatter, Filter_Ifc const *filter,
                VestrelString const &fileName, std::ofstream *stream);

    VestrelString m_fileName;
    std::ofstream *m_file;
};

// Writes to the process's standard output. The library never creates one.
class ConsoleHandler : public Handler {
public:
    ConsoleHandler(Level const &level, Formatter const *formatter, Filter_Ifc const *filter);
    explicit ConsoleHandler(Level const &level);
    ConsoleHandler();

    bool flush() override;
    using Handler::publish;
    bool publish(VestrelString const &text) override;
};

#endif
