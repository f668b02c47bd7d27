// What a fabric consists of at one moment: its WWN as a switch reports it and
// the WWNs of its switches. Discovery keeps one per fabric identity; a session
// compares the fabric as it is now against one to tell whether it split.
#ifndef ZELT_FABRICSIGNATURE_H
#define ZELT_FABRICSIGNATURE_H

#include <set>

#include "foundation/WWNAddress.h"

class FabricSignature {
public:
    FabricSignature(WWNAddress const& fabric, std::set<WWNAddress> const& switches, bool populated);
    FabricSignature(FabricSignature const& other);
    FabricSignature& operator=(FabricSignature const& other);
    virtual ~FabricSignature();

    // Orders by fabric WWN only.
    virtual bool operator<(FabricSignature const& other) const;
    // Same fabric WWN and the same switch set.
    virtual bool operator==(FabricSignature const& other) const;
    virtual WWNAddress getFabricAddress() const;
    virtual std::set<WWNAddress> getSwitchSet() const;
    // The switch set itself, for readers that need no copy.
    std::set<WWNAddress> const& switches() const { return switches_; }
    // True when the fabric WWN is all zero.
    virtual bool isNullFabric() const;
    virtual bool containsSwitch(WWNAddress const& wwn);
    // The same for 8 raw WWN bytes; false for null.
    virtual bool containsSwitch(char const* wwn);
    virtual bool getSwitchListPopulated();
    virtual void setSwitchListPopulated(bool populated);
    // Replaces the switch set and marks it populated.
    virtual void setSwitchSet(std::set<WWNAddress> const& switches);

private:
    WWNAddress fabric_;
    std::set<WWNAddress> switches_;
    bool populated_;
};

#endif
