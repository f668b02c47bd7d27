// Symbolic names of the API error codes and the fault element of the XML
// command interface.
#ifndef FOUNDATION_APIERRORNAMES_H
#define FOUNDATION_APIERRORNAMES_H

#include <cstddef>
#include <cstdint>
#include <string>

// One row of the error-name table: a symbolic name and its signed code.
struct ApiErrorNameEntry {
    char const *name;
    int32_t code;
};

// The rows in their fixed order. A code may stand on more than one row; the
// first row in table order names it.
extern ApiErrorNameEntry const errorNameTable[];
extern std::size_t const errorNameTableSize;

// The name of the first row whose code equals the argument, both taken as
// 32-bit values; the empty text when no row carries it. Never null.
char const *apiErrorName(uint32_t code);

// Appends the fault element for code to out; nothing for code 0:
//   <Fault>\n<DetailString>NAME</DetailString>\n<TEQErrorCode>-2</TEQErrorCode>\n</Fault>\n
void emitApiError(std::string &out, uint32_t code);

#endif
