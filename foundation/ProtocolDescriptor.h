// The (family, type) pair that selects a connection factory.
#ifndef FOUNDATION_PROTOCOLDESCRIPTOR_H
#define FOUNDATION_PROTOCOLDESCRIPTOR_H

// Small value type: no method changes the pair after construction, though assignment can replace
// it whole.
class ProtocolDescriptor {
public:
    static int INT_FAMILY_RPC() { return 1; }
    static int INT_FAMILY_HTTP() { return 2; }
    static int INT_FAMILY_SNMP() { return 3; }
    static int INT_TYPE_RPC() { return 100; }
    static int INT_TYPE_HTTP() { return 101; }
    static int INT_TYPE_HTTPS() { return 102; }
    static int INT_TYPE_SNMP_V1() { return 103; }
    static int INT_TYPE_SNMP_V2() { return 104; }
    static int INT_TYPE_SNMP_V3() { return 105; }
    // Numbered after the SNMP types, not next to 100, so a range test on the type cannot pick out
    // the RPC ones.
    static int INT_TYPE_RPC_SECURE() { return 106; }

    // Stores both numbers unchecked; a pair that matches none of the constants above is still a
    // valid value to compare and hash.
    ProtocolDescriptor(int family, int type) : m_family(family), m_type(type) {}
    static ProtocolDescriptor createProtocolDescriptor(int family, int type) {
        return ProtocolDescriptor(family, type);
    }

    int getFamily() const { return m_family; }
    int getType() const { return m_type; }

    bool equals(ProtocolDescriptor const &other) const;
    // Both equality operators go through equals, so they cannot disagree.
    bool operator==(ProtocolDescriptor const &other) const { return equals(other); }
    bool operator!=(ProtocolDescriptor const &other) const { return !equals(other); }
    // family * 1000 + type * 10
    int hashCode() const;
    // Order of the pairs (family, type), family first, as signed integers.
    bool operator<(ProtocolDescriptor const &other) const;
    // With both fields compared, a <= b and b <= a hold together exactly when the pairs are equal.
    bool operator<=(ProtocolDescriptor const &other) const;
    bool operator>(ProtocolDescriptor const &other) const;
    bool operator>=(ProtocolDescriptor const &other) const;

private:
    int m_family;
    int m_type;
};

#endif
