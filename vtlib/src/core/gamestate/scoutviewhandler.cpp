// The metrics handler that writes its rows as comma-separated lines of the metrics file.
#include "core/gamestate/scoutviewhandler.h"

#include <vector>

namespace TS50
{
TScoutviewHandler::~TScoutviewHandler()
{
    FinishSession();
}

void TScoutviewHandler::WriteBlock(const TStatusBlock& block, const TMetricsStore& store)
{
    std::vector<TSharedString> values;
    values.reserve(block.GetValues().size());
    for (const auto& value : block.GetValues())
        values.push_back(value->GetValue(store));
    store.WriteRow(block.GetName(), values);
}
} // namespace TS50
