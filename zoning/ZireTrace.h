// Entry and exit records of the zoning access operations, in the category
// Vstl_Zoning: "Entering Method" / "Exiting Method", the operation's label
// ("ZoningObjectCreate Version 2.2"), a detail text and the source position.
// A detail is a text held already or a callable forming it
// (zelt::withTraceDetail): nothing is formed while the category is off.
// Tracing never fails the operation it traces.
#ifndef ZONING_ZIRETRACE_H
#define ZONING_ZIRETRACE_H

#include <utility>

#include "foundation/ApiTrace.h"

void zireTraceText(bool entering, char const* label, char const* detail, char const* source, int line) noexcept;

template <class Detail>
void zireTrace(bool entering, char const* label, Detail&& detail, char const* source, int line) noexcept {
    if (!TraceGate::open(Vstl_Zoning)) return;
    try {
        zelt::withTraceDetail(std::forward<Detail>(detail),
                              [&](char const* text) { zireTraceText(entering, label, text, source, line); });
    } catch (...) {
    }
}

// The records of the operations of one access generation, written from one
// source file: the label is "<operation> Version <level>".
class ZireOpTrace {
public:
    ZireOpTrace(char const* level, char const* source) : level_(level), source_(source) {}
    template <class Detail>
    void enter(char const* op, Detail&& detail, int line) const noexcept {
        write(true, op, std::forward<Detail>(detail), line);
    }
    template <class Detail>
    void leave(char const* op, Detail&& detail, int line) const noexcept {
        write(false, op, std::forward<Detail>(detail), line);
    }

private:
    template <class Detail>
    void write(bool entering, char const* op, Detail&& detail, int line) const noexcept {
        if (!TraceGate::open(Vstl_Zoning)) return;
        try {
            zelt::withTraceDetail(std::forward<Detail>(detail),
                                  [&](char const* text) { writeText(entering, op, text, line); });
        } catch (...) {
        }
    }
    void writeText(bool entering, char const* op, char const* detail, int line) const;
    char const* level_;
    char const* source_;
};

#endif
