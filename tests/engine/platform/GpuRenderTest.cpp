#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/gui/GUI.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"
#include "engine/render/GLBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/demo/DemoScene.h"

using namespace rc;

namespace {

struct Stats {
    double mean = 0, stddev = 0;
    Color average;
};

// Luminance statistics and the average colour over a rectangle (pixels, origin top-left).
Stats Measure(const Texture2D& t, int x0, int y0, int x1, int y1) {
    double sum = 0, sq = 0, r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Color c = t.GetPixel(x, y);
            const double l = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
            sum += l, sq += l * l, r += c.r, g += c.g, b += c.b, ++n;
        }
    Stats s;
    if (n == 0) return s;
    s.mean = sum / n;
    s.stddev = std::sqrt(std::max(0.0, sq / n - s.mean * s.mean));
    s.average = {static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n), 1};
    return s;
}

// Mesa unloads its driver when the last context goes, dropping memory that the driver's globals still
// pointed to; the leak checker then reports it with no stack. Keeping the loaded drivers resident
// leaves that memory reachable, so a leak report from this test is one of ours.
void KeepGLDriversLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (path.find("_dri.so") != std::string::npos || path.find("libgallium") != std::string::npos)
                dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// Renders the demo scene into a hidden 1280 x 720 window, on a GL 3.3 core or a GLES 3.0 context.
class GpuRenderTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Without an X display, Mesa can still draw through EGL off screen.
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowOptions o;
        o.hidden = true;
        o.vsync = false;
        o.highDPI = false;
        o.gles = GetParam();
        std::string error;
        window = Window::Create(o, &error);
        if (!window) GTEST_SKIP() << "no OpenGL context: " << error;
        KeepGLDriversLoaded();
        auto backend = CreateGLBackend(&error);
        if (!backend) GTEST_SKIP() << "no usable OpenGL: " << error;
        render = std::make_unique<RenderSystem>(std::move(backend));
        runtime = std::make_unique<Runtime>();
        runtime->AddSystem(render.get());
        BuildDemoScene(*runtime);
    }
    void TearDown() override {
        runtime.reset();
        render.reset();
        window.reset();
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<RenderSystem> render;
    std::unique_ptr<Runtime> runtime;
};

TEST_P(GpuRenderTest, DemoSceneScreenshotShowsSkyGroundAndTheTitleWhereTheGuiPutIt) {
    ASSERT_EQ(window->isGLES(), GetParam());
    const auto file = std::filesystem::temp_directory_path() / (GetParam() ? "rc_gpu_demo_es.png" : "rc_gpu_demo.png");
    std::string error;
    ASSERT_TRUE(CaptureFrames(*runtime, *window, *render, 3, file, &error)) << error;
    ASSERT_TRUE(std::filesystem::file_size(file) > 10000);

    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Texture2D shot;
    ASSERT_TRUE(shot.LoadImage(png));
    ASSERT_EQ(shot.width(), Screen::width);
    ASSERT_EQ(shot.height(), Screen::height);
    const int W = shot.width(), H = shot.height();

    // Not blank: the frame has real variation.
    const Stats all = Measure(shot, 0, 0, W, H);
    EXPECT_GT(all.stddev, 0.05) << "mean " << all.mean;

    // Rows are the right way up: blue sky at the top, green fields at the bottom corners.
    const Stats sky = Measure(shot, W / 2 - 100, H / 8, W / 2 + 100, H / 8 + 40);
    EXPECT_GT(sky.average.b, sky.average.r + 0.1f);
    const Stats field = Measure(shot, 0, H - 60, 120, H);
    EXPECT_GT(field.average.g, field.average.r + 0.05f);
    EXPECT_GT(field.average.g, field.average.b + 0.05f);

    // The yellow title is drawn inside the rectangle the GUI recorded for it.
    const GUICommand* title = nullptr;
    for (const GUICommand& c : GUI::LastFrame().commands())
        if (c.text == "Ridgecrawl Rally" && c.textColor.b < 0.5f) title = &c;
    ASSERT_NE(title, nullptr);
    auto yellow = [](const Color& c) { return c.r > 0.8f && c.g > 0.65f && c.b < 0.45f; };
    int inside = 0, outside = 0;
    for (int y = 0; y < H / 3; ++y)
        for (int x = 0; x < W; ++x)
            if (yellow(shot.GetPixel(x, y)))
                ++(title->rect.Contains({static_cast<float>(x), static_cast<float>(y)}) ? inside : outside);
    EXPECT_GT(inside, 300);
    EXPECT_LT(outside, inside / 20);

    // Every object of the scene was drawn with the draw calls the null backend would count.
    EXPECT_GT(render->stats().visibleObjects, 10);
    EXPECT_GT(render->stats().triangles, 10000);
}

// A fresh renderer's very first frame with nothing but interface on it (a menu): the interface is
// drawn, not lost to a draw call without its vertex array.
TEST_P(GpuRenderTest, FirstFrameOfInterfaceAloneIsDrawn) {
    std::string error;
    auto gl = CreateGLBackend(&error);
    ASSERT_NE(gl, nullptr) << error;
    const int W = Screen::width, H = Screen::height;
    const uint32_t green = PackColor({0.1f, 0.9f, 0.2f, 1});
    const OverlayVertex quad[4] = {{{100, 50}, {0, 1}, green},
                                   {{300, 50}, {1, 1}, green},
                                   {{300, 150}, {1, 0}, green},
                                   {{100, 150}, {0, 0}, green}};
    const OverlayBatch batch{0, 1, nullptr, false};
    gl->BeginFrame(W, H);
    gl->DrawOverlay({Vector2{static_cast<float>(W), static_cast<float>(H)}, quad, {&batch, 1}});
    Texture2D shot;
    ASSERT_TRUE(gl->ReadPixels(shot));
    const Stats inside = Measure(shot, 110, 60, 290, 140), outside = Measure(shot, 400, 300, 500, 400);
    EXPECT_GT(inside.average.g, 0.8f) << "the quad is drawn on the first frame";
    EXPECT_LT(inside.average.r, 0.2f);
    EXPECT_LT(outside.mean, 0.05) << "and only there";
}

INSTANTIATE_TEST_SUITE_P(Contexts, GpuRenderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GLES3" : "GL33Core"; });

}  // namespace
