#include "engine/core/Texture2D.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

namespace rc {

Texture2D::Texture2D(int width, int height, std::string name)
    : pending_(width > 0 && height > 0), width_(std::max(0, width)), height_(std::max(0, height)),
      name_(std::move(name)) {}

void Texture2D::PaintNow() const {
    // Cleared first: the painting writes through SetPixel, which must not start it again. The
    // contents are not part of what a const texture promises until they exist.
    pending_ = false;
    auto& self = const_cast<Texture2D&>(*this);
    const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    if (self.pixels_.size() != bytes) self.pixels_.assign(bytes, 255);
    if (!paint_) return;
    auto paint = std::move(paint_);
    paint_ = nullptr;
    paint(self);
}

Color Texture2D::GetPixel(int x, int y) const {
    Realize();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    Realize();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    auto q = [](float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    p[0] = q(c.r); p[1] = q(c.g); p[2] = q(c.b); p[3] = q(c.a);
    ++version_;
}

void Texture2D::Fill(const Color& c) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) SetPixel(x, y, c);
}

bool Texture2D::LoadImage(std::span<const uint8_t> encoded) {
    Realize();  // a bad image leaves the texture as it was: painted
    if (encoded.empty() || encoded.size() > static_cast<size_t>(INT32_MAX)) return false;
    int w = 0, h = 0, n = 0;
    // Refuse absurd dimensions before decoding: a hostile header must not make us allocate gigabytes.
    if (!stbi_info_from_memory(encoded.data(), static_cast<int>(encoded.size()), &w, &h, &n)) return false;
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
    unsigned char* data = stbi_load_from_memory(encoded.data(), static_cast<int>(encoded.size()), &w, &h, &n, 4);
    if (!data) return false;
    width_ = w;
    height_ = h;
    pixels_.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    ++version_;
    return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    Realize();
    std::vector<uint8_t> out;
    if (width_ == 0 || height_ == 0) return out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* v = static_cast<std::vector<uint8_t>*>(ctx);
            auto* b = static_cast<uint8_t*>(data);
            v->insert(v->end(), b, b + size);
        },
        &out, width_, height_, 4, pixels_.data(), width_ * 4);
    return out;
}

}  // namespace rc
