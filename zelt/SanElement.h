// SanElement: the firmware-level version object that builds one managed
// object's API record. The attribute container holds one and destroys it
// through this virtual destructor; the object model adds the operations.
#ifndef ZELT_SANELEMENT_H
#define ZELT_SANELEMENT_H

class SanElement {
public:
    virtual ~SanElement() = default;
};

#endif
