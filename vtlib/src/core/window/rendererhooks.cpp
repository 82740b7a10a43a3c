// The renderer's hooks into the text and window layers: the overlay's text and the root window's size.
#include "core/window/rendererhooks.h"

#include "core/render/renderer.h"
#include "core/text/textlayout.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"

#include <memory>

namespace TS50
{
void InstallRendererWindowHooks(TRenderer* renderer)
{
    if (!renderer)
        return;
    // Made at the first frame that shows the overlay and kept as long as the hook.
    auto layout = std::make_shared<std::unique_ptr<TTextLayout>>();
    renderer->SetOverlayDraw(
        [layout](const TSharedString& text)
        {
            if (!*layout)
                layout->reset(new TTextLayout(TSharedString(), 512, 512, 0, TSharedString(), 16,
                                              TColor(1.0f, 0.0f, 0.0f, 1.0f)));
            (*layout)->SetText(text);
            (*layout)->Draw(0.0f, 0.0f, 512, 1.0f, 1.0f, nullptr);
        });
    // Without a root window the screen size the renderer passes in stays.
    renderer->SetRootSizeQuery(
        [](int32_t* width, int32_t* height)
        {
            TWindowManager* manager = GetWindowManager();
            TModalWindow* root = manager ? manager->GetRootWindow() : nullptr;
            if (!root)
                return;
            *width = root->GetWidth();
            *height = root->GetHeight();
        });
}
} // namespace TS50
