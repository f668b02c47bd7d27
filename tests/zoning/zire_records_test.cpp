// The zoning records, the vector-delete operations, the exception and the
// factory's levels.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "rpc/ConnectionException.h"
#include "zoning/ZIRE_ZoningAccess_Ifc.h"
#include "zoning/ZIRE_main.h"

namespace {

// Checks the zoning records, the vector-delete operations, the exception and the factory without a
// switch or a session. The ownership rules tie the tests together: a record's constructor copies
// the member vector it is given, while its setter takes the vector over. The vector built here and
// its entries live on the heap, so each caller must either pass it to the matching vector delete
// or hand it to the setter. Failures come back as exceptions carrying a code, and the tests
// compare that code.
ZIRE_MemberVector* members(std::initializer_list<char const*> names) {
    auto* v = new ZIRE_MemberVector();
    for (char const* n : names) v->push_back(new ZIRE_ZoningMemberObject(n, EnumMemberType::Port));
    return v;
}

TEST(ZireRecords, ZoningObjectsCopyDeeplyAndOwnTheirMembers) {
    ZIRE_MemberVector* mine = members({"m1", "m2"});
    auto* original = new ZIRE_ZoningObject("z1", EnumZoningObjectType::ZoneStd, mine, true);
    ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(&mine);  // the record kept copies
    ZIRE_ZoningObject copy(*original);
    // The source vector and the source record are both gone before the checks below, so a copy
    // that shared their name or members would read freed memory.
    delete original;
    EXPECT_STREQ("z1", copy.getZoningObjectName());
    EXPECT_EQ(EnumZoningObjectType::ZoneStd, copy.getZoningObjectType());
    EXPECT_TRUE(copy.getIfActive());
    ASSERT_NE(nullptr, copy.getZoningObjectMembers());
    ASSERT_EQ(2u, copy.getZoningObjectMembers()->size());
    EXPECT_STREQ("m2", (*copy.getZoningObjectMembers())[1]->getZoningMemberName());

    // No member list is not an empty one.
    ZIRE_ZoningObject none(nullptr, EnumZoningObjectType::ZoneSet, nullptr, false);
    EXPECT_EQ(nullptr, none.getZoningObjectName());
    EXPECT_EQ(nullptr, none.getZoningObjectMembers());
    ZIRE_MemberVector empty;
    // The constructor copies, so a vector on the stack may be passed here; the setter below must
    // get one from the heap because it later releases it.
    ZIRE_ZoningObject withEmpty("s", EnumZoningObjectType::ZoneSet, &empty, false);
    ASSERT_NE(nullptr, withEmpty.getZoningObjectMembers());
    EXPECT_TRUE(withEmpty.getZoningObjectMembers()->empty());

    // A handed-over vector replaces (and releases) the one held before.
    copy.setZoningObjectMembers(members({"x"}));
    EXPECT_EQ(1u, copy.getZoningObjectMembers()->size());
    // Null releases the held vector and puts the record back to having no list, which differs from
    // an empty list.
    copy.setZoningObjectMembers(nullptr);
    EXPECT_EQ(nullptr, copy.getZoningObjectMembers());
}

TEST(ZireRecords, NullEntriesAreSkippedByCopiesAndDeletes) {
    ZIRE_MemberVector* v = members({"a"});
    // The vector now has two entries, "a" and null; the record's copy drops the null and ends with
    // size 1.
    v->push_back(nullptr);
    ZIRE_ZoningObject o("z", EnumZoningObjectType::ZoneStd, v, false);
    EXPECT_EQ(1u, o.getZoningObjectMembers()->size());
    ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(&v);
    // The delete takes the pointer's address so that it can null the caller's variable, and a
    // repeated delete then meets the refusal tested next.
    EXPECT_EQ(nullptr, v);

    auto* names = new ZIRE_NameVector{nullptr};
    ZIRE_ZoningAccess_Ifc::ZoningObjectNameVectorDelete(&names);
    EXPECT_EQ(nullptr, names);
}

TEST(ZireRecords, VectorDeletesRefuseNothingToFree) {
    // Both forms of nothing are covered: no address at all, and the address of a pointer that is
    // null.
    struct Case {
        char const* name;
        std::function<void()> call;
    } cases[] = {
        {"ZoningObjectVectorDelete", [] { ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(nullptr); }},
        {"ZoningObjectVectorDelete",
         [] {
             ZIRE_ObjectVector* v = nullptr;
             ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(&v);
         }},
        {"ZoningMemberObjectVectorDelete", [] { ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(nullptr); }},
        {"ZoningObjectNameVectorDelete", [] { ZIRE_ZoningAccess_Ifc::ZoningObjectNameVectorDelete(nullptr); }},
    };
    for (auto const& c : cases) {
        try {
            c.call();
            // This records a failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << c.name << " threw nothing";
        } catch (ZIRE_ZoningException const& e) {
            EXPECT_EQ(7, e.getErrorCode());
            EXPECT_STREQ(c.name, e.getErrorMessage());
        }
    }
}

TEST(ZireRecords, CapabilitiesAndValidationStartFromTheirDefaults) {
    ZIRE_ZoningCapabilitiesObject caps;
    EXPECT_EQ(64, caps.getMaxNameLength());
    EXPECT_EQ(-1, caps.getMaxZoneSets());
    EXPECT_EQ(-1, caps.getMaxZones());
    EXPECT_EQ(-1, caps.getMaxZoneMembers());
    EXPECT_EQ(-1, caps.getMaxSize());
    EXPECT_EQ(-1, caps.getAvailableSize());
    EXPECT_EQ(0, caps.getDefinedChecksum()->valid);
    EXPECT_EQ(0u, caps.getActiveChecksum()->value);
    EXPECT_EQ(nullptr, caps.getNameFormat());
    zire_checksum given{1, 77};
    caps.setDefinedChecksum(&given);
    given.value = 5;  // the object kept its own copy
    EXPECT_EQ(1, caps.getDefinedChecksum()->valid);
    EXPECT_EQ(77u, caps.getDefinedChecksum()->value);
    caps.setNameFormat("a");
    caps.setNameFormat("b");
    EXPECT_STREQ("b", caps.getNameFormat());

    ZIRE_ZoningValidationObject valid;
    EXPECT_EQ(EnumValidationStatus::Valid, valid.getValStatus());
    EXPECT_EQ(nullptr, valid.getZoneSetNameInError());
    EXPECT_EQ(nullptr, valid.getZoneAliasNameInError());
    // The texts are given in the order zone set, zone, alias; a null one stays null instead of
    // becoming an empty string.
    ZIRE_ZoningValidationObject failed(EnumValidationStatus::Failed, "s", nullptr, "m");
    EXPECT_STREQ("s", failed.getZoneSetNameInError());
    EXPECT_EQ(nullptr, failed.getZoneNameInError());
    EXPECT_STREQ("m", failed.getZoneAliasNameInError());
}

TEST(ZireRecords, ExceptionCopiesKeepTheirMessage) {
    ZIRE_ZoningException* e = new ZIRE_ZoningException(26, "ZoningObjectCreate");
    ZIRE_ZoningException copy(*e);
    // The copy must own its text, since the original is freed before the message is read.
    delete e;
    EXPECT_EQ(26, copy.getErrorCode());
    EXPECT_STREQ("ZoningObjectCreate", copy.getErrorMessage());
}

TEST(ZireFactory, LevelsWithoutAClassGiveNothingAndAClosedSessionThrows) {
    // The levels just outside 0 to 5 give null even with a null session, so the level is judged
    // before the session.
    for (int level : {-1, 6})
        EXPECT_EQ(nullptr, ZIRE_ZoningSessionStart::getZoningAccess(static_cast<EnumProxyVersion>(level), nullptr))
            << level;
    for (int level : {0, 1, 2, 3, 4, 5}) {
        try {
            // A null session counts as closed here. Should a level return an object instead of
            // throwing, the delete frees it before the failure is recorded.
            delete ZIRE_ZoningSessionStart::getZoningAccess(static_cast<EnumProxyVersion>(level), nullptr);
            ADD_FAILURE() << "no exception";
        } catch (ConnectionException const& e) {
            EXPECT_EQ(-222, e.getCode());
        }
    }
}

}  // namespace
