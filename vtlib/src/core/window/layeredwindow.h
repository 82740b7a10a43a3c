// A window that shows one of several layers of child windows at a time.
#pragma once

#include "core/window/window.h"

#include <memory>
#include <vector>

namespace TS50
{
// Shows one of several layers of child windows at a time (-1: all layers).
class TLayeredWindow : public TWindow
{
public:
    explicit TLayeredWindow(unsigned layerCount);
    ~TLayeredWindow() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    bool AddChild(TWindow* child, bool activate) override;
    bool RemoveChild(TWindow* child) override;

    static TClassId ClassId();

    void SelectLayer(int index);
    int GetCurrentLayer() const { return m_currentLayer; }
    unsigned GetLayerCount() const { return m_layerCount; }
    // The windows of a layer, or none for an index outside the layers.
    TWindowList* GetLayer(int index);

private:
    int m_currentLayer = 0;
    unsigned m_layerCount;
    std::unique_ptr<TWindowList[]> m_layers;
};
} // namespace TS50
