// One column of a metrics row, evaluated when the row is written.
#include "core/gamestate/gamestatevalue.h"

#include "core/base/formatstring.h"
#include "core/gamestate/metricsstore.h"

namespace TS50
{
TSharedString TConstValue::GetValue(const TMetricsStore&) const
{
    return m_text;
}

TSharedString TStatusValue::GetValue(const TMetricsStore& store) const
{
    return store.GetStatusValue(m_text.CStr());
}

TSharedString TElapsedTimeValue::GetValue(const TMetricsStore& store) const
{
    int milliseconds = 0;
    store.GetTimerMilliseconds(m_text.CStr(), &milliseconds);
    return FormatString("%d", milliseconds);
}
} // namespace TS50
