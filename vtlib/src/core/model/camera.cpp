// Cameras: building from and writing to P3D Camera messages.
#include "core/model/camera.h"

#include "core/p3d/camera.pb.h"
#include "core/p3d/p3dconvert.h"

namespace TS50
{
// The address of this empty function is the class's identity, which IsKindOf compares. TCameraImpl
// therefore needs a function of its own below.
void TCamera::ClassId() {}
void TCameraImpl::ClassId() {}

void TCameraImpl::WriteMessage(TsProtoBuf::Camera* message) const
{
    message->set_name(GetName().CStr());
    ToP3d(m_matrix, message->mutable_matrix());
}

std::shared_ptr<TCameraImpl> MakeCameraImpl(const TSharedString& name)
{
    return std::make_shared<TCameraImpl>(name);
}

std::shared_ptr<TCamera> CreateCameraFromMessage(const TSharedString&, const TsProtoBuf::Camera& message)
{
    TMat4 matrix;
    FromP3d(message.matrix(), &matrix);
    // The name is built from pointer and length. The matrix follows through SetMatrix, since the
    // constructor takes only the name.
    std::shared_ptr<TCameraImpl> camera =
        MakeCameraImpl(TSharedString(message.name().data(), int(message.name().size())));
    camera->SetMatrix(matrix);
    return camera;
}
} // namespace TS50
