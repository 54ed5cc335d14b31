#include "game/character/Player.h"

#include "engine/content/TypeBuilder.h"

void Player::Describe(engine::TypeBuilder<Player>& t) {
  t.Field("info", &Player::info);
}

void Player::Awake() {
  isImmortal_ = false;
  Restore();
}

void Player::Move(engine::Vec3 direction) {
  if (state_ != State::Moving && state_ != State::Wait)
    return;
  newMoveDirection_ = direction;
  state_ = State::Moving;
}

void Player::Stop() {
  if (state_ != State::Moving)
    return;
  state_ = State::Wait;
}

void Player::Kill() {
  if (isImmortal_ || state_ == State::Dead)
    return;
  Stop();
  isDead_ = true;
  state_ = State::Dead;
  OnDead.Raise(this);
}

void Player::Restore() {
  isDead_ = false;
  state_ = State::Wait;
  OnRestored.Raise(this);
}

void Player::SetIsImmortal(bool value) {
  isImmortal_ = value;
}
