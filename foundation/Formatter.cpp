#include "foundation/Formatter.h"

Formatter::~Formatter() = default;

VestrelString Formatter::getHead(Handler const &)
{
    return NULL_STRING();
}

VestrelString Formatter::getTail(Handler const &)
{
    return NULL_STRING();
}

VestrelString const &Formatter::NULL_STRING()
{
    // Built once, never destroyed: formatters may be used while the process ends.
    static VestrelString const *empty = new VestrelString();
    return *empty;
}

Filter_Ifc::~Filter_Ifc() = default;
