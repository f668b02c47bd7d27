// Binding level objects to managed objects: one level object per container,
// destroyed when another replaces it and no build can still run in it.
#ifndef ZELT_OBJECTS_LEVELBINDING_H
#define ZELT_OBJECTS_LEVELBINDING_H

#include "foundation/SanElement.h"
#include "foundation/sdd.h"

// Binds the element to the object in place of the one bound before. That
// one goes through the session (Session::ReplaceLevelObject): another
// thread's build that gave the session lock up for a switch call may still
// be running in it, and it is destroyed once no such build is left. Without
// a session no other build can reach it, and it goes at once.
void bindLevelObject(sdd* object, SanElement* element);

// Binds a new T (made with the session) with the level when the object has
// no level object yet; answers the object's level object either way.
template <class T>
SanElement* bindIfNone(sdd* object, Session* session, int level) {
    if (object->getVerObj() == nullptr) {
        T* made = new T(session);
        made->SetLevel(level);
        object->setVerObj(made);
    }
    return object->getVerObj();
}

#endif
