// Reading COLLADA texts, arrays and accessors, bounded by the data they stand on.
#include "core/model/collada/daesource.h"

#include "core/base/log.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace TS50
{
namespace
{
// Turns the texts of a COLLADA document into numbers, names and matrices, and keeps its arrays and
// accessors by id. ReadSource parses a source's arrays into the store's maps first and resolves
// its accessor last, because the accessor only points into those arrays. These pointers stay good
// while more sources are read, since a std::map does not move its elements on insertion. Values
// are read through Position, which checks each index against the real array size, so a wrong count
// gives zeros or empty names. Mismatches are logged and answered with false, yet the values parsed
// so far stay stored.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Calls take(token start, token end) for each whitespace-separated token, at most limit + 1 times when
// limit is not negative; answers the number of tokens seen.
template <typename TTake> int ForEachToken(const char* text, int limit, TTake take)
{
    int found = 0;
    if (!text)
        return 0;
    const char* p = text;
    while (*p)
    {
        while (*p && IsSpace(*p))
            ++p;
        // Trailing whitespace ends here; without this test it would yield one empty token.
        if (!*p)
            break;
        const char* start = p;
        while (*p && !IsSpace(*p))
            ++p;
        // By now take has run limit times, and one more token is enough to prove a surplus. With
        // limit 3 the text "1 2 3 4 5" stores three values and answers 4, not 5.
        if (limit >= 0 && found >= limit)
            return found + 1;
        take(start, p);
        ++found;
    }
    return found;
}

// The keys are lower case because ParamTypeSize lowers the type's name before it looks here. A new
// entry must follow that or it is never found.
const std::map<std::string, int>& ParamSizes()
{
    static const std::map<std::string, int> sizes = {
        {"bool", 1},     {"bool2", 2},     {"bool3", 3},     {"bool4", 4},    {"datetime", 1},
        {"float", 1},    {"float2", 2},    {"float3", 3},    {"float4", 4},   {"float2x2", 4},
        {"float2x3", 6}, {"float2x4", 8},  {"float3x2", 6},  {"float3x3", 9}, {"float3x4", 12},
        {"float4x2", 8}, {"float4x3", 12}, {"float4x4", 16}, {"float7", 7},   {"int", 1},
        {"int2", 2},     {"int3", 3},      {"int4", 4},      {"int2x2", 4},   {"int3x3", 9},
        {"int4x4", 16},
    };
    return sizes;
}
} // namespace

// ---- Accessors ------------------------------------------------------------------------------------

int64_t TDaeAccessor::Position(int i, int k, size_t size) const
{
    // A component index counts the named params only, so it can be out of range even when the
    // array itself is long enough.
    if (k < 0 || k >= int(components.size()) || i < 0)
        return -1;
    // The sum is done in 64 bits because count, stride and offset come from the document and their
    // product can pass the int range. With stride 3, offset 1 and components 0, 1, 2, component 1
    // of element 2 sits at 2 * 3 + 1 + 1 = 8.
    const int64_t at = int64_t(i) * stride + components[size_t(k)] + offset;
    return at >= 0 && at < int64_t(size) ? at : -1;
}

// Takes the float array if there is one, else converts from the int array. An accessor over names
// reads as 0.
float TDaeAccessor::GetFloat(int i, int k) const
{
    if (floats)
    {
        const int64_t at = Position(i, k, floats->size());
        return at < 0 ? 0.0f : (*floats)[size_t(at)];
    }
    if (ints)
    {
        const int64_t at = Position(i, k, ints->size());
        return at < 0 ? 0.0f : float((*ints)[size_t(at)]);
    }
    return 0.0f;
}

int TDaeAccessor::GetInt(int i, int k) const
{
    if (ints)
    {
        const int64_t at = Position(i, k, ints->size());
        return at < 0 ? 0 : (*ints)[size_t(at)];
    }
    // The conversion drops the fraction, so 2.9 reads as 2.
    if (floats)
    {
        const int64_t at = Position(i, k, floats->size());
        return at < 0 ? 0 : int((*floats)[size_t(at)]);
    }
    return 0;
}

TSharedString TDaeAccessor::GetName(int i, int k) const
{
    if (!names)
        return TSharedString();
    const int64_t at = Position(i, k, names->size());
    return at < 0 ? TSharedString() : (*names)[size_t(at)];
}

// Lowers ASCII letters only and looks the result up, so "Float4x4" gives 16. A missing type and
// one not in the table, such as "name", both take one value.
int ParamTypeSize(const char* type)
{
    if (!type)
        return 1;
    std::string lower(type);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    const auto& sizes = ParamSizes();
    const auto it = sizes.find(lower);
    return it == sizes.end() ? 1 : it->second;
}

// ---- Texts ----------------------------------------------------------------------------------------

int ParseFloatList(const char* text, int limit, float scale, std::vector<float>& out)
{
    // The token needs no terminator, as strtof stops at the whitespace behind it. A token that is
    // no number adds 0 and still counts, so later values keep their places. Values are appended;
    // out is not cleared.
    return ForEachToken(text, limit,
                        [&out, scale](const char* start, const char*)
                        { out.push_back(std::strtof(start, nullptr) * scale); });
}

int ParseIntList(const char* text, int limit, std::vector<int>& out)
{
    return ForEachToken(text, limit,
                        [&out](const char* start, const char*)
                        {
                            // long may be wider than int, so the value is clamped before the cast:
                            // "3000000000" becomes 2147483647 and does not wrap to a negative
                            // number.
                            const long value = std::strtol(start, nullptr, 10);
                            out.push_back(int(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, value))));
                        });
}

int ParseNameList(const char* text, int limit, std::vector<TSharedString>& out)
{
    return ForEachToken(text, limit,
                        [&out](const char* start, const char* end)
                        { out.push_back(TSharedString(start, int(end - start))); });
}

TMat4 ParseMatrixText(const TiXmlElement* element, float scale)
{
    TMat4 m;
    if (!element)
        return m;
    std::vector<float> values;
    // Read with scale 1, since a scale applied here would also change the rotation part.
    ParseFloatList(element->GetText(), 16, 1.0f, values);
    // Missing values become 0 and are not taken from the identity: a text of twelve floats leaves
    // a last row of 0, 0, 0, 0.
    values.resize(16, 0.0f);
    for (int r = 0; r < 4; ++r)
        m[r] = TVec4(values[size_t(4 * r)], values[size_t(4 * r + 1)], values[size_t(4 * r + 2)],
                     values[size_t(4 * r + 3)]);
    // In row order the translation is the fourth value of the first three rows. With scale 0.01 a
    // fourth value of 100 ends as m[0].w = 1; the last row is left alone.
    for (int r = 0; r < 3; ++r)
        m[r].w *= scale;
    return m;
}

std::vector<TMat4> ReadMatrixSource(const TDaeAccessor& accessor, float scale)
{
    std::vector<TMat4> result;
    // Components come from named params only. A stride of 16 with none named would read as
    // matrices full of zeros, so the answer is an empty list and callers must be ready for fewer
    // matrices than count.
    if (!accessor.IsUsable() || (accessor.stride == 16 && accessor.components.empty()))
        return result;
    result.reserve(size_t(accessor.count));
    for (int i = 0; i < accessor.count; ++i)
    {
        TMat4 m;
        // Row r takes components 4r to 4r + 3, so row 2 takes 8 to 11. Components the accessor
        // lacks read as 0.
        for (int r = 0; r < 4; ++r)
            m[r] = TVec4(accessor.GetFloat(i, 4 * r), accessor.GetFloat(i, 4 * r + 1),
                         accessor.GetFloat(i, 4 * r + 2), accessor.GetFloat(i, 4 * r + 3));
        for (int r = 0; r < 3; ++r)
            m[r].w *= scale;
        result.push_back(m);
    }
    return result;
}

void ReadColourElement(const TiXmlElement* element, float out[4])
{
    // Cleared before the early return, so the caller's array is set on every path. The text "1
    // 0.5" gives 1, 0.5, 0, 0.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    const TiXmlElement* color = element ? element->FirstChildElement("color") : nullptr;
    if (!color || !color->GetText())
        return;
    std::vector<float> values;
    ParseFloatList(color->GetText(), 4, 1.0f, values);
    for (size_t i = 0; i < values.size() && i < 4; ++i)
        out[i] = values[i];
}

TSharedString DaeAttribute(const TiXmlElement* element, const char* name)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? TSharedString(value) : TSharedString();
}

// The fallback stands in for an absent attribute only. One that is present but holds no number
// gives 0.
int DaeIntAttribute(const TiXmlElement* element, const char* name, int fallback)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    if (!value)
        return fallback;
    const long number = std::strtol(value, nullptr, 10);
    return int(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, number)));
}

TSharedString DaeReference(const char* text)
{
    // An empty text has no character to cut, and text + 1 would point past its terminator.
    // Otherwise "#box" becomes "box".
    if (!text || !*text)
        return TSharedString();
    return TSharedString(text + 1);
}

TSharedString DaeText(const TiXmlElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? TSharedString(text) : TSharedString();
}

// ---- The source store -----------------------------------------------------------------------------

void TDaeSourceStore::ClearCurrent()
{
    // Each array read clears all three and then sets its own, so no more than one is set at a
    // time: that of the array read last.
    m_currentInts = nullptr;
    m_currentFloats = nullptr;
    m_currentNames = nullptr;
}

// found stops at count + 1, so the logged number shows that there is a surplus but not its size:
// twelve values for a count of 9 are logged as 10.
bool TDaeSourceStore::CheckCount(const TiXmlElement* array, int count, int found)
{
    if (found == count)
        return true;
    LogMessage("ERROR: Collada File %s: %s '%s' has %d values for a count of %d.", m_logName,
               TSharedString(array->Value()), DaeAttribute(array, "id"), found, count);
    return false;
}

bool TDaeSourceStore::ReadFloatArray(const TiXmlElement* array)
{
    m_currentId = DaeAttribute(array, "id");
    ClearCurrent();
    auto it = m_floatArrays.find(m_currentId);
    // A repeated id answers with the array stored first; its own text is neither parsed nor
    // checked against its count.
    if (it != m_floatArrays.end())
    {
        m_currentFloats = &it->second;
        return true;
    }
    const int count = std::max(0, DaeIntAttribute(array, "count"));
    // The entry is made before parsing, and its address is what accessors keep. Entries must
    // therefore not be erased while an accessor is in use.
    std::vector<float>& values = m_floatArrays[m_currentId];
    // No more than count values are stored. A short text leaves a short array, and since
    // MakeAccessor goes by the stored size, a failed count check does not lead to reads past its
    // end.
    const int found = ParseFloatList(array->GetText(), count, 1.0f, values);
    m_currentFloats = &values;
    return CheckCount(array, count, found);
}

bool TDaeSourceStore::ReadIntArray(const TiXmlElement* array)
{
    m_currentId = DaeAttribute(array, "id");
    ClearCurrent();
    // Int arrays have a map of their own, so an id is compared with other int arrays only.
    auto it = m_intArrays.find(m_currentId);
    if (it != m_intArrays.end())
    {
        m_currentInts = &it->second;
        return true;
    }
    const int count = std::max(0, DaeIntAttribute(array, "count"));
    std::vector<int>& values = m_intArrays[m_currentId];
    const int found = ParseIntList(array->GetText(), count, values);
    m_currentInts = &values;
    return CheckCount(array, count, found);
}

// Serves both Name_array and IDREF_array, which share one map and so one set of ids.
bool TDaeSourceStore::ReadNameArray(const TiXmlElement* array)
{
    m_currentId = DaeAttribute(array, "id");
    ClearCurrent();
    auto it = m_nameArrays.find(m_currentId);
    if (it != m_nameArrays.end())
    {
        m_currentNames = &it->second;
        return true;
    }
    const int count = std::max(0, DaeIntAttribute(array, "count"));
    std::vector<TSharedString>& values = m_nameArrays[m_currentId];
    const int found = ParseNameList(array->GetText(), count, values);
    m_currentNames = &values;
    return CheckCount(array, count, found);
}

// Fills in the numbers and components; the caller has already set the array pointer. False means
// that count was cut down, and the accessor can still be used.
bool TDaeSourceStore::MakeAccessor(const TSharedString& sourceId, const TiXmlElement* element,
                                   TDaeAccessor& out, size_t arraySize)
{
    out.count = std::max(0, DaeIntAttribute(element, "count"));
    out.offset = std::max(0, DaeIntAttribute(element, "offset"));
    out.stride = std::max(0, DaeIntAttribute(element, "stride"));
    // A missing or zero stride becomes 1, which also keeps the division below from dividing by
    // zero.
    if (out.stride == 0)
        out.stride = 1;
    // Dropping the pointers makes IsUsable answer false for an accessor without elements.
    if (out.count == 0)
    {
        out.floats = nullptr;
        out.ints = nullptr;
        out.names = nullptr;
        return true;
    }
    if (arraySize == 0)
        return true;
    int p = 0;
    for (const TiXmlElement* param = element->FirstChildElement("param"); param;
         param = param->NextSiblingElement("param"))
    {
        const int n = ParamTypeSize(param->Attribute("type"));
        const char* name = param->Attribute("name");
        // A param without a name takes up room but gives no component. Three float params named X,
        // nothing and Z give the components 0 and 2.
        if (name && *name)
            for (int j = 0; j < n; ++j)
                out.components.push_back(p + j);
        p += n;
    }
    // Elements that would reach past the array are not part of the source.
    const int64_t reach =
        int64_t(out.count - 1) * out.stride + out.offset +
        (out.components.empty() ? 0 : *std::max_element(out.components.begin(), out.components.end()));
    if (reach >= int64_t(arraySize))
    {
        const int64_t last =
            out.components.empty() ? 0 : *std::max_element(out.components.begin(), out.components.end());
        // room is the number of places where an element can start and still have its last
        // component inside. For 29 values, stride 3 and components 0 to 2, room is 27 and fits is
        // 26 / 3 + 1 = 9, so a count of 10 is cut to 9.
        const int64_t room = int64_t(arraySize) - out.offset - last;
        const int fits = room <= 0 ? 0 : int((room - 1) / out.stride + 1);
        LogMessage("ERROR: Collada File %s: source '%s' counts %d elements, its array holds %d.", m_logName,
                   sourceId, out.count, fits);
        out.count = fits;
        return false;
    }
    return true;
}

bool TDaeSourceStore::ReadAccessor(const TiXmlElement* source)
{
    const TSharedString id = DaeAttribute(source, "id");
    // One id is held by one kind of accessor only, so all three maps are asked.
    if (m_floatAccessors.count(id) || m_intAccessors.count(id) || m_nameAccessors.count(id))
        return true;
    const TiXmlElement* common = source->FirstChildElement("technique_common");
    const TiXmlElement* element = common ? common->FirstChildElement("accessor") : nullptr;
    // A source without a common accessor is no error; its arrays are stored and other sources can
    // refer to them.
    if (!element)
        return true;
    const TSharedString ref = DaeReference(element->Attribute("source"));
    const std::vector<float>* floats = nullptr;
    const std::vector<int>* ints = nullptr;
    const std::vector<TSharedString>* names = nullptr;
    // Arrays are looked up across all sources read so far. If an id exists in several kinds,
    // floats win over ints and ints over names.
    if (auto f = m_floatArrays.find(ref); f != m_floatArrays.end())
        floats = &f->second;
    else if (auto i = m_intArrays.find(ref); i != m_intArrays.end())
        ints = &i->second;
    else if (auto n = m_nameArrays.find(ref); n != m_nameArrays.end())
        names = &n->second;
    else if (ref == id &&
             (m_currentFloats != nullptr) + (m_currentInts != nullptr) + (m_currentNames != nullptr) == 1)
    {
        // Here the accessor names its own source and not an array, so the array read last stands
        // in, provided exactly one kind is set.
        floats = m_currentFloats;
        ints = m_currentInts;
        names = m_currentNames;
    }
    else
    {
        LogMessage("ERROR: Collada File %s: source '%s' reads the array '%s', which the document lacks.",
                   m_logName, id, ref);
        // Nothing is stored on this path, so the finds answer null for this source.
        return false;
    }
    TDaeAccessor accessor;
    accessor.floats = floats;
    accessor.ints = ints;
    accessor.names = names;
    const size_t size = floats ? floats->size() : ints ? ints->size() : names->size();
    const bool ok = MakeAccessor(id, element, accessor, size);
    // Stored even when ok is false, with the count already cut to what the array holds.
    if (floats)
        m_floatAccessors[id] = accessor;
    else if (ints)
        m_intAccessors[id] = accessor;
    else
        m_nameAccessors[id] = accessor;
    return ok;
}

bool TDaeSourceStore::ReadSource(const TiXmlElement* source)
{
    bool ok = true;
    // The read stands left of && so that it runs even after an earlier array has failed.
    if (const TiXmlElement* a = source->FirstChildElement("float_array"))
        ok = ReadFloatArray(a) && ok;
    if (const TiXmlElement* a = source->FirstChildElement("int_array"))
        ok = ReadIntArray(a) && ok;
    if (const TiXmlElement* a = source->FirstChildElement("Name_array"))
        ok = ReadNameArray(a) && ok;
    if (const TiXmlElement* a = source->FirstChildElement("IDREF_array"))
        ok = ReadNameArray(a) && ok;
    // Has to come after the arrays, which it looks up by id, and runs even if one of them failed.
    return ReadAccessor(source) && ok;
}

// Looks among float accessors only: a source over an int array is not found here, although
// GetFloat could read it. The pointer belongs to the store and must not outlive it.
const TDaeAccessor* TDaeSourceStore::FindFloatAccessor(const TSharedString& sourceId) const
{
    auto it = m_floatAccessors.find(sourceId);
    return it == m_floatAccessors.end() ? nullptr : &it->second;
}

const TDaeAccessor* TDaeSourceStore::FindNameAccessor(const TSharedString& sourceId) const
{
    auto it = m_nameAccessors.find(sourceId);
    return it == m_nameAccessors.end() ? nullptr : &it->second;
}

const TDaeAccessor* TDaeSourceStore::FindIntAccessor(const TSharedString& sourceId) const
{
    auto it = m_intAccessors.find(sourceId);
    return it == m_intAccessors.end() ? nullptr : &it->second;
}
} // namespace TS50
