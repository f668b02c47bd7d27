// The two extension points of the tracing framework: formatters, which turn a
// record into text, and filters, which decide whether a record is written.
// The library ships neither; handlers and loggers accept callers' own.
#ifndef FOUNDATION_FORMATTER_H
#define FOUNDATION_FORMATTER_H

#include "foundation/LogRecord.h"
#include "foundation/VestrelString.h"

class Handler;

class Formatter {
public:
    virtual ~Formatter();
    // A new formatter owned by the caller; a handler keeps such a copy.
    virtual Formatter *clone() const = 0;
    virtual VestrelString format(LogRecord const &record) = 0;
    // Called when a handler drops the copy it keeps; releases the copy.
    virtual void dispose() = 0;
    virtual VestrelString getHead(Handler const &handler);
    virtual VestrelString getTail(Handler const &handler);

    // The shared empty text the default head and tail return.
    static VestrelString const &NULL_STRING();
};

class Filter_Ifc {
public:
    virtual bool isLoggable(LogRecord const &record) = 0;
    // A new filter owned by the caller; a handler or logger keeps such a copy.
    virtual Filter_Ifc *clone() const = 0;
    // Called when a handler or logger drops the copy it keeps; releases the copy.
    virtual void dispose() = 0;

protected:
    virtual ~Filter_Ifc();
};

#endif
