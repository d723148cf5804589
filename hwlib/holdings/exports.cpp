/*
 * Rebuilds both monitor tables, then matches them into the caller's table if given.
 */
#include "hwlib/holdings/kal_holdings.h"
#include "hwlib/holdings/monitor_assets.h"

std::int32_t GetMonitorAssetInf(MonitorAssetInf* table) {
    kal::holdings::ReadDisplayRegistry();
    kal::holdings::ListAttachedMonitors();
    if (table) kal::holdings::MatchMonitors(*table);
    return 0;
}
