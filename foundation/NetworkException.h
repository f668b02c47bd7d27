// NetworkException lives beside its base.
#ifndef FOUNDATION_NETWORKEXCEPTION_H
#define FOUNDATION_NETWORKEXCEPTION_H
#include "foundation/APIException.h"
#endif
