// The tags that combat and the enemies test on objects; one spelling for all of them.
#pragma once

namespace zorvi::tags {

inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kPlayerStartScreen = "PlayerStartScreen";
inline constexpr const char* kEnemy = "Enemy";
inline constexpr const char* kEnemyArmor = "EnemyArmor";
inline constexpr const char* kEnemyBullet = "EnemyBullet";
inline constexpr const char* kPlayerBullet = "PlayerBullet";
inline constexpr const char* kScoreBar = "ScoreBar";
inline constexpr const char* kMainCamera = "MainCamera";

}  // namespace zorvi::tags
