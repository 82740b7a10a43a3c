// The metrics handler that writes its rows as comma-separated lines of the metrics file.
#pragma once

#include "core/gamestate/metricsgamestatehandler.h"

namespace TS50
{
// The metrics handler that writes its rows as comma-separated lines of the metrics file.
class TScoutviewHandler : public TMetricsGameStateHandler
{
public:
    explicit TScoutviewHandler(TMetricsClock clock = nullptr) : TMetricsGameStateHandler(clock) {}
    ~TScoutviewHandler() override;

    void WriteBlock(const TStatusBlock& block, const TMetricsStore& store) override;
};
} // namespace TS50
