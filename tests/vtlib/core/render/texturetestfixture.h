/*
 * Provides the shared ground for texture tests: a temporary folder, an asset manager, a log and a
 * renderer on a software device, built in SetUp and taken down in reverse. Helpers write PNG files
 * that the file index can find, and read pixels back from the back buffer or from a texture. A
 * derived fixture changes the device by overriding Options, which SetUp asks for before it creates
 * the graphics system.
 */
#pragma once

#include "core/asset/assetmanager.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/base/thread.h"
#include "core/image/pngcodec.h"
#include "core/render/gfxdevice.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "core/render/surfacetexture.h"
#include "platform/graphics/headlesspresenter.h"
#include "vtlib/core/files/filetestfolder.h"
#include "vtlib/core/render/rendererondevice.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace TS50
{
namespace texturetest
{
// A temporary program folder with an asset manager (no loader thread, so loads run where they are waited
// for), a log, and the process's renderer over the software device at 64 x 48.
class TTextureTest : public TFileTestFolder
{
protected:
    virtual GfxSystemOptions Options() const { return GfxSystemOptions(); }

    void SetUp() override
    {
        // SetUp runs for each test, but the test thread is to be registered once per process.
        static std::once_flag numbered;
        std::call_once(numbered, [] { RegisterThread(); });
        TFileTestFolder::SetUp();
        SetLogFolder(Path("log").c_str());
        // The manager has to exist before the texture factories are registered.
        manager.reset(new TAssetManager);
        RegisterTextureFactories();
        system = CreateSoftwareGfxSystem(Options());
        GfxPresentParameters params;
        params.BackBufferWidth = 64;
        params.BackBufferHeight = 48;
        ASSERT_TRUE(
            GfxSucceeded(system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device)));
        renderer = GetFrontRenderer();
        // The renderer gets a function instead of the device itself, so a test can make the device
        // disappear and come back by switching deviceOn.
        rendertest::StartRendererOnDevice(
            renderer, [this]() { return deviceOn ? device.get() : nullptr; }, 64, 48);
    }

    void TearDown() override
    {
        // The renderer goes before the asset manager, and the log is closed before the base class
        // ends the folder it lies in.
        DestroyFrontRenderer();
        manager.reset();
        // The cast picks the overload that takes a character pointer; a bare nullptr could be
        // ambiguous.
        SetLogFolder(static_cast<const char*>(nullptr));
        TFileTestFolder::TearDown();
    }

    std::string Log() { return ReadDiskFile("log/logfile.txt"); }

    // Writes a PNG of the pixels (0xAARRGGBB) below the assets folder and indexes it.
    void WritePng(const std::string& name, int w, int h, const std::vector<uint32_t>& pixels)
    {
        // The PNG writer is given a path in the user folder, so the file is written there first
        // and then moved. The last argument is the row length in bytes, four per pixel.
        ASSERT_TRUE(WritePngFile(TSharedString(("user:" + name).c_str()), pixels.data(), uint32_t(w),
                                 uint32_t(h), uint32_t(w) * 4));
        MoveToAssets(name);
    }
    // Moves a file written below the user folder into the assets folder and indexes it.
    void MoveToAssets(const std::string& name)
    {
        std::filesystem::rename(Path("user/" + name), Path("assets/" + name));
        // The index has to be built again after the move, or a lookup by name would not see the
        // new file.
        BuildFileIndex();
    }
    void WriteSolidPng(const std::string& name, int w, int h, uint32_t argb)
    {
        WritePng(name, w, h, std::vector<uint32_t>(size_t(w) * h, argb));
    }

    // 0xAARRGGBB of the back buffer.
    uint32_t Pixel(int x, int y) const
    {
        std::shared_ptr<IGfxSurface> bb, copy;
        device->GetBackBuffer(0, 0, &bb);
        GfxSurfaceDesc desc;
        bb->GetDesc(&desc);
        // The back buffer is copied into a surface in system memory of the same size and format,
        // which can then be locked for reading.
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, GFXPOOL_SYSTEMMEM, &copy);
        GfxLockedRect locked;
        if (!copy || GfxFailed(device->GetRenderTargetData(bb, copy)) ||
            GfxFailed(copy->LockRect(&locked, nullptr, GFXLOCK_READONLY)))
            return 0xDEADBEEF;
        // This pitch counts bytes, so the address is worked out on a byte pointer: y rows plus
        // four bytes per pixel.
        uint32_t value = *reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                            y * locked.Pitch + x * 4);
        copy->UnlockRect();
        return value;
    }
    void ClearTarget(uint32_t argb) { device->Clear(0, nullptr, GFXCLEAR_TARGET, argb, 1.0f, 0); }

    // Reads a texture's pixels through a read-only lock.
    std::vector<uint32_t> Pixels(const TTexturePtr& texture)
    {
        std::vector<uint32_t> out;
        uint32_t* p = nullptr;
        int32_t pitch = 0;
        // A texture that refuses the lock gives an empty list, so a test must not index the result
        // without a texture it knows to be readable.
        if (!texture->Lock(&p, &pitch, 1))
            return out;
        const int32_t w = texture->GetWidth(), h = texture->GetHeight();
        // Here the pitch counts pixels. Rows are copied without their padding, so pixel (x, y) is
        // at y * width + x.
        for (int32_t y = 0; y < h; ++y)
            out.insert(out.end(), p + size_t(y) * pitch, p + size_t(y) * pitch + w);
        texture->Unlock();
        return out;
    }

    std::unique_ptr<TAssetManager> manager;
    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<IGfxDevice> device;
    TRenderer* renderer = nullptr;
    // While false, the renderer's device function returns null; the device itself stays alive.
    bool deviceOn = true;
};

// The same fixture on a device that reports the limit to power-of-two texture sizes.
class TPow2Test : public TTextureTest
{
protected:
    GfxSystemOptions Options() const override
    {
        GfxSystemOptions o;
        o.textureCaps = GFXPTEXTURECAPS_POW2;
        return o;
    }
};
} // namespace texturetest
} // namespace TS50
