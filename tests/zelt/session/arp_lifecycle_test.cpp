// The library's start runs the asynchronous-response receiver and its
// shut-down stops it.
#include <gtest/gtest.h>

#include <orvane/orvapi.h>

#include "rpc/ARPMngr.h"

TEST(ARPLifecycle, ReceiverRunsWhileTheLibraryIsInitialised)
{
    EXPECT_EQ(nullptr, ARPMngr::instance());
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    ASSERT_NE(nullptr, ARPMngr::instance());
    EXPECT_NE(0, ARPMngr::listenPort());
    ASSERT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    EXPECT_EQ(nullptr, ARPMngr::instance());
    EXPECT_EQ(0, ARPMngr::listenPort());
}
