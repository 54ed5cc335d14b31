// Pictures of each hazard as the game camera sees it on a light arena floor (the hazards test
// scene): each kind's pixels are where the scene puts it and stand out from the floor. The
// charge is a red ball with a glow and a trail behind it, the saws show teeth that turn from
// frame to frame, the laser is a red beam several pixels wide, spikes rise out of the floor,
// the cannon ring is a band on the floor, signals are red, and a cannon's aim line marks its
// line of fire before it shoots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/hazards/WeaponCharge.h"
#include "tests/window/WindowTest.h"

namespace {

using arena::testing::Describe;
using arena::testing::Join;
using arena::testing::LoadedScene;
using arena::testing::Picture;
using engine::Color;
using engine::Vec2;
using engine::Vec3;

constexpr float kFrame = 1.0f / 60;
// The moments pictured: spikes up and the cannon aiming; one frame later; spikes still down.
constexpr int kUpFrames = 42;
constexpr int kDownFrames = 18;

float Apart(Color a, Color b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

float Luminance(Color c) {
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// How much redder than green and blue a colour is.
float Redness(Color c) {
  return c.r - std::max(c.g, c.b);
}

class HazardPicture : public arena::testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped())
      return;
    scene = std::make_unique<LoadedScene>(ARENA_CONTENT_DIR, "test_hazards");
  }

  Picture ShootAt(int frames, const std::string& content = ARENA_CONTENT_DIR) {
    return Shoot(content, "test_hazards", frames, {"--dt", std::to_string(kFrame)});
  }

  Vec2 At(Vec3 world) { return scene->Project(world); }
  Vec3 Where(const std::string& path) { return scene->Object(path).Position(); }

  // The floor's colour where nothing stands, lit as the hazards' floor is.
  Color Floor(const Picture& p) { return p.MeanAt(At(Vec3(7, 0, 1))); }

  // The colours of the picture pixels along the screen line between two world points.
  std::vector<Color> Across(const Picture& p, Vec3 from, Vec3 to) {
    const Vec2 a = p.ToPicture(At(from));
    const Vec2 b = p.ToPicture(At(to));
    const int steps = static_cast<int>(std::ceil(glm::length(b - a)));
    std::vector<Color> out;
    for (int i = 0; i <= steps; ++i) {
      const Vec2 q = glm::mix(a, b, static_cast<float>(i) / static_cast<float>(std::max(steps, 1)));
      out.push_back(p.At(static_cast<int>(q.x), static_cast<int>(q.y)));
    }
    return out;
  }

  // The luminance of each of `count` points on a flat ring of `radius` about `centre`.
  std::vector<float> Ring(const Picture& p, Vec3 centre, float radius, int count) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
      const Vec2 q = p.ToPicture(At(centre + Vec3(std::cos(a), 0, std::sin(a)) * radius));
      out.push_back(Luminance(p.At(static_cast<int>(q.x), static_cast<int>(q.y))));
    }
    return out;
  }

  std::vector<std::string> ChargeFaults(const Picture& p, float seconds) {
    std::vector<std::string> faults;
    const Color floor = Floor(p);
    const WeaponCharge& charge = *scene->Object("Charge").GetComponent<WeaponCharge>();
    const Vec3 along = charge.moveDirection;
    const Vec3 centre = Where("Charge") + along * charge.moveSpeed * seconds;
    const Color ball = p.MeanAt(At(centre));
    if (Redness(ball) < 0.4f || Apart(ball, floor) < 0.3f)
      faults.push_back("charge: the ball is " + Describe(ball) + " on " + Describe(floor));
    // The glow reaches beyond the ball on every side.
    const Vec3 side = glm::cross(along, Vec3(0, 1, 0));
    const Color glow = p.MeanAt(At(centre + side * 0.45f));
    if (Redness(glow) < Redness(floor) + 0.1f)
      faults.push_back("charge: no glow beside it, " + Describe(glow));
    // The trail lies behind it, not ahead.
    const Color behind = p.MeanAt(At(centre - along * 0.6f));
    const Color ahead = p.MeanAt(At(centre + along * 0.6f));
    if (Redness(behind) < Redness(ahead) + 0.1f) {
      faults.push_back("charge: no trail, " + Describe(behind) + " behind and " + Describe(ahead) +
                       " ahead");
    }
    return faults;
  }

  std::vector<std::string> SawFaults(const Picture& now, const Picture& next) {
    std::vector<std::string> faults;
    const float floor = Luminance(Floor(now));
    // Along a ring through the teeth's tips, dark steel teeth alternate with the light floor.
    auto teeth = [&](const std::vector<float>& ring) {
      std::vector<int> kinds;  // 1 a tooth, 0 the floor, -1 neither (an edge, a shadow)
      for (float l : ring)
        kinds.push_back(l < floor * 0.7f ? 1 : (l > floor * 0.92f ? 0 : -1));
      return kinds;
    };
    for (const char* saw : {"Saw/Saw_A", "Saw/Saw_B"}) {
      const Vec3 blade = Where(saw) + Vec3(0, 0.55f, 0);
      const std::vector<int> ring = teeth(Ring(now, blade, 0.59f, 72));
      int changes = 0;
      int last = -1;
      for (int k : ring) {
        if (k < 0)
          continue;
        changes += last >= 0 && k != last ? 1 : 0;
        last = k;
      }
      if (changes < 8)
        faults.push_back(std::string(saw) + ": " + std::to_string(changes / 2) +
                         " teeth on its rim");
      // The blade turns: one frame later its teeth stand elsewhere.
      const std::vector<int> later = teeth(Ring(next, blade, 0.59f, 72));
      int moved = 0;
      for (size_t i = 0; i < ring.size(); ++i)
        moved += ring[i] >= 0 && later[i] >= 0 && ring[i] != later[i] ? 1 : 0;
      if (moved < 4)
        faults.push_back(std::string(saw) + ": the teeth did not turn (" + std::to_string(moved) +
                         ")");
      const Color middle = now.MeanAt(At(blade));
      if (Apart(middle, Floor(now)) < 0.2f)
        faults.push_back(std::string(saw) + ": the blade is " + Describe(middle));
    }
    return faults;
  }

  std::vector<std::string> LaserFaults(const Picture& p) {
    std::vector<std::string> faults;
    const Vec3 beam = Where("Laser/Beam") + Vec3(0, 0.6f, 0);
    for (float x : {-3.0f, -1.0f, 1.0f, 3.0f}) {
      const Vec3 at = beam + Vec3(x, 0, 0);
      int red = 0;
      for (const Color c : Across(p, at - Vec3(0, 0, 0.6f), at + Vec3(0, 0, 0.6f)))
        red += Redness(c) > 0.25f ? 1 : 0;
      if (red < 4)
        faults.push_back("laser: " + std::to_string(red) + " red pixels across the beam at x " +
                         std::to_string(x));
    }
    const Color core = p.MeanAt(At(beam));
    if (Redness(core) < 0.5f)
      faults.push_back("laser: the beam's core is " + Describe(core));
    return faults;
  }

  // Between the two pictures the spikes rise out of their holes: where a risen spike's point
  // stands on the screen, the picture changes from the hole in the floor to the spike.
  std::vector<std::string> SpikeFaults(const Picture& down, const Picture& up) {
    std::vector<std::string> faults;
    for (const char* spike : {"Spikes/Spike_3", "Spikes/Spike_4", "Spikes/Spike_5"}) {
      const Vec2 tip = At(Where(spike) + Vec3(0, 0.7f, 0));
      const Color before = down.MeanAt(tip);
      const Color after = up.MeanAt(tip);
      if (Apart(before, after) < 0.2f || Apart(after, Floor(up)) < 0.1f) {
        faults.push_back(std::string(spike) + ": " + Describe(before) + " before rising, " +
                         Describe(after) + " after");
      }
    }
    return faults;
  }

  std::vector<std::string> RingAndSignalFaults(const Picture& p) {
    std::vector<std::string> faults;
    const Color floor = Floor(p);
    // Across the ring's band where it runs in front of the camera, toward the bottom.
    int band = 0;
    for (const Color c : Across(p, Vec3(0, 0, -8.4f), Vec3(0, 0, -9.6f)))
      band += Apart(c, floor) > 0.08f && c.b > floor.b ? 1 : 0;
    if (band < 3)
      faults.push_back("cannon ring: " + std::to_string(band) + " pixels across its band");
    for (const char* signal : {"Signals/Signal_0", "Signals/Signal_1"}) {
      const Color c = p.MeanAt(At(Where(signal)));
      if (Redness(c) < 0.4f)
        faults.push_back(std::string(signal) + ": " + Describe(c));
    }
    // Before it fires, a cannon's aim line runs ahead of it along its facing.
    const engine::SceneObject& cannon = scene->Object("Cannon");
    for (float ahead : {3.0f, 6.0f}) {
      const Color c = p.MeanAt(At(cannon.Position() + cannon.Forward() * ahead));
      if (Redness(c) < Redness(floor) + 0.15f)
        faults.push_back("cannon aim " + std::to_string(ahead) + " ahead: " + Describe(c));
    }
    return faults;
  }

  std::unique_ptr<LoadedScene> scene;
};

TEST_F(HazardPicture, EachKindStandsOutFromTheFloorWhereItIs) {
  const Picture up = ShootAt(kUpFrames);
  const Picture next = ShootAt(kUpFrames + 1);
  const Picture down = ShootAt(kDownFrames);
  ASSERT_FALSE(up.Empty() || next.Empty() || down.Empty());
  std::vector<std::string> faults = ChargeFaults(up, kUpFrames * kFrame);
  for (const auto& more :
       {SawFaults(up, next), LaserFaults(up), SpikeFaults(down, up), RingAndSignalFaults(up)})
    faults.insert(faults.end(), more.begin(), more.end());
  EXPECT_EQ(Join(faults), "");
}

TEST_F(HazardPicture, TheChecksFindNothingOnAnEmptyFloor) {
  // The same scene with only its camera, light and floor, in a content folder of its own.
  nlohmann::json empty = nlohmann::json::parse(
      arena::testing::ReadFile(ARENA_CONTENT_DIR "/scenes/test_hazards.json"));
  nlohmann::json kept = nlohmann::json::array();
  for (const nlohmann::json& object : empty["objects"]) {
    if (object["name"] == "Camera" || object["name"] == "Sun" || object["name"] == "Floor")
      kept.push_back(object);
  }
  empty["objects"] = kept;
  dir.Write("content/scenes/test_hazards.json", empty.dump(2));
  std::filesystem::copy(ARENA_CONTENT_DIR "/assets", dir.File("content/assets"),
                        std::filesystem::copy_options::recursive);
  const Picture p = ShootAt(kUpFrames, dir.File("content"));
  ASSERT_FALSE(p.Empty());
  const std::string faults = Join(ChargeFaults(p, kUpFrames * kFrame)) + Join(SawFaults(p, p)) +
                             Join(LaserFaults(p)) + Join(SpikeFaults(p, p)) +
                             Join(RingAndSignalFaults(p));
  for (const char* kind : {"charge: the ball", "charge: no glow", "charge: no trail", "Saw_A",
                           "Saw_B", "laser:", "Spike_4", "cannon ring", "Signal_0", "cannon aim"})
    EXPECT_NE(faults.find(kind), std::string::npos) << kind << "\n" << faults;
}

}  // namespace
