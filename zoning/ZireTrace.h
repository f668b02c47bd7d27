// Entry and exit records of the zoning access operations, in the category
// Vstl_Zoning: "Entering Method" / "Exiting Method", the operation's label
// ("ZoningObjectCreate Version 2.2"), a detail text and the source position.
// Tracing never fails the operation it traces.
#ifndef ZONING_ZIRETRACE_H
#define ZONING_ZIRETRACE_H

#include <string>

void zireTrace(bool entering, char const* label, std::string const& detail, char const* source, int line) noexcept;

// The records of the operations of one access generation, written from one
// source file: the label is "<operation> Version <level>".
class ZireOpTrace {
public:
    ZireOpTrace(char const* level, char const* source) : level_(level), source_(source) {}
    void enter(char const* op, std::string const& detail, int line) const noexcept { write(true, op, detail, line); }
    void leave(char const* op, std::string const& detail, int line) const noexcept { write(false, op, detail, line); }

private:
    void write(bool entering, char const* op, std::string const& detail, int line) const noexcept;
    char const* level_;
    char const* source_;
};

#endif
