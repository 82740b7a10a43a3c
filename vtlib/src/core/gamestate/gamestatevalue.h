// One column of a metrics row, evaluated when the row is written.
#pragma once

#include "core/base/sharedstring.h"

#include <memory>
#include <vector>

namespace TS50
{
class TMetricsStore;

// One column of a metrics row, evaluated when the row is written.
class TGameStateValue
{
public:
    explicit TGameStateValue(const TSharedString& text) : m_text(text) {}
    virtual ~TGameStateValue() = default;
    virtual TSharedString GetValue(const TMetricsStore& store) const = 0;

    const TSharedString& GetText() const { return m_text; }

protected:
    TSharedString m_text;
};

// A fixed text.
class TConstValue : public TGameStateValue
{
public:
    using TGameStateValue::TGameStateValue;
    TSharedString GetValue(const TMetricsStore& store) const override;
};

// The last value written under a key.
class TStatusValue : public TGameStateValue
{
public:
    using TGameStateValue::TGameStateValue;
    TSharedString GetValue(const TMetricsStore& store) const override;
};

// The milliseconds of a named stopwatch ("0" for one that does not exist).
class TElapsedTimeValue : public TGameStateValue
{
public:
    using TGameStateValue::TGameStateValue;
    TSharedString GetValue(const TMetricsStore& store) const override;
};

// A named row definition: its values in order.
class TStatusBlock
{
public:
    explicit TStatusBlock(const TSharedString& name = TSharedString()) : m_name(name) {}
    virtual ~TStatusBlock() = default;

    void Add(const std::shared_ptr<TGameStateValue>& value) { m_values.push_back(value); }
    const TSharedString& GetName() const { return m_name; }
    void SetName(const TSharedString& name) { m_name = name; }
    const std::vector<std::shared_ptr<TGameStateValue>>& GetValues() const { return m_values; }

private:
    TSharedString m_name;
    std::vector<std::shared_ptr<TGameStateValue>> m_values;
};
} // namespace TS50
