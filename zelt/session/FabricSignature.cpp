/*
 * Keeps a fabric WWN, its switch WWNs and a flag telling whether the switch set was filled in. The
 * constructor takes the flag as given, while replacing the set later raises it. There is no
 * locking here, so threads sharing one object must arrange their own.
 */
#include "zelt/session/FabricSignature.h"

FabricSignature::FabricSignature(WWNAddress const& fabric, std::set<WWNAddress> const& switches, bool populated)
    : fabric_(fabric), switches_(switches), populated_(populated) {}

FabricSignature::FabricSignature(FabricSignature const& other) = default;

FabricSignature& FabricSignature::operator=(FabricSignature const& other) = default;

FabricSignature::~FabricSignature() = default;

// Signatures with equal WWNs but different switches are equivalent here yet unequal under ==, so a
// std::set of signatures keeps just one of them.
bool FabricSignature::operator<(FabricSignature const& other) const { return fabric_ < other.fabric_; }

bool FabricSignature::operator==(FabricSignature const& other) const {
    if (this == &other)
        return true;
    // The populated flag does not take part in equality.
    return fabric_ == other.fabric_ && switches_ == other.switches_;
}

WWNAddress FabricSignature::getFabricAddress() const { return fabric_; }

std::set<WWNAddress> FabricSignature::getSwitchSet() const { return switches_; }

bool FabricSignature::isNullFabric() const { return fabric_.isNullWWN(); }

bool FabricSignature::containsSwitch(WWNAddress const& wwn) { return switches_.count(wwn) != 0; }

bool FabricSignature::containsSwitch(char const* wwn) {
    if (wwn == nullptr)
        return false;
    // The explicit WWNAddress selects the other overload.
    return containsSwitch(WWNAddress(reinterpret_cast<unsigned char const*>(wwn)));
}

bool FabricSignature::getSwitchListPopulated() { return populated_; }

void FabricSignature::setSwitchListPopulated(bool populated) { populated_ = populated; }

void FabricSignature::setSwitchSet(std::set<WWNAddress> const& switches) {
    switches_ = switches;
    setSwitchListPopulated(true);
}
