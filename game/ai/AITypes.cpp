/*
 * Describes the two AI asset types field by field and registers them, together with the enemy AI
 * component and its state enum. AI_Player describes itself beside its own code, so only its
 * registration is here.
 */
#include "game/ai/AITypes.h"

#include "engine/content/TypeBuilder.h"
#include "game/ai/AISettings_Player.h"
#include "game/ai/AISkinSettings.h"
#include "game/ai/AI_Player.h"

void AISettings_Player::Describe(engine::TypeBuilder<AISettings_Player>& t) {
  t.AssetMenu("Game/AI/New AI", "AISettings");
  t.Field("detectionRadius", &AISettings_Player::detectionRadius);
  t.Field("dodgeAngleMin", &AISettings_Player::dodgeAngleMin);
  t.Field("dodgeAngleMax", &AISettings_Player::dodgeAngleMax);
  // The durations are marked with Seconds, unlike the radius and the angles above.
  t.Field("changePatrolDirTimeMin", &AISettings_Player::changePatrolDirTimeMin).Seconds();
  t.Field("changePatrolDirTimeMax", &AISettings_Player::changePatrolDirTimeMax).Seconds();
  t.Field("patrolTimeMin", &AISettings_Player::patrolTimeMin).Seconds();
  t.Field("patrolTimeMax", &AISettings_Player::patrolTimeMax).Seconds();
  t.Field("stopDodgeDelay", &AISettings_Player::stopDodgeDelay).Seconds();
}

void AISkinSettings::Describe(engine::TypeBuilder<AISkinSettings>& t) {
  t.AssetMenu("Game/Skin/New AI Skin Config", "AISkinSettings");
  t.Field("skins", &AISkinSettings::skins);
}

void RegisterAITypes() {
  engine::TypeRegistry& r = engine::TypeRegistry::Instance();
  r.Register<AISettings_Player>("AISettings_Player");
  r.Register<AISkinSettings>("AISkinSettings");
  // The numbers are written out by hand and must stay equal to those of AI_Player::State, or a
  // name would stand for another state.
  r.RegisterEnum<AI_Player::State>("AI_Player.State", {{"Wait", 0}, {"Patrol", 1}, {"Dodge", 2}});
  r.Register<AI_Player>("AI_Player");
}
