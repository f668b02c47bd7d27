/*
 * Checks that the exception classes keep the message and code they were built with, both through a
 * copy and through a throw caught as the base class.
 */
#include "foundation/APIException.h"

#include <gtest/gtest.h>

#include <string>

TEST(APIException, ConstructorsAndCodes)
{
    EXPECT_EQ(3045, APIException::LONG_UNDEFINED_STATUS_CODE);
    EXPECT_EQ(3045, APIException("m").getCode());
    EXPECT_EQ(3045, APIException(std::string("m")).getCode());
    // An explicit code replaces the default 3045. Codes are signed, so -10200 comes back
    // unchanged.
    EXPECT_EQ(-10200, APIException("m", -10200).getCode());
    EXPECT_EQ(7, APIException(std::string("s"), 7).getCode());
    EXPECT_EQ("s", APIException(std::string("s"), 7).getMessage());
    // A null C string gives an empty message, so getMessage() can be used without a check.
    EXPECT_EQ("", APIException(static_cast<char const *>(nullptr)).getMessage());
    EXPECT_EQ(3045, NetworkException("n").getCode());
    EXPECT_EQ(-5, NetworkException(std::string("n"), -5).getCode());
}

TEST(APIException, CopyKeepsMessageAndCode)
{
    APIException original("Switch firmware version get call failed.", -10200);
    APIException copy(original);
    EXPECT_EQ(original.getMessage(), copy.getMessage());
    EXPECT_EQ(-10200, copy.getCode());
}

TEST(APIException, DerivedCaughtAsBase)
{
    try {
        throw NetworkException("link down", -42);
    } catch (APIException const &e) {
        EXPECT_EQ("link down", e.getMessage());
        EXPECT_EQ(-42, e.getCode());
        // Catching by reference keeps the dynamic type, so this cast succeeds; a catch by value
        // would slice it off.
        EXPECT_NE(nullptr, dynamic_cast<NetworkException const *>(&e));
    }
}
