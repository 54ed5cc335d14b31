/*
 * Runs the game in an SDL window with an OpenGL 3.3 core context. Open has to succeed before Run
 * or Draw, because both use the window and the painter it creates. In Run, queued SDL events
 * become touches in the shared TouchInput, the step consumes them, and Draw paints the scene with
 * the inspector and the notice on top. Pausing also goes through TouchInput: events suspend it,
 * and the loop asks it each frame whether to step.
 */
#include "engine/platform/GameWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/platform/Inspector.h"
#include "engine/platform/ScreenPainter.h"
#include "engine/platform/SdlAudio.h"
#include "engine/platform/Shaders.h"

namespace engine::platform {

namespace {

// While paused, the loop sleeps until an event comes, at most this long (milliseconds).
constexpr Uint32 kPausedWaitMs = 100;

std::string SdlError(const std::string& what) {
  return what + ": " + SDL_GetError();
}

}  // namespace

// The flags and pointers record how far startup got, so the destructor can undo an Open that
// stopped halfway.
struct GameWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool sdlStarted = false;
  bool imguiSdl = false;
  bool imguiGl = false;
  std::unique_ptr<ScreenPainter> painter;
  Inspector inspector;
  TouchInput input;
  // Filled by Run from its last frame when a capture was asked for, and emptied when a run starts.
  PixelBuffer captured;
  std::string notice;
  bool noticeIsFault = false;
  bool reloadRequested = false;
  std::unique_ptr<SdlAudioDevice> sound;
  // Not owned; it is set once StartSound succeeds. The Audio must outlive this object, whose
  // destructor detaches it.
  Audio* audio = nullptr;

  ~Impl();
  bool CreateWindowAndContext(const WindowSettings& settings);
  bool PumpEvents();
  void OnFinger(const SDL_TouchFingerEvent& finger, Uint32 type);
  Vec2 WindowPoints() const;
  Vec2 DrawablePixels() const;
  void DrawNotice();
};

// Tears down in reverse order of startup. The painter and ImGui's OpenGL backend go while the GL
// context still exists, and both backends shut down before the ImGui context they keep their state
// in.
GameWindow::Impl::~Impl() {
  // The sound stops before SDL does.
  if (audio)
    audio->Detach();
  sound.reset();
  painter.reset();
  if (imguiGl)
    ImGui_ImplOpenGL3_Shutdown();
  if (imguiSdl)
    ImGui_ImplSDL2_Shutdown();
  if (ImGui::GetCurrentContext())
    ImGui::DestroyContext();
  if (context)
    SDL_GL_DeleteContext(context);
  if (window)
    SDL_DestroyWindow(window);
  if (sdlStarted)
    SDL_Quit();
}

// SDL applies these attributes when it creates the window and context, so they have to be set
// first.
bool GameWindow::Impl::CreateWindowAndContext(const WindowSettings& settings) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // The scene is multisampled in a buffer of the renderer's own; the window's needs none.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            settings.width, settings.height, flags);
  if (!window)
    return false;
  context = SDL_GL_CreateContext(window);
  if (!context) {
    SDL_DestroyWindow(window);
    // Cleared so that the destructor does not destroy the window a second time.
    window = nullptr;
    return false;
  }
  return true;
}

Vec2 GameWindow::Impl::WindowPoints() const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window, &w, &h);
  return Vec2(static_cast<float>(w), static_cast<float>(h));
}

// Can exceed WindowPoints on a high-density display: an 800x600 window at scale 2 has 1600x1200
// drawable pixels. Touches use points, reading pixels back uses these.
Vec2 GameWindow::Impl::DrawablePixels() const {
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  return Vec2(static_cast<float>(w), static_cast<float>(h));
}

void GameWindow::Impl::OnFinger(const SDL_TouchFingerEvent& finger, Uint32 type) {
  const Vec2 size = WindowPoints();
  // SDL reports finger positions as fractions of the window, so x = 0.25 in a window 800 wide
  // becomes 200.
  const Vec2 point(finger.x * size.x, finger.y * size.y);
  // Finger ids are told apart only within one touch device, so the key carries the device id too.
  const FingerKey key{static_cast<int64_t>(finger.touchId), static_cast<int64_t>(finger.fingerId)};
  if (type == SDL_FINGERDOWN) {
    // A gesture that starts on the inspector belongs to ImGui, all the way to its end.
    const bool mouse = finger.touchId == SDL_MOUSE_TOUCHID;
    // ImGui's own capture flag counts for the mouse alone, since real fingers do not move ImGui's
    // mouse. Just the press is held back here: later moves and the lift still reach the input,
    // without a press before them.
    if (inspector.Covers(point) || (mouse && ImGui::GetIO().WantCaptureMouse))
      return;
    input.FingerDown(key, point);
  } else if (type == SDL_FINGERMOTION) {
    input.FingerMove(key, point);
  } else {
    input.FingerUp(key, point);
  }
}

// Empties the event queue, showing each event to ImGui before the game's handling. Returns false
// at a quit request, leaving any later events in the queue.
bool GameWindow::Impl::PumpEvents() {
  // Set before the events are read, so their points are taken against the current window size.
  input.SetWindowSize(WindowPoints());
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
      case SDL_QUIT:
        return false;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        input.Suspend();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
            e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
          input.Suspend();
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          input.SetWindowSize(WindowPoints());
        break;
      case SDL_KEYDOWN:
        // Ignoring key repeats keeps a held F1 from flickering the inspector; keys typed into an
        // ImGui text field are not shortcuts.
        if (e.key.repeat || ImGui::GetIO().WantTextInput)
          break;
        if (e.key.keysym.sym == SDLK_F1)
          inspector.visible = !inspector.visible;
        if (e.key.keysym.sym == SDLK_F5)
          reloadRequested = true;
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        OnFinger(e.tfinger, e.type);
        break;
      default:
        break;
    }
  }
  return true;
}

void GameWindow::Impl::DrawNotice() {
  if (notice.empty())
    return;
  // A band across the top of the window, over the game and its screens.
  const ImGuiViewport* view = ImGui::GetMainViewport();
  const float margin = 6;
  const float width = view->WorkSize.x - 2 * margin;
  ImGui::SetNextWindowPos(ImVec2(view->WorkPos.x + margin, view->WorkPos.y + margin));
  // A height of 0 lets ImGui fit the band to its wrapped text.
  ImGui::SetNextWindowSize(ImVec2(width, 0));
  // Replaces the alpha of the background colour pushed below, so the 1 given there does not make
  // the band opaque.
  ImGui::SetNextWindowBgAlpha(0.85f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, noticeIsFault ? ImVec4(0.45f, 0.05f, 0.05f, 1)
                                                         : ImVec4(0.1f, 0.1f, 0.1f, 1));
  // NoInputs lets presses on the band pass through to what lies beneath.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::Begin("##notice", nullptr, flags)) {
    ImGui::PushTextWrapPos(width - margin);
    ImGui::TextUnformatted(notice.c_str());
    ImGui::PopTextWrapPos();
  }
  // ImGui requires End even when Begin returned false.
  ImGui::End();
  ImGui::PopStyleColor();
}

GameWindow::GameWindow() : impl_(std::make_unique<Impl>()) {}

GameWindow::~GameWindow() = default;

// Each failure returns at once with `error` set and leaves what was already started for the
// destructor to release.
bool GameWindow::Open(const WindowSettings& settings, std::string& error) {
  Impl& w = *impl_;
  // The mouse acts as one finger, and real fingers do not also move the mouse, so one gesture
  // is counted once.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SdlError("cannot start SDL video");
    return false;
  }
  w.sdlStarted = true;
  if (!w.CreateWindowAndContext(settings)) {
    error = SdlError("cannot open an OpenGL 3.3 core window");
    return false;
  }
  SDL_GL_MakeCurrent(w.window, w.context);
  // epoxy gives the version as major times ten plus minor, so 3.3 is 33 and 4.1 is 41. It asks the
  // current context, hence the MakeCurrent before it.
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is not available (the driver offers " +
            std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10) + ")";
    return false;
  }
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Without file names, ImGui writes no settings or log file to disk.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  w.imguiSdl = ImGui_ImplSDL2_InitForOpenGL(w.window, w.context);
  std::string version = ShaderVersionLine();
  version.pop_back();  // the backend adds its own line break
  w.imguiGl = ImGui_ImplOpenGL3_Init(version.c_str());
  if (!w.imguiSdl || !w.imguiGl) {
    error = "cannot start Dear ImGui on the window";
    return false;
  }
  try {
    w.painter = std::make_unique<ScreenPainter>(ARENA_FONT_DIR, settings.quality);
  } catch (const std::runtime_error& e) {
    error = e.what();
    return false;
  }
  w.input.SetWindowSize(w.WindowPoints());
  return true;
}

// The new device is opened in a local first, so a failure leaves the sound already playing
// untouched.
bool GameWindow::StartSound(Audio& audio, std::string& error) {
  Impl& w = *impl_;
  auto sound = std::make_unique<SdlAudioDevice>();
  if (!sound->Open(error))
    return false;
  // Attaching leaves the device played through before, which may then go.
  audio.Attach(*sound);
  w.sound = std::move(sound);
  w.audio = &audio;
  return true;
}

// The callback given to the painter adds the ImGui windows: the inspector, then the notice.
FrameStats GameWindow::Draw(Scene& scene, const ContentSource* content) {
  Impl& w = *impl_;
  // The game's debug readouts show while the inspector is open, from the next frame on.
  scene.debugView = w.inspector.visible;
  ImGui_ImplSDL2_NewFrame();
  return w.painter->Draw(scene, content, w.WindowPoints(), w.DrawablePixels(), {}, [&w, &scene] {
    w.inspector.Draw(scene);
    w.DrawNotice();
  });
}

// Must run before the buffers are swapped, as the back buffer's contents are undefined afterwards.
// OpenGL returns the bottom row first.
PixelBuffer GameWindow::ReadBackBuffer() {
  const Vec2 size = impl_->DrawablePixels();
  PixelBuffer pixels;
  pixels.width = static_cast<int>(size.x);
  pixels.height = static_cast<int>(size.y);
  pixels.rgba.assign(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height) * 4, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, pixels.width, pixels.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
  // The window has no use for alpha; a picture of it is opaque.
  for (size_t i = 3; i < pixels.rgba.size(); i += 4)
    pixels.rgba[i] = 255;
  return pixels;
}

void GameWindow::Finish() {
  glFinish();
}

const PixelBuffer& GameWindow::Captured() const {
  return impl_->captured;
}

void GameWindow::SetNotice(std::string text, bool fault) {
  impl_->notice = std::move(text);
  impl_->noticeIsFault = fault;
}

// Reads and clears in one go, so several F5 presses between two calls count as one request.
bool GameWindow::TakeReloadRequest() {
  return std::exchange(impl_->reloadRequested, false);
}

// Returns when the window is closed, `finished` says so, or the frame limit is reached. Closing
// returns before the step and leaves the capture empty.
LoopEnd GameWindow::Run(const CurrentScene& current, const FrameStep& step,
                        const RunFinished& finished, const LoopSettings& settings) {
  Impl& w = *impl_;
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  const bool fixed = settings.fixedFrameDuration.has_value();
  Uint64 previous = 0;
  int framesDone = 0;
  w.captured = PixelBuffer{};
  // Paced runs wait for the display's refresh; captures run as fast as they draw.
  SDL_GL_SetSwapInterval(fixed ? 0 : 1);
  for (;;) {
    const Uint64 start = SDL_GetPerformanceCounter();
    if (!w.PumpEvents())
      return LoopEnd::Closed;
    const int target = current().scene->time.targetFrameRate;
    // With no earlier frame to measure from, the first step lasts one target period, or 1/60 s
    // without a target. Later steps last from one loop start to the next; a 200 ms hitch is
    // clamped to 50 ms. A fixed duration is passed on unclamped.
    float dt = fixed ? *settings.fixedFrameDuration
                     : (previous == 0 ? 1.0f / static_cast<float>(target > 0 ? target : 60)
                                      : static_cast<float>((start - previous) / frequency));
    if (!fixed)
      dt = std::clamp(dt, 0.0f, kMaxFrameDuration);
    previous = start;
    // Fixed-duration runs never pause, so losing focus cannot stall a capture.
    const bool paused = !fixed && w.input.Paused();
    if (w.audio)
      w.audio->SetPaused(paused);
    // A paused frame skips the step but is still drawn, which keeps the inspector and notice live.
    if (!paused)
      step(dt, w.input.NextFrame());
    if (w.audio)
      w.audio->Pump();

    // The step may have replaced the scene.
    const LoopScene drawn = current();
    Draw(*drawn.scene, drawn.content);
    ++framesDone;
    std::optional<LoopEnd> end;
    // `finished` wins when the frame limit is reached on the same frame.
    if (finished && finished()) {
      end = LoopEnd::Finished;
    } else if (settings.frames && framesDone >= *settings.frames) {
      end = LoopEnd::FramesDone;
    }
    // Read before the swap below, while the back buffer still holds this frame.
    if (end && settings.capture)
      w.captured = ReadBackBuffer();
    SDL_GL_SwapWindow(w.window);
    if (end)
      return *end;
    // Includes the swap, and so any wait for the display, but not the sleep below.
    w.inspector.RecordFrameTime(
        static_cast<float>((SDL_GetPerformanceCounter() - start) / frequency));

    if (!fixed) {
      if (target > 0) {
        // Sleeps off the rest of the period when the display outpaces the target. At 30 frames a
        // second, a frame that took 16.7 ms leaves about 16.6 ms, and the delay is cut to 16 whole
        // milliseconds.
        const double left = 1.0 / target - (SDL_GetPerformanceCounter() - start) / frequency;
        if (left > 0.001)
          SDL_Delay(static_cast<Uint32>(left * 1000.0));
      }
      // Passing null leaves the event in the queue for the next PumpEvents to handle.
      if (paused)
        SDL_WaitEventTimeout(nullptr, static_cast<int>(kPausedWaitMs));
    }
  }
}

}  // namespace engine::platform
