// The OpenGL 3.3 core / OpenGL ES 3.0 drawing backend (needs a current context from the platform layer).
#pragma once

#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"

namespace rc {

// Builds the backend on the context current on this thread. Null, with the reason in `error`,
// when there is no usable context or a shader does not compile.
std::unique_ptr<RenderBackend> CreateGLBackend(std::string* error = nullptr);

}  // namespace rc
