/*
 * Reads back the pixels the renderer has just drawn and writes them out as a PNG, either once or
 * after running the loop for a number of frames.
 */
#include "engine/platform/Screenshot.h"

#include <fstream>

#include "engine/core/Runtime.h"
#include "engine/core/Texture2D.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"

namespace rc {

bool SaveScreenshot(RenderSystem& render, const std::filesystem::path& file, std::string* error) {
    Texture2D shot;
    if (!render.ReadPixels(shot)) {
        if (error) *error = "the " + render.backend().name() + " renderer has no pixels to read";
        return false;
    }
    const std::vector<uint8_t> png = shot.EncodeToPNG();
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Writing zero bytes leaves the stream good, so an empty encoding needs its own test. A folder
    // that could not be created shows up here as a failed open.
    if (!out || png.empty()) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool CaptureFrames(Runtime& runtime, Window& window, RenderSystem& render, int frames,
                   const std::filesystem::path& file, std::string* error, float frameTime) {
    frames = std::max(1, frames);
    for (int i = 0; i < frames; ++i) {
        window.UpdateScreen();
        runtime.Frame(frameTime);
        // The last frame stays unswapped until its pixels are read: with 3 frames, only the first
        // two swap here.
        if (i + 1 < frames) window.Swap();
    }
    const bool ok = SaveScreenshot(render, file, error);
    window.Swap();
    return ok;
}

}  // namespace rc
