/*
 * Registers the components of the camera pivot and its ground contact.
 */
#include "camera/CameraTypes.h"

#include "camera/Cam1Ctrl.h"

namespace zorvi {

void RegisterCameraTypes(TypeRegistry& types) {
    types.Register<Cam1Ctrl>();
    types.Register<Cam1Collision>();
}

}  // namespace zorvi
