// A window that shows one of several layers of child windows at a time.
#include "core/window/layeredwindow.h"

#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"

namespace TS50
{
namespace
{
// Sorts a window's children into layers and shows one layer at a time by switching kWinVisible.
// The layers are lists kept beside the base class's own children, so AddChild and RemoveChild must
// update both. A new child joins the current layer, or each layer while the current index is -1.
// SelectLayer hides the children and then shows those in the chosen list, so a child in no list
// stays hidden after a switch.
bool EraseFrom(TWindowList& list, TWindow* window)
{
    TWindowList::Iterator it, end;
    list.Begin(it.Out());
    list.End(end.Out());
    for (; it != end; ++it)
    {
        if (*it == window)
        {
            // The iterator is not used after the erase; the function returns at once, and
            // RemoveChild calls again to look for another entry.
            list.Erase(it.Data());
            return true;
        }
    }
    return false;
}

// A child added twice stays once in each layer.
void PushFrontOnce(TWindowList& list, TWindow* window)
{
    TWindowList::Iterator it, end;
    list.Begin(it.Out());
    list.End(end.Out());
    for (; it != end; ++it)
        if (*it == window)
            return;
    // New windows go to the front, so a layer lists its latest child first.
    list.PushFront(window);
}
} // namespace

TLayeredWindow::TLayeredWindow(unsigned layerCount)
    : m_layerCount(layerCount), m_layers(new TWindowList[layerCount])
{
}

TLayeredWindow::~TLayeredWindow()
{
    m_layers.reset();
}

TClassId TLayeredWindow::ClassId()
{
    // This class has no factory function, so the id is made from the address of ClassId itself.
    return MakeClassId(&TLayeredWindow::ClassId);
}

const char* TLayeredWindow::GetClassName() const
{
    return "TLayeredWindow";
}

bool TLayeredWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TWindowList* TLayeredWindow::GetLayer(int index)
{
    // With three layers only 0 to 2 pass. The value -1 gives null here, so AddChild and
    // SelectLayer treat it before they call.
    if (index < 0 || static_cast<unsigned>(index) >= m_layerCount)
        return nullptr;
    return &m_layers[index];
}

bool TLayeredWindow::AddChild(TWindow* child, bool activate)
{
    // The base class decides first: a child it refuses is put in no layer.
    const bool added = TWindow::AddChild(child, activate);
    if (added)
    {
        // Only list membership is settled here; the child's visible flag is left as it came. If
        // the current index lies outside the layers, the child belongs to the window but to no
        // layer.
        if (m_currentLayer == -1)
        {
            for (unsigned i = 0; i < m_layerCount; ++i)
                PushFrontOnce(m_layers[i], child);
        }
        else if (TWindowList* layer = GetLayer(m_currentLayer))
        {
            PushFrontOnce(*layer, child);
        }
    }
    return added;
}

bool TLayeredWindow::RemoveChild(TWindow* child)
{
    bool removed = TWindow::RemoveChild(child);
    // The child may be in several layers, so each is searched whatever the current one is. The
    // result is true if the base class or a layer held it.
    for (unsigned i = 0; i < m_layerCount; ++i)
        while (EraseFrom(m_layers[i], child))
            removed = true;
    return removed;
}

void TLayeredWindow::SelectLayer(int index)
{
    // Choosing the current layer again touches no flags. The window starts on layer 0, so a first
    // SelectLayer(0) does nothing.
    if (index == m_currentLayer)
        return;
    m_currentLayer = index;
    // The hiding must come before the showing: a child that is in both the old and the new layer
    // would otherwise end up hidden.
    TWindowClearFlags hide(~static_cast<uint32_t>(kWinVisible), false);
    WalkChildren(hide);
    // For -1 the windows of layer 0 are shown; children added while -1 is current are in that list
    // too. Any other index outside the layers leaves the children hidden.
    if (TWindowList* layer = GetLayer(index == -1 ? 0 : index))
    {
        TWindowList::Iterator it, end;
        layer->Begin(it.Out());
        layer->End(end.Out());
        for (; it != end; ++it)
            (*it)->AddFlags(kWinVisible);
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}
} // namespace TS50
