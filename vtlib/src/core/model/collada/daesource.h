// COLLADA sources: the number, name and matrix texts of a document, its arrays and the accessors over them.
#pragma once

#include "core/base/matrix.h"
#include "core/base/sharedstring.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TiXmlElement;

namespace TS50
{
// A view of one source's values: element i, component k sits at i * stride + components[k] + offset.
struct TDaeAccessor
{
    const std::vector<float>* floats = nullptr;
    const std::vector<int>* ints = nullptr;
    const std::vector<TSharedString>* names = nullptr;
    int count = 0;
    int offset = 0;
    int stride = 1;
    std::vector<int> components;

    bool IsUsable() const { return floats || ints || names; }
    int GetComponentCount() const { return int(components.size()); }
    // Values outside the array or past the named components read as 0 or the empty text.
    float GetFloat(int i, int k) const;
    int GetInt(int i, int k) const;
    TSharedString GetName(int i, int k) const;

private:
    // The array position of the value, or -1 when it lies outside the array of the given size.
    int64_t Position(int i, int k, size_t size) const;
};

// The values a param of the type takes (1 for types it does not know).
int ParamTypeSize(const char* type);

// The whitespace-separated numbers of a text, at most limit of them (all with a negative limit); answers
// how many tokens the text holds, counted up to limit + 1 so that a surplus shows.
int ParseFloatList(const char* text, int limit, float scale, std::vector<float>& out);
int ParseIntList(const char* text, int limit, std::vector<int>& out);
int ParseNameList(const char* text, int limit, std::vector<TSharedString>& out);

// Sixteen floats in row order, the translation column times scale; the identity without an element.
TMat4 ParseMatrixText(const TiXmlElement* element, float scale);
// count matrices of an accessor's elements, the translation column times scale.
std::vector<TMat4> ReadMatrixSource(const TDaeAccessor& accessor, float scale);
// Four floats from the element's "color" child (0 where missing).
void ReadColourElement(const TiXmlElement* element, float out[4]);

// The attribute (empty when absent), an integer attribute, and a reference with its first character cut.
TSharedString DaeAttribute(const TiXmlElement* element, const char* name);
int DaeIntAttribute(const TiXmlElement* element, const char* name, int fallback = 0);
TSharedString DaeReference(const char* text);
TSharedString DaeText(const TiXmlElement* element);

// Every array and accessor of one document, parsed once per id: the first of an id wins.
class TDaeSourceStore
{
public:
    // logName names the document in messages.
    explicit TDaeSourceStore(const TSharedString& logName) : m_logName(logName) {}

    // Reads a source's arrays and its accessor; false when its accessor cannot be resolved or an array's
    // count does not match its text (logged).
    bool ReadSource(const TiXmlElement* source);
    // The accessor stored under a source id, of the kind asked, or null.
    const TDaeAccessor* FindFloatAccessor(const TSharedString& sourceId) const;
    const TDaeAccessor* FindNameAccessor(const TSharedString& sourceId) const;
    const TDaeAccessor* FindIntAccessor(const TSharedString& sourceId) const;

    const TSharedString& GetLogName() const { return m_logName; }

private:
    bool ReadFloatArray(const TiXmlElement* array);
    bool ReadIntArray(const TiXmlElement* array);
    bool ReadNameArray(const TiXmlElement* array);
    bool ReadAccessor(const TiXmlElement* source);
    bool MakeAccessor(const TSharedString& sourceId, const TiXmlElement* accessor, TDaeAccessor& out,
                      size_t arraySize);
    bool CheckCount(const TiXmlElement* array, int count, int found);
    void ClearCurrent();

    TSharedString m_logName;
    std::map<TSharedString, std::vector<int>> m_intArrays;
    std::map<TSharedString, std::vector<float>> m_floatArrays;
    std::map<TSharedString, std::vector<TSharedString>> m_nameArrays;
    std::map<TSharedString, TDaeAccessor> m_floatAccessors;
    std::map<TSharedString, TDaeAccessor> m_intAccessors;
    std::map<TSharedString, TDaeAccessor> m_nameAccessors;
    TSharedString m_currentId;
    const std::vector<int>* m_currentInts = nullptr;
    const std::vector<float>* m_currentFloats = nullptr;
    const std::vector<TSharedString>* m_currentNames = nullptr;
};
} // namespace TS50
