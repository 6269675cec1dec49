// The runner's UI steps end to end: a script presses, drags, toggles and types on a scene file, and
// the trace shows what the bindings did; what a player could not do fails the step with a reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/run_binary.h"

namespace mr {
namespace {

using test::runScript;
using test::ScratchDir;

// The scene "Demo" of the game's table, read from a scratch assets folder.
constexpr const char* kScene = R"({"name": "Demo", "objects": [
  {"name": "Music", "components": [{"type": "AudioSource", "fields": {"clip": "theme"}}]},
  {"name": "Engine", "components": [{"type": "AudioSource", "fields": {"clip": "engine", "loop": true}}]},
  {"name": "Panel", "active": false},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "components": [{"type": "Button", "fields": {
        "onClick": [[{"ref": "Music"}, "AudioSource", "Play"]]}}]},
    {"name": "Volume", "components": [{"type": "Slider", "fields": {
        "onValueChanged": [[{"ref": "Music"}, "AudioSource", "SetVolume"]]}}]},
    {"name": "MuteToggle", "components": [{"type": "Toggle", "fields": {
        "onValueChanged": [[{"ref": "Music"}, "AudioSource", "SetMute"], [{"ref": "Panel"}, "GameObject", "SetActive"]]}}]},
    {"name": "Name", "components": [{"type": "TextInput"}]},
    {"name": "Gas", "components": [{"type": "PointerEvents", "fields": {
        "onPointerDown": [[{"ref": "Engine"}, "AudioSource", "Play"]],
        "onPointerUp": [[{"ref": "Engine"}, "AudioSource", "Stop"]]}}]},
    {"name": "Hidden", "scale": [0, 0, 0], "components": [{"type": "Button"}]},
    {"name": "Locked", "active": false, "components": [{"type": "Button"}]}]}]})";

// Each test writes the scene to its own scratch folder and points MILKRUN_ASSETS at it before the
// runner starts, so run() must not be called before SetUp has finished.
struct UiStepsTest : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "assets" / "scenes");
    dir.write("assets/scenes/demo.json", kScene);
    ::setenv("MILKRUN_ASSETS", (dir.path() / "assets").c_str(), 1);
  }
  // The variable belongs to the whole test process. Left set, it would keep steering later tests
  // to this fixture's folder.
  void TearDown() override { ::unsetenv("MILKRUN_ASSETS"); }
  // Takes the steps as a bare comma-separated list without brackets. The one-frame step put in
  // front is step 0 of the script, so the caller's first step is step 1 and begins with one frame
  // already run.
  test::RunResult run(const std::string& steps) {
    return runScript(dir, R"({"start": {"scene": "Demo"}, "steps": [{"frames": 1}, )" + steps + "]}");
  }
};

// Everything happens in one run, so each step builds on the state left by those before it. The
// single toggle has to fire both of its bindings: Music is muted and Panel, inactive in the scene,
// becomes active. The "not" check between pointer_down and pointer_up shows that holding the
// finger for two frames does not itself stop the engine.
TEST_F(UiStepsTest, StepsActAsAPlayerAndFireTheBindings) {
  auto r = run(R"(
    {"press": "Play"},
    {"expect": {"trace": {"type": "audio", "action": "play", "object": "Music", "audible": true}}},
    {"slider": {"object": "Volume", "value": 0.25}},
    {"expect": {"trace": {"type": "audio", "action": "volume", "object": "Music", "value": 0.25}}},
    {"toggle": {"object": "MuteToggle", "on": true}},
    {"expect": {"all": [{"trace": {"type": "audio", "action": "mute", "value": true}}, {"active": "Panel"}]}},
    {"text": {"object": "Name", "value": "Ann"}},
    {"expect": {"text": {"object": "Name", "value": "Ann"}}},
    {"pointer_down": "Gas"},
    {"frames": 2},
    {"expect": {"not": {"trace": {"type": "audio", "action": "stop", "object": "Engine"}}}},
    {"pointer_up": "Gas"},
    {"expect": {"trace": {"type": "audio", "action": "stop", "object": "Engine"}}})");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  auto audio = r.lines("audio");
  // In trace order these are Music's play, volume and mute, then Engine's play and stop, so
  // indices 3 and 4 belong to the Gas pedal.
  ASSERT_EQ(audio.size(), 5u) << r.out;
  EXPECT_EQ(audio[3]["action"], "play");
  EXPECT_EQ(audio[3]["object"], "Engine");
  // The steps before pointer_down let no frame pass, so the press still falls in frame 1. The two
  // held frames then put the release in frame 3.
  EXPECT_EQ(audio[3]["frame"], 1);
  EXPECT_EQ(audio[4]["frame"], 3);
}

TEST_F(UiStepsTest, WhatAPlayerCouldNotDoFailsTheStepWithTheReason) {
  // Panel is both inactive and without a control, and its case pins which reason wins: the
  // inactive one. The other cases cover a missing control, a value of the wrong type, a missing
  // key, an unknown key and an unknown name.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"press": "Hidden"})", "press: \"Hidden\" is collapsed (scale 0)"},
      {R"({"press": "Locked"})", "press: \"Locked\" is not active"},
      {R"({"press": "Panel"})", "press: \"Panel\" is not active"},
      {R"({"press": "Music"})", "press: \"Music\" has no button or other control"},
      {R"({"pointer_up": "Gas"})", "pointer_up: no finger is down on \"Gas\""},
      {R"({"slider": {"object": "Play", "value": 1}})", "slider: \"Play\" has no slider"},
      {R"({"slider": {"object": "Volume", "value": "loud"}})", "slider: \"value\": expected a number"},
      {R"({"toggle": {"object": "MuteToggle"}})", "toggle: expected {\"object\": O, \"on\": true or false}"},
      {R"({"toggle": {"object": "MuteToggle", "on": true, "off": false}})", "toggle: unknown key \"off\""},
      {R"({"text": {"object": "Name", "value": 3}})", "text: \"value\": expected a text"},
      {R"({"press": "Nobody"})", "no object named \"Nobody\""},
  };
  // Each case is a fresh run, because a failed step ends the run with status 1 and must leave
  // exactly one step_failed line.
  for (const auto& [step, reason] : cases) {
    auto r = run(step);
    EXPECT_EQ(r.status, 1) << step << "\n" << r.err;
    auto failed = r.lines("step_failed");
    ASSERT_EQ(failed.size(), 1u) << step << "\n" << r.out;
    EXPECT_EQ(failed[0]["step"], 1);
    // The reason is matched as a substring, so the message may carry more text around it.
    EXPECT_NE(failed[0]["reason"].get<std::string>().find(reason), std::string::npos) << failed[0].dump();
  }
}

}  // namespace
}  // namespace mr
