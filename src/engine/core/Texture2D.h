// A CPU-side RGBA8 image that the GUI draws and the renderer uploads; decodes and encodes PNG/JPEG.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace rc {

class Texture2D {
public:
    Texture2D() = default;
    Texture2D(int width, int height, std::string name = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // Rows top to bottom, 4 bytes a pixel.
    const std::vector<uint8_t>& pixels() const {
        Realize();
        return pixels_;
    }
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    void Fill(const Color& c);

    // Replaces the contents with a decoded PNG or JPEG. On bad data it returns false and
    // leaves the texture as it was.
    bool LoadImage(std::span<const uint8_t> encoded);
    std::vector<uint8_t> EncodeToPNG() const;

    // Bumped on every change so that the renderer knows to upload again.
    uint32_t version() const {
        Realize();
        return version_;
    }

    // `paint` makes the contents on first use (any read or write of the pixels), once: an image
    // that may never be looked at costs nothing until it is.
    void PaintLater(std::function<void(Texture2D&)> paint) {
        paint_ = std::move(paint);
        pending_ = true;
    }

private:
    // A new texture is opaque white; its storage is made, and a later painting run, on the first
    // use of its pixels, so that a painted texture is written once and an unused one never.
    void Realize() const {
        if (pending_) PaintNow();
    }
    void PaintNow() const;
    mutable std::function<void(Texture2D&)> paint_;
    mutable bool pending_ = false;  // the storage is not made yet, or paint_ has not run
    int width_ = 0, height_ = 0;
    std::string name_;
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 0;
};

using TexturePtr = std::shared_ptr<Texture2D>;

}  // namespace rc
