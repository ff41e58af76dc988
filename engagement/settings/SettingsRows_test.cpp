/*
 * Drives the settings panel in a running game with injected taps and checks what sits behind the
 * parent gate and what does not. Each test opens the panel, taps a control by its scene path and
 * reads back the resulting state. Closing the gate stands for a refusal, Pass() for a completed
 * hold.
 */
#include "engagement/settings/SettingsRows.h"

#include "engagement/ParentGate.h"
#include "engagement/ServiceFixture.h"
#include "engine/ui/Controls.h"
#include "framework/windows/SettingsPanel.h"
#include "localization/Languages.h"

namespace {

using namespace Zell;
using Zell::Engagement::ParentGate;
using servicetest::ServiceTest;

class SettingsRows : public ServiceTest {
 protected:
  void TearDown() override {
    // Input still queued from a tap could otherwise carry over into the next test.
    eng::inject::clear();
    ServiceTest::TearDown();
  }
  void openPanel() {
    start();
    game->step(3);
    ASSERT_NE(SettingsPanel::current(), nullptr);
    SettingsPanel::current()->OpenSettingsPannel();
    game->runSeconds(0.5);
  }
  void tap(std::string_view path) {
    eng::GameObject* go = eng::GameObject::findByPath(path);
    ASSERT_NE(go, nullptr) << path;
    servicetest::tapUI(go);
    // Steps until the injected touch has played out, at most 100 frames so that a stuck one cannot
    // hang the test.
    for (int guard = 0; eng::inject::busy() && guard < 100; ++guard) game->step();
    game->step(3);
  }
  int hostCalls(std::string_view method) const { return static_cast<int>(calls(eng::android::kActivityClass, method).size()); }
};

TEST_F(SettingsRows, ThePolicyOpensOnlyBehindTheGate) {
  openPanel();
  ASSERT_TRUE(ParentGate::Enabled());
  tap("SettingsPanel/Panel/Policy");
  EXPECT_TRUE(ParentGate::IsOpen());
  EXPECT_EQ(hostCalls("Policy"), 0);
  ParentGate::Close();  // the child walks away
  game->step(3);
  EXPECT_EQ(hostCalls("Policy"), 0);

  tap("SettingsPanel/Panel/Policy");
  ASSERT_TRUE(ParentGate::IsOpen());
  ParentGate::Current()->Pass();  // a grown-up held the button
  game->step(3);
  // One and not two: the request dropped with the closed gate does not come back.
  EXPECT_EQ(hostCalls("Policy"), 1);
}

TEST_F(SettingsRows, SwitchingTheGateOffNeedsTheGateAndSwitchingItOnDoesNot) {
  openPanel();
  const char* path = "SettingsPanel/Panel/ParentGate/GateSwitch";
  auto* toggle = eng::GameObject::findByPath(path)->getComponent<eng::ui::Toggle>();
  EXPECT_TRUE(toggle->isOn());
  tap(path);
  EXPECT_TRUE(ParentGate::IsOpen());
  EXPECT_TRUE(ParentGate::Enabled());
  // The tap itself flips the Toggle off; OnValueChanged sets it back on before the gate is
  // answered.
  EXPECT_TRUE(toggle->isOn());
  ParentGate::Close();
  game->step(3);
  EXPECT_TRUE(ParentGate::Enabled());
  EXPECT_TRUE(toggle->isOn());

  tap(path);
  ASSERT_TRUE(ParentGate::IsOpen());
  ParentGate::Current()->Pass();
  game->step(3);
  EXPECT_FALSE(ParentGate::Enabled());
  EXPECT_FALSE(toggle->isOn());
  // Off, the policy opens at once (the host's page then covers the game).
  tap("SettingsPanel/Panel/Policy");
  // With the gate disabled, the request runs its callback without opening anything.
  EXPECT_FALSE(ParentGate::IsOpen());
  EXPECT_EQ(hostCalls("Policy"), 1);
}

TEST_F(SettingsRows, SwitchingTheGateBackOnNeedsNoGate) {
  openPanel();
  // Set behind the switch's back: its Toggle goes on showing the old state until onEnable reads
  // the setting again.
  ParentGate::SetEnabled(false);
  const char* path = "SettingsPanel/Panel/ParentGate/GateSwitch";
  SettingsPanel::current()->OpenSettingsPannel();  // closed and opened again: the switch shows the setting
  game->runSeconds(0.5);
  SettingsPanel::current()->OpenSettingsPannel();
  game->runSeconds(0.5);
  auto* toggle = eng::GameObject::findByPath(path)->getComponent<eng::ui::Toggle>();
  EXPECT_FALSE(toggle->isOn());
  tap(path);
  EXPECT_FALSE(ParentGate::IsOpen());
  EXPECT_TRUE(ParentGate::Enabled());
  EXPECT_TRUE(toggle->isOn());
}

TEST_F(SettingsRows, AFlagMakesItsLanguageCurrent) {
  openPanel();
  ASSERT_EQ(Localization::Languages::locale_lang(), Localization::Language::Chinese);
  EXPECT_TRUE(eng::GameObject::findByPath("SettingsPanel/Panel/Language/Flags/Chinese")->getComponent<eng::ui::Toggle>()->isOn());
  tap("SettingsPanel/Panel/Language/Flags/English");
  EXPECT_EQ(Localization::Languages::locale_lang(), Localization::Language::English);
  // One tap must also clear the flag that was on, since there is a single current language.
  EXPECT_FALSE(eng::GameObject::findByPath("SettingsPanel/Panel/Language/Flags/Chinese")->getComponent<eng::ui::Toggle>()->isOn());
}

}  // namespace
