/*
 * Stores a null message as empty text, because std::string cannot be built from null.
 */
#include "zoning/ZIRE_ZoningException.h"

ZIRE_ZoningException::ZIRE_ZoningException(int code, char const* message)
    : code_(code), message_(message != nullptr ? message : "") {}
