// Saving the framebuffer as a PNG, and running a few frames to capture one (--screenshot).
#pragma once

#include <filesystem>
#include <string>

namespace rc {

class RenderSystem;
class Runtime;
class Window;

// Writes what the renderer has drawn so far (before the swap) to `file`.
bool SaveScreenshot(RenderSystem& render, const std::filesystem::path& file, std::string* error = nullptr);

// Runs `frames` frames of `runtime` at `frameTime` seconds each on `window`, saves the last one to
// `file`, and swaps it onto the screen.
bool CaptureFrames(Runtime& runtime, Window& window, RenderSystem& render, int frames,
                   const std::filesystem::path& file, std::string* error = nullptr, float frameTime = 1.0f / 30.0f);

}  // namespace rc
