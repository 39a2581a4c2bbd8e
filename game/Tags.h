// The tags that the game's objects and templates carry, shared by every game folder.
#pragma once

namespace zorvi::tags {

inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kPlayerStartScreen = "PlayerStartScreen";
inline constexpr const char* kEnemy = "Enemy";
inline constexpr const char* kEnemyArmor = "EnemyArmor";
inline constexpr const char* kEnemyStartScreen = "EnemyStartScreen";
inline constexpr const char* kEnemyBullet = "EnemyBullet";
inline constexpr const char* kPlayerBullet = "PlayerBullet";
inline constexpr const char* kScoreBar = "ScoreBar";
inline constexpr const char* kMainCamera = "MainCamera";
inline constexpr const char* kGround = "Ground";

}  // namespace zorvi::tags
