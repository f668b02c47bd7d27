// The inter-switch links of a session's fabric, in their least form: a
// fabric of fewer than two switches has no links to build; for larger
// fabrics the links are not built yet, which the caller reports as a session
// without inter-switch links.
#ifndef ZELT_OBJECTS_ISL_NG_1_H
#define ZELT_OBJECTS_ISL_NG_1_H

class Session;

class ISL_NG_1 {
public:
    // 0 when the links are built, else a code (-36: not built; -3 without a
    // session or fabric object).
    static int buildTopology(Session* session);
};

#endif
