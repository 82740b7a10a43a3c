// Marked-up text from content and scripts: every tag reader and the layout pass over any bytes must end
// without reading outside the text or the markup stacks.
#include "core/text/textlayout.h"
#include "core/text/textmarkup.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace TS50;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const TSharedString text(bytes.c_str());
    const std::u32string chars = DecodeUtf8(text);
    TTextMarkupState state;
    TTagResult result;
    for (int i = 0; i < static_cast<int>(chars.size()); ++i)
        if (chars[i] == U'<')
            state.ParseTag(chars, i, result);
    // A narrow box wraps often; the built-in font is always there.
    TTextLayout layout(text, 40, 60, 0, "__DEFAULT", 12, TColor(0, 0, 0, 1));
    layout.GetMaxScroll(1.0f);
    layout.GetBounds(1.0f);
    layout.GetLinkAt(TPoint(5, 5));
    return 0;
}
