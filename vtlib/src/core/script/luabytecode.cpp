// Lua 5.1 chunks rewritten without their debug information.
#include "core/script/luabytecode.h"

#include <cstdint>
#include <cstring>

namespace TS50
{
namespace
{
constexpr size_t kHeaderSize = 12;
// Bounds the recursion of Function, so deeply nested input is refused instead of exhausting the
// native stack.
constexpr int kMaxNesting = 200;

// Copies a chunk field by field, dropping the debug parts; every read is checked against the input.
class TChunkStripper
{
public:
    TChunkStripper(const std::string& in, std::string& out) : m_in(in), m_out(out) {}

    // Checks the signature, version byte 0x51 and the layout bytes, then walks the main function.
    // Integers are read with memcpy, so the chunk's int and size_t sizes must match this build,
    // and byte 6 must be 1 (little endian). Bytes left over after the main function also make it
    // fail. After a failure the output may hold a partial chunk.
    bool Run()
    {
        if (m_in.size() < kHeaderSize || std::memcmp(m_in.data(), "\033Lua", 4) != 0 || m_in[4] != 0x51)
            return false;
        m_intSize = static_cast<unsigned char>(m_in[7]);
        m_sizeTSize = static_cast<unsigned char>(m_in[8]);
        m_instructionSize = static_cast<unsigned char>(m_in[9]);
        m_numberSize = static_cast<unsigned char>(m_in[10]);
        if (m_intSize != sizeof(int) || m_sizeTSize != sizeof(size_t) || m_in[6] != 1)
            return false;
        m_out.assign(m_in, 0, kHeaderSize);
        m_pos = kHeaderSize;
        return Function(0) && m_pos == m_in.size();
    }

private:
    // Every advance goes through here, which keeps m_pos at or below the input size; the
    // subtraction therefore cannot wrap, and a huge count is refused without overflowing a sum.
    bool Take(size_t count, bool copy)
    {
        if (count > m_in.size() - m_pos)
            return false;
        if (copy)
            m_out.append(m_in, m_pos, count);
        m_pos += count;
        return true;
    }
    bool ReadInt(int& value, bool copy)
    {
        if (m_in.size() - m_pos < sizeof(int))
            return false;
        std::memcpy(&value, m_in.data() + m_pos, sizeof(int));
        // Refusing negative values matters because callers cast counts to size_t, where -1 would
        // become enormous.
        return value >= 0 && Take(sizeof(int), copy);
    }
    bool ReadSize(size_t& value, bool copy)
    {
        if (m_in.size() - m_pos < sizeof(size_t))
            return false;
        std::memcpy(&value, m_in.data() + m_pos, sizeof(size_t));
        return Take(sizeof(size_t), copy);
    }
    // A string is a size_t length followed by that many bytes, the closing zero included; length 0
    // means no string. With an 8-byte size_t, "abc" takes 8 + 4 = 12 bytes.
    bool String(bool copy)
    {
        size_t size = 0;
        return ReadSize(size, copy) && Take(size, copy);
    }
    void WriteZero(size_t bytes) { m_out.append(bytes, '\0'); }

    // Handles one function in the order the format stores it: source, fixed fields, code,
    // constants, nested functions, debug parts. Dropped parts are still parsed, since only their
    // lengths tell where the next part starts.
    bool Function(int depth)
    {
        if (depth > kMaxNesting)
            return false;
        // Source name: none.
        if (!String(false))
            return false;
        // A zero length stands in for the dropped source name, so a loader still finds the field.
        WriteZero(sizeof(size_t));
        // Line span, upvalue count, parameter count, vararg flag, stack size.
        if (!Take(2 * sizeof(int) + 4, true))
            return false;
        int count = 0;
        if (!ReadInt(count, true) || !Take(static_cast<size_t>(count) * m_instructionSize, true))
            return false;
        if (!ReadInt(count, true))
            return false;
        for (int i = 0; i < count; ++i)
        {
            if (m_pos >= m_in.size())
                return false;
            // The tag is peeked at before Take consumes it, hence the separate bounds check above.
            const int type = static_cast<unsigned char>(m_in[m_pos]);
            if (!Take(1, true))
                return false;
            bool ok = true;
            switch (type)
            {
            case 0: // nil
                break;
            case 1: // boolean
                ok = Take(1, true);
                break;
            case 3: // number
                ok = Take(m_numberSize, true);
                break;
            case 4: // string
                ok = String(true);
                break;
            default:
                // The length of an unknown constant is unknown too, so nothing after it could be
                // located.
                ok = false;
            }
            if (!ok)
                return false;
        }
        if (!ReadInt(count, true))
            return false;
        for (int i = 0; i < count; ++i)
        {
            if (!Function(depth + 1))
                return false;
        }
        // Debug parts: line numbers, locals, upvalue names.
        if (!ReadInt(count, false) || !Take(static_cast<size_t>(count) * sizeof(int), false))
            return false;
        if (!ReadInt(count, false))
            return false;
        for (int i = 0; i < count; ++i)
        {
            if (!String(false) || !Take(2 * sizeof(int), false))
                return false;
        }
        if (!ReadInt(count, false))
            return false;
        for (int i = 0; i < count; ++i)
        {
            if (!String(false))
                return false;
        }
        // Three zero counts replace the line, local and upvalue name lists.
        WriteZero(3 * sizeof(int));
        return true;
    }

    const std::string& m_in;
    std::string& m_out;
    size_t m_pos = 0;
    unsigned m_intSize = 0;
    unsigned m_sizeTSize = 0;
    unsigned m_instructionSize = 0;
    unsigned m_numberSize = 0;
};
} // namespace

bool StripLuaBytecode(const std::string& chunk, std::string& out)
{
    // Building into a local string keeps out untouched on failure and lets chunk and out be the
    // same string.
    std::string result;
    TChunkStripper stripper(chunk, result);
    if (!stripper.Run())
        return false;
    out.swap(result);
    return true;
}
} // namespace TS50
