// Binding level objects to managed objects: one level object per container,
// destroyed when another replaces it.
#ifndef ZELT_OBJECTS_LEVELBINDING_H
#define ZELT_OBJECTS_LEVELBINDING_H

#include "foundation/SanElement.h"
#include "foundation/sdd.h"

// Binds the element to the object, destroying the one bound before.
inline void bindLevelObject(sdd* object, SanElement* element) {
    SanElement* old = object->getVerObj();
    object->setVerObj(element);
    if (old != nullptr && old != element) delete old;
}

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
