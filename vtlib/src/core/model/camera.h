// Cameras of 3D files: a named matrix, kept, answered, replaced and written back.
#pragma once

#include "core/asset/asset.h"
#include "core/base/matrix.h"

#include <memory>

namespace TsProtoBuf
{
class Camera;
}

namespace TS50
{
class TCamera : public TAsset
{
public:
    static void ClassId();
    explicit TCamera(const TSharedString& name) : m_name(name) { SetLoadState(kLoaded); }

    TSharedString GetClassName() const override { return "TCamera"; }
    bool IsKindOf(TClassId id) const override { return id == &TCamera::ClassId || TAsset::IsKindOf(id); }

    virtual TMat4* GetMatrix() = 0;
    virtual void SetMatrix(const TMat4& matrix) = 0;
    virtual void WriteMessage(TsProtoBuf::Camera* message) const = 0;

    const TSharedString& GetName() const { return m_name; }

private:
    const TSharedString m_name;
};

// The matrix as stored in the file, rows as rows; the identity until set. No convention is imposed on it.
class TCameraImpl : public TCamera
{
public:
    static void ClassId();
    explicit TCameraImpl(const TSharedString& name) : TCamera(name) {}

    TSharedString GetClassName() const override { return "TCameraImpl"; }
    bool IsKindOf(TClassId id) const override { return id == &TCameraImpl::ClassId || TCamera::IsKindOf(id); }
    bool Load() override { return GetLoadState() == kLoaded; }
    TMat4* GetMatrix() override { return &m_matrix; }
    void SetMatrix(const TMat4& matrix) override { m_matrix = matrix; }
    void WriteMessage(TsProtoBuf::Camera* message) const override;

private:
    TMat4 m_matrix;
};

std::shared_ptr<TCameraImpl> MakeCameraImpl(const TSharedString& name);
// Not registered in the asset cache: cameras are found through their container. An absent matrix reads as
// all zeros.
std::shared_ptr<TCamera> CreateCameraFromMessage(const TSharedString& baseName,
                                                 const TsProtoBuf::Camera& message);
} // namespace TS50
