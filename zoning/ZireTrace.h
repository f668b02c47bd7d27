// Entry and exit records of the zoning access operations, in the category
// Vstl_Zoning: "Entering Method" / "Exiting Method", the operation's label
// ("ZoningObjectCreate Version 2.2"), a detail text and the source position.
// Tracing never fails the operation it traces.
#ifndef ZONING_ZIRETRACE_H
#define ZONING_ZIRETRACE_H

#include <string>

void zireTrace(bool entering, char const* label, std::string const& detail, char const* source, int line) noexcept;

#endif
