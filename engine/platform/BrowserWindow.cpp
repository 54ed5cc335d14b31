#include "engine/platform/BrowserWindow.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "engine/audio/Audio.h"
#include "engine/core/AllocationCount.h"
#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/platform/BrowserAudio.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Gl.h"
#include "engine/platform/ResolutionGovernor.h"
#include "engine/platform/ScreenPainter.h"
#include "engine/platform/Shaders.h"

// JavaScript, which clang-format would mangle.
// clang-format off
// Where the canvas's top-left corner sits in the page's viewport, in page pixels.
EM_JS(void, ArenaCanvasOrigin, (const char* selector, double* left, double* top), {
  var canvas = document.querySelector(UTF8ToString(selector));
  var rect = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0};
  HEAPF64[left >> 3] = rect.left;
  HEAPF64[top >> 3] = rect.top;
});
// The page lifecycle's interruptions (a phone locked, a call taking over, the page put away)
// are counted in Module.arenaSuspends; a frozen page draws no frames, so the next frame sees them.
EM_JS(void, ArenaFollowLifecycle, (), {
  Module.arenaSuspends = 0;
  var suspend = function() { Module.arenaSuspends++; };
  document.addEventListener('freeze', suspend);
  window.addEventListener('pagehide', suspend);
});
// What the page tells the game: the safe-area insets it keeps in Module.safeArea ([left, top,
// right, bottom] page pixels), whether it holds the game (Module.held: something covers it) and
// the interruptions counted so far.
EM_JS(void, ArenaPageState, (double* insets, int* held, int* suspends), {
  var area = Module.safeArea || [0, 0, 0, 0];
  for (var i = 0; i < 4; i++)
    HEAPF64[(insets >> 3) + i] = Number(area[i]) || 0;
  HEAP32[held >> 2] = Module.held ? 1 : 0;
  HEAP32[suspends >> 2] = Module.arenaSuspends | 0;
});
// clang-format on

namespace engine::platform {

namespace {

void* CountedImGuiAlloc(size_t size, void*) {
  ++allocationCount;
  return std::malloc(size);
}

void ImGuiFree(void* memory, void*) {
  std::free(memory);
}

// Dense phone screens are drawn at most this many framebuffer pixels per page pixel: beyond
// it the cost of filling the pixels keeps growing while the picture hardly sharpens. A page
// that cannot keep the frame rate goes down to one.
constexpr double kMaxPixelRatio = 2.0;
constexpr double kMinPixelRatio = 1.0;
// From this many device pixels per page pixel on, edges are drawn without multisampling.
constexpr double kDenseScreenRatio = 2.0;
// A phone draws a shadow map a quarter the size of the desktop's, read once per pixel instead
// of nine times: on its small screen the shadows look the same, at a fraction of the fill.
constexpr RenderQuality kPhoneQuality{1024, 1, 1};
// Frames whose times are kept (ten seconds at 60 fps).
constexpr size_t kFrameHistory = 600;
// Finger devices: the mouse is one finger of its own, touches carry the page's identifiers.
constexpr int64_t kMouseDevice = 0;
constexpr int64_t kTouchDevice = 1;

}  // namespace

struct BrowserWindow::Impl {
  std::string canvas;
  std::string fontDir;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  bool imguiGl = false;
  bool contextLost = false;
  std::unique_ptr<ScreenPainter> painter;
  TouchInput input;
  std::unique_ptr<BrowserAudioDevice> sound;
  Audio* audio = nullptr;
  FramePacer pacer;
  ResolutionGovernor governor{kMaxPixelRatio, kMinPixelRatio};
  double pixelRatio = 1;
  Vec2 pageSize{0};
  Vec2 pixels{1};
  ScreenInsets insets;
  int suspends = 0;

  // What Run hands over.
  Scene* scene = nullptr;
  const ContentSource* content = nullptr;
  FrameStep step;

  double lastFrameMs = -1;
  long long frames = 0;
  std::array<float, kFrameHistory> intervalsMs{};
  std::array<float, kFrameHistory> workMs{};
  std::array<float, kFrameHistory> stepMs{};
  std::array<uint32_t, kFrameHistory> allocations{};
  std::array<bool, kFrameHistory> steady{};
  bool lastFrameCreatedNothing = false;
  size_t nextRecord = 0;

  ~Impl();
  bool StartGl(std::string& error);
  void StopGl();
  void FollowCanvasSize();
  void FollowPage();
  Vec2 ViewportToCanvas(long clientX, long clientY) const;
  void Frame();

  static void OnAnimationFrame(void* self);
  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
  static EM_BOOL OnContextLost(int type, const void* reserved, void* self);
  static EM_BOOL OnContextRestored(int type, const void* reserved, void* self);
};

BrowserWindow::Impl::~Impl() {
  emscripten_html5_remove_all_event_listeners();
  if (audio)
    audio->Detach();
  StopGl();
  if (ImGui::GetCurrentContext())
    ImGui::DestroyContext();
  if (context > 0)
    emscripten_webgl_destroy_context(context);
}

bool BrowserWindow::Impl::StartGl(std::string& error) {
  emscripten_webgl_make_context_current(context);
  std::string version = ShaderVersionLine();
  version.pop_back();  // the backend adds its own line break
  imguiGl = ImGui_ImplOpenGL3_Init(version.c_str());
  if (!imguiGl) {
    error = "cannot start Dear ImGui on WebGL 2";
    return false;
  }
  try {
    painter = std::make_unique<ScreenPainter>(fontDir, kPhoneQuality);
  } catch (const std::runtime_error& e) {
    error = e.what();
    return false;
  }
  return true;
}

void BrowserWindow::Impl::StopGl() {
  painter.reset();
  if (imguiGl)
    ImGui_ImplOpenGL3_Shutdown();
  imguiGl = false;
}

void BrowserWindow::Impl::FollowCanvasSize() {
  double width = 0;
  double height = 0;
  emscripten_get_element_css_size(canvas.c_str(), &width, &height);
  pixelRatio = std::min(emscripten_get_device_pixel_ratio(), governor.PixelRatio());
  const int wantWidth = std::max(1, static_cast<int>(std::lround(width * pixelRatio)));
  const int wantHeight = std::max(1, static_cast<int>(std::lround(height * pixelRatio)));
  int haveWidth = 0;
  int haveHeight = 0;
  emscripten_get_canvas_element_size(canvas.c_str(), &haveWidth, &haveHeight);
  if (haveWidth != wantWidth || haveHeight != wantHeight)
    emscripten_set_canvas_element_size(canvas.c_str(), wantWidth, wantHeight);
  pageSize = Vec2(static_cast<float>(width), static_cast<float>(height));
  pixels = Vec2(static_cast<float>(wantWidth), static_cast<float>(wantHeight));
  input.SetWindowSize(pageSize, insets);
}

void BrowserWindow::Impl::FollowPage() {
  std::array<double, 4> area{};
  int pageHolds = 0;
  int pageSuspends = 0;
  ArenaPageState(area.data(), &pageHolds, &pageSuspends);
  insets = ScreenInsets{static_cast<float>(area[0]), static_cast<float>(area[1]),
                        static_cast<float>(area[2]), static_cast<float>(area[3])};
  // Held, the game stays paused however often it is touched; once let go, the next touch
  // resumes it, as after the page was hidden.
  if (pageHolds != 0 || pageSuspends != suspends)
    input.Suspend();
  suspends = pageSuspends;
}

Vec2 BrowserWindow::Impl::ViewportToCanvas(long clientX, long clientY) const {
  double left = 0;
  double top = 0;
  ArenaCanvasOrigin(canvas.c_str(), &left, &top);
  return Vec2(static_cast<float>(clientX - left), static_cast<float>(clientY - top));
}

void BrowserWindow::Impl::Frame() {
  const double start = emscripten_get_now();
  const std::optional<float> dt = pacer.Tick(start, scene->time.targetFrameRate);
  if (!dt)
    return;
  const uint64_t allocationsBefore = allocationCount;
  // A resized canvas counts as a change too: the screens' letters are made again for its size.
  const auto census = [this] {
    return std::make_tuple(scene->LastInstanceId(), scene->ObjectCount(), pixels.x, pixels.y);
  };
  const auto before = census();
  FollowPage();
  FollowCanvasSize();
  if (audio)
    audio->SetPaused(input.Paused());
  const double stepStart = emscripten_get_now();
  double stepEnd = stepStart;
  if (!input.Paused()) {
    step(*dt, input.NextFrame());
    stepEnd = emscripten_get_now();
  }
  if (audio)
    audio->Pump();
  if (!contextLost && pageSize.x > 0 && pageSize.y > 0) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(pageSize.x, pageSize.y);
    io.DisplayFramebufferScale = ImVec2(pixels.x / pageSize.x, pixels.y / pageSize.y);
    io.DeltaTime = std::max(*dt, 1e-4f);
    painter->Draw(*scene, content, pageSize, pixels, insets);
  }
  const double interval = lastFrameMs < 0 ? 0 : start - lastFrameMs;
  governor.RecordFrame(interval, scene->time.targetFrameRate);
  intervalsMs[nextRecord] = static_cast<float>(interval);
  workMs[nextRecord] = static_cast<float>(emscripten_get_now() - start);
  stepMs[nextRecord] = static_cast<float>(stepEnd - stepStart);
  allocations[nextRecord] = static_cast<uint32_t>(allocationCount - allocationsBefore);
  // What is created in one frame starts in the next, so a steady frame follows one that changed
  // nothing either.
  const bool createdNothing = census() == before;
  steady[nextRecord] = createdNothing && lastFrameCreatedNothing;
  lastFrameCreatedNothing = createdNothing;
  nextRecord = (nextRecord + 1) % kFrameHistory;
  lastFrameMs = start;
  ++frames;
}

void BrowserWindow::Impl::OnAnimationFrame(void* self) {
  static_cast<Impl*>(self)->Frame();
}

EM_BOOL BrowserWindow::Impl::OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  Impl& w = *static_cast<Impl*>(self);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged)
      continue;
    const FingerKey key{kTouchDevice, static_cast<int64_t>(t.identifier)};
    const Vec2 point(static_cast<float>(t.targetX), static_cast<float>(t.targetY));
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        w.input.FingerDown(key, point);
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        w.input.FingerMove(key, point);
        break;
      case EMSCRIPTEN_EVENT_TOUCHEND:
        w.input.FingerUp(key, point);
        // A lifted finger is a gesture that lets the page's audio start.
        if (w.sound)
          w.sound->Resume();
        break;
      default:
        w.input.FingerCancel(key);
        break;
    }
  }
  // Handled: the page neither scrolls nor zooms, and makes up no mouse events from the touch
  // (one gesture is never counted twice).
  return EM_TRUE;
}

EM_BOOL BrowserWindow::Impl::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  Impl& w = *static_cast<Impl*>(self);
  const FingerKey key{kMouseDevice, 0};
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    if (e->button != 0)
      return EM_FALSE;
    w.input.FingerDown(key, Vec2(static_cast<float>(e->targetX), static_cast<float>(e->targetY)));
    return EM_TRUE;
  }
  // Moves and releases are followed on the whole page, so a drag that leaves the canvas ends.
  const Vec2 point = w.ViewportToCanvas(e->clientX, e->clientY);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    w.input.FingerMove(key, point);
  } else if (e->button == 0) {
    w.input.FingerUp(key, point);
    if (w.sound)
      w.sound->Resume();
  }
  return EM_FALSE;
}

EM_BOOL BrowserWindow::Impl::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e,
                                          void* self) {
  if (e->hidden)
    static_cast<Impl*>(self)->input.Suspend();
  return EM_FALSE;
}

EM_BOOL BrowserWindow::Impl::OnContextLost(int, const void*, void* self) {
  // Handled, so the browser may give the context back.
  static_cast<Impl*>(self)->contextLost = true;
  return EM_TRUE;
}

EM_BOOL BrowserWindow::Impl::OnContextRestored(int, const void*, void* self) {
  Impl& w = *static_cast<Impl*>(self);
  // Every GL object went with the old context: the renderer and ImGui's make theirs anew.
  w.StopGl();
  std::string error;
  w.contextLost = !w.StartGl(error);
  return EM_TRUE;
}

BrowserWindow::BrowserWindow() : impl_(std::make_unique<Impl>()) {}

BrowserWindow::~BrowserWindow() = default;

bool BrowserWindow::Open(const std::string& canvasSelector, const std::string& fontDir,
                         std::string& error) {
  Impl& w = *impl_;
  w.canvas = canvasSelector;
  w.fontDir = fontDir;
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_TRUE;
  // Dense screens look smooth without multisampling, which would multiply the fill cost.
  attributes.antialias = emscripten_get_device_pixel_ratio() < kDenseScreenRatio;
  attributes.preserveDrawingBuffer = EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  w.context = emscripten_webgl_create_context(w.canvas.c_str(), &attributes);
  if (w.context <= 0) {
    error = "this browser offers no WebGL 2 on " + w.canvas;
    return false;
  }
  IMGUI_CHECKVERSION();
  // Dear ImGui allocates through functions of its own: they count with the program's
  // allocations, so a frame's figure holds the UI's too.
  ImGui::SetAllocatorFunctions(&CountedImGuiAlloc, &ImGuiFree);
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.BackendPlatformName = "arena-browser";
  ImGui::StyleColorsDark();
  w.FollowCanvasSize();
  if (!w.StartGl(error))
    return false;

  const char* target = w.canvas.c_str();
  emscripten_set_touchstart_callback(target, &w, EM_TRUE, &Impl::OnTouch);
  emscripten_set_touchmove_callback(target, &w, EM_TRUE, &Impl::OnTouch);
  emscripten_set_touchend_callback(target, &w, EM_TRUE, &Impl::OnTouch);
  emscripten_set_touchcancel_callback(target, &w, EM_TRUE, &Impl::OnTouch);
  emscripten_set_mousedown_callback(target, &w, EM_TRUE, &Impl::OnMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &w, EM_TRUE, &Impl::OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &w, EM_TRUE, &Impl::OnMouse);
  emscripten_set_visibilitychange_callback(&w, EM_TRUE, &Impl::OnVisibility);
  ArenaFollowLifecycle();
  emscripten_set_webglcontextlost_callback(target, &w, EM_TRUE, &Impl::OnContextLost);
  emscripten_set_webglcontextrestored_callback(target, &w, EM_TRUE, &Impl::OnContextRestored);
  return true;
}

bool BrowserWindow::StartSound(Audio& audio, std::string& error) {
  Impl& w = *impl_;
  auto sound = std::make_unique<BrowserAudioDevice>();
  if (!sound->Open(error))
    return false;
  // Attaching leaves the device played through before, which may then go.
  audio.Attach(*sound);
  w.sound = std::move(sound);
  w.audio = &audio;
  return true;
}

std::string BrowserWindow::SoundState() const {
  return impl_->sound ? impl_->sound->State() : "none";
}

void BrowserWindow::Run(Scene& scene, const ContentSource& content, FrameStep step) {
  Impl& w = *impl_;
  w.scene = &scene;
  w.content = &content;
  w.step = std::move(step);
  // Frames come from requestAnimationFrame (a rate of 0); the pacer keeps the game's rate.
  emscripten_set_main_loop_arg(&Impl::OnAnimationFrame, &w, 0, EM_FALSE);
}

Vec2 BrowserWindow::PageSize() const {
  return impl_->pageSize;
}

double BrowserWindow::PixelRatio() const {
  return impl_->pixelRatio;
}

bool BrowserWindow::Paused() const {
  return impl_->input.Paused();
}

ScreenInsets BrowserWindow::SafeArea() const {
  return impl_->insets;
}

FrameTimes BrowserWindow::RecentFrames() const {
  const Impl& w = *impl_;
  FrameTimes times;
  times.frames = w.frames;
  const size_t kept = static_cast<size_t>(std::min<long long>(w.frames, kFrameHistory));
  for (size_t i = 0; i < kept; ++i) {
    const size_t at = (w.nextRecord + kFrameHistory - kept + i) % kFrameHistory;
    times.intervalsMs.push_back(w.intervalsMs[at]);
    times.workMs.push_back(w.workMs[at]);
    times.stepMs.push_back(w.stepMs[at]);
    times.allocations.push_back(w.allocations[at]);
    times.steady.push_back(w.steady[at]);
  }
  return times;
}

}  // namespace engine::platform
