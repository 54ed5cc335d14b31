#include "engine/platform/ScreenPainter.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Gl.h"
#include "engine/platform/TextureCache.h"
#include "engine/ui/ReferenceScreen.h"

namespace engine::platform {

namespace {

// Letters of this many reference pixels are rasterised at their size on screen; other sizes
// scale from there.
constexpr float kFontReferenceSize = 64;
// The font atlas is rebuilt when the on-screen size of those letters changes by more than this.
constexpr float kFontRebuildRatio = 1.1f;
// The display face (big bold texts) is rasterised this many times larger, for Latin letters
// only, which keeps the atlas small.
constexpr float kDisplayScale = 2.5f;

}  // namespace

ScreenPainter::ScreenPainter(std::string fontDir, RenderQuality quality)
    : fontDir_(std::move(fontDir)),
      quality_(quality),
      textures_(std::make_unique<TextureCache>()),
      renderer_(std::make_unique<SceneRenderer>(*textures_, quality)) {}

ScreenPainter::~ScreenPainter() {
  // The painter refers to the textures; the renderer's GL objects go while the context lives.
  painter_.reset();
  renderer_.reset();
  textures_.reset();
  ReleaseMultisampled();
}

void ScreenPainter::ReleaseMultisampled() {
  auto& m = multisampled_;
  if (m.framebuffer)
    glDeleteFramebuffers(1, &m.framebuffer);
  if (m.color)
    glDeleteRenderbuffers(1, &m.color);
  if (m.depth)
    glDeleteRenderbuffers(1, &m.depth);
  m.framebuffer = m.color = m.depth = 0;
  m.width = m.height = 0;
}

bool ScreenPainter::BindMultisampled(Vec2 pixels) {
  auto& m = multisampled_;
  if (quality_.multisample <= 1 || m.failed)
    return false;
  const int width = static_cast<int>(pixels.x);
  const int height = static_cast<int>(pixels.y);
  if (width != m.width || height != m.height) {
    ReleaseMultisampled();
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    m.samples = std::min(quality_.multisample, static_cast<int>(most));
    if (m.samples <= 1) {
      m.failed = true;
      return false;
    }
    glGenRenderbuffers(1, &m.color);
    glBindRenderbuffer(GL_RENDERBUFFER, m.color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, m.samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &m.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, m.samples, GL_DEPTH24_STENCIL8, width,
                                     height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &m.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              m.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("multisampled drawing is not available here; edges are drawn without it");
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      ReleaseMultisampled();
      m.failed = true;
      return false;
    }
    m.width = width;
    m.height = height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, m.framebuffer);
  return true;
}

void ScreenPainter::BuildFonts(float pixels) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  io.Fonts->AddFontDefault();  // the inspector's
  ImFontConfig config;
  config.OversampleH = 1;
  config.OversampleV = 1;
  auto load = [&](const char* file, float size, const ImWchar* glyphs) -> ImFont* {
    const std::string path = fontDir_ + "/" + file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
      return nullptr;
    return io.Fonts->AddFontFromFileTTF(path.c_str(), size, &config, glyphs);
  };
  const ImWchar* cyrillic = io.Fonts->GetGlyphRangesCyrillic();
  fonts_ = UiFonts{};
  fonts_.regular = load("DejaVuSans.ttf", pixels, cyrillic);
  fonts_.bold = load("DejaVuSans-Bold.ttf", pixels, cyrillic);
  fonts_.display =
      load("DejaVuSans-Bold.ttf", pixels * kDisplayScale, io.Fonts->GetGlyphRangesDefault());
  fonts_.boldPixels = pixels;
  if (!fonts_.bold || !fonts_.regular) {
    if (fontPixels_ == 0)
      Log::Error("the DejaVu Sans fonts are missing from " + fontDir_ +
                 "; texts use the built-in font");
    if (!fonts_.regular)
      fonts_.regular = fonts_.bold ? fonts_.bold : io.Fonts->Fonts[0];
    if (!fonts_.bold)
      fonts_.bold = fonts_.regular;
  }
  io.Fonts->Build();
  if (fontsUploaded_) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  fontPixels_ = pixels;
  painter_ = std::make_unique<UiPainter>(*textures_, fonts_);
}

FrameStats ScreenPainter::Draw(Scene& scene, const ContentSource* content, Vec2 points, Vec2 pixels,
                               const ScreenInsets& insets, const std::function<void()>& overlay) {
  const ScreenFit fit =
      FitReferenceScreen(pixels, insets.Scaled(points.x > 0 ? pixels.x / points.x : 1));
  // The scene fills the whole window, framed so that it shows what the reference screen would
  // and lines up with it: a phone taller than the reference sees more sky and floor, not bars.
  const PixelRect viewport{0, 0, static_cast<int>(pixels.x), static_cast<int>(pixels.y)};

  const bool multisampled = BindMultisampled(pixels);
  if (!multisampled)
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, static_cast<GLsizei>(pixels.x), static_cast<GLsizei>(pixels.y));
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  const FrameStats stats = renderer_->Render(scene, viewport, content, fit);
  if (multisampled) {
    // The samples are resolved into the window's buffer; the UI is drawn there, over them.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled_.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, multisampled_.width, multisampled_.height, 0, 0, multisampled_.width,
                      multisampled_.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  const float letters = std::max(1.0f, kFontReferenceSize * fit.scale);
  if (fontPixels_ == 0 || letters > fontPixels_ * kFontRebuildRatio ||
      letters * kFontRebuildRatio < fontPixels_)
    BuildFonts(letters);
  ImGui_ImplOpenGL3_NewFrame();
  fontsUploaded_ = true;
  ImGui::NewFrame();
  painter_->Paint(scene, *ImGui::GetBackgroundDrawList(), FitReferenceScreen(points, insets),
                  points.y, content);
  if (overlay)
    overlay();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  textures_->Prune();
  return stats;
}

}  // namespace engine::platform
