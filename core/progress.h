#pragma once
// Stored progress: the key names, the first-run level locks, the item locks and the level loader.
#include <array>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

// The stored key names.
struct AppConstants {
  static constexpr const char* CHECK_LEVEL_1_LOCKED = "LEVEL_1_LOCKED";
  static constexpr const char* CHECK_LEVEL_2_LOCKED = "LEVEL_2_LOCKED";
  static constexpr const char* CHECK_LEVEL_3_LOCKED = "LEVEL_3_LOCKED";
  static constexpr const char* CHECK_LEVEL_4_LOCKED = "LEVEL_4_LOCKED";
  static constexpr const char* CHECK_LEVEL_5_LOCKED = "LEVEL_5_LOCKED";
  static constexpr const char* CHECK_LEVEL_6_LOCKED = "LEVEL_6_LOCKED";
  static constexpr const char* CHECK_LEVEL_7_LOCKED = "LEVEL_7_LOCKED";
  static constexpr const char* CHECK_LEVEL_8_LOCKED = "LEVEL_8_LOCKED";
  static constexpr const char* CHECK_LEVEL_9_LOCKED = "LEVEL_9_LOCKED";
  static constexpr const char* CHECK_LEVEL_10_LOCKED = "LEVEL_10_LOCKED";
  static constexpr const char* CHECK_LEVEL_11_LOCKED = "LEVEL_11_LOCKED";
  static constexpr const char* CHECK_LEVEL_12_LOCKED = "LEVEL_12_LOCKED";
  static constexpr const char* CHECK_LEVEL_13_LOCKED = "LEVEL_13_LOCKED";
  static constexpr const char* CHECK_LEVEL_14_LOCKED = "LEVEL_14_LOCKED";
  static constexpr const char* CHECK_LEVEL_15_LOCKED = "LEVEL_15_LOCKED";
  // The same fifteen, by level number - 1.
  static constexpr std::array<const char*, 15> CHECK_LEVEL_LOCKED = {
      CHECK_LEVEL_1_LOCKED,  CHECK_LEVEL_2_LOCKED,  CHECK_LEVEL_3_LOCKED,  CHECK_LEVEL_4_LOCKED,
      CHECK_LEVEL_5_LOCKED,  CHECK_LEVEL_6_LOCKED,  CHECK_LEVEL_7_LOCKED,  CHECK_LEVEL_8_LOCKED,
      CHECK_LEVEL_9_LOCKED,  CHECK_LEVEL_10_LOCKED, CHECK_LEVEL_11_LOCKED, CHECK_LEVEL_12_LOCKED,
      CHECK_LEVEL_13_LOCKED, CHECK_LEVEL_14_LOCKED, CHECK_LEVEL_15_LOCKED};
  static constexpr const char* IS_FIRST_TIME = "first_time_lock_items";
  // "LEVEL_" + n + "_LOCKED" for any n (level 16's key is written when level 15 is completed).
  static std::string levelLockKey(int n);
};

// Writes the first-run level locks once: level 1 playable, levels 2 to 10 locked.
class LockInApps : public Component {
 public:
  void start() override;
};

// Lock flags of the five jet-ski items and the second world, reached from scene bindings.
class prefs1 : public Component {
 public:
  static constexpr const char* JETSKI1 = "JETSKI1";
  static constexpr const char* JETSKI2 = "JETSKI2";
  static constexpr const char* JETSKI3 = "JETSKI3";
  static constexpr const char* JETSKI4 = "JETSKI4";
  static constexpr const char* JETSKI5 = "JETSKI5";
  static constexpr const char* WORLD2 = "WORLD22";
  std::vector<std::string> JETS{JETSKI1, JETSKI2, JETSKI3, JETSKI4, JETSKI5};

  void setFIRST();
  bool check_jetski_locked(int i);
  bool check_world2();
  void unlock_jetski(int i);
  void unlock_WORLD2();
  static void describe(TypeBuilder<prefs1>& t);

 private:
  const std::string* itemKey(int i, const char* what);
};

// Activates the one object of `Levels` that the stored "LevelID" names.
class LevelLoader : public Component {
 public:
  std::vector<ObjectRef> Levels;
  void start() override;
  static void describe(TypeBuilder<LevelLoader>& t);
};

void registerProgressTypes(TypeRegistry& registry);

}  // namespace mr
