// Object deletion: the exported DeleteObjects and DeleteSingleObject, and the
// worker behind both (also used to drop a temporary zone member).
#ifndef ZELT_ACCESS_OBJECTDELETION_H
#define ZELT_ACCESS_OBJECTDELETION_H

#include <orvane/orvapi.h>

// Deletes the objects of the list *list points to (entries ended by one with
// an empty text; each entry names its own session), in order: 0; -20 when
// the list held a zoning capabilities object (passed over, the other entries
// handled); otherwise the first failure, which ends the list (the deletions
// before it stay). A null list gives 0. The list is only read.
int DeleteObjects(OID_t** list);

#endif
