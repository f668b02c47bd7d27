/*
 * Defines the eventing settings, shared process-wide, with their starting values.
 */
#include "zelt/events/EventSettings.h"

// By default waitForReceiver gives up after about 21 s: 21 waits of 1000 ms, none after the last
// request.
AtomicSetting<int> EventSettings::addressRequests(22, 1, 100000);
AtomicSetting<int> EventSettings::addressWaitMillis(1000, 1, 60000);
AtomicSetting<int> EventSettings::heartbeatPeriodMillis(0, 0, 24 * 3600 * 1000);
AtomicSetting<int> EventSettings::socketClientTimeout(300, 1, 3600);
AtomicSetting<int> EventSettings::pendingEventLimit(10000, 1, 10000000);
