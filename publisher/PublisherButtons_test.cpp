// The publisher's menu controls: registration on every enable, the host's replies, clicks, and
// the messages from the host that reach nobody.

#include "publisher/PublisherFixture.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "publisher/HostAdPanel.h"
#include "publisher/PublisherButtons.h"

using pubtest::PublisherTest;
using Zell::SceneLoader;
using Zell::Scenes;

namespace {

std::string address(const std::string& mailbox) {
  return std::string(publisher::EmailManager::kAddressPrefix) + mailbox + publisher::EmailManager::kMailDomain;
}

class PublisherButtonsTest : public PublisherTest {
 protected:
  // The publisher menu scene, once its registrations have been answered.
  void openMenu() {
    startOnMainMenu();
    SceneLoader::SwitchToScene(Scenes::TestMenu, Zell::TransitionMethod::None);
    ASSERT_TRUE(settleOn("TestMenu"));
    game->step(2);
  }
  eng::GameObject* object(const std::string& path) {
    auto* menu = eng::GameObject::findByName("PublisherMenu");
    return menu ? menu->find(path) : nullptr;
  }
  // Registration arguments seen by the host for `method`, one list per call.
  std::vector<std::vector<std::string>> registrations(std::string_view method) const {
    std::vector<std::vector<std::string>> out;
    for (auto& c : calls)
      if (c.method == method) out.push_back(c.args);
    return out;
  }
  // Deactivates and reactivates `path`, so it registers again, and lets the reply arrive.
  void reenable(const std::string& path) {
    eng::GameObject* go = object(path);
    ASSERT_NE(go, nullptr) << path;
    go->setActive(false);
    go->setActive(true);
    game->step(2);
  }
  eng::ui::Button* button(const std::string& path) {
    eng::GameObject* go = object(path);
    return go ? go->getComponent<eng::ui::Button>() : nullptr;
  }
  std::string addressText() { return object("Email/Address")->getComponent<eng::ui::Text>()->text(); }
  void setAddressText(std::string t) { object("Email/Address")->getComponent<eng::ui::Text>()->setText(std::move(t)); }
};

}  // namespace

TEST_F(PublisherButtonsTest, EachControlRegistersWithItsNameReplyMethodAndTestValue) {
  openMenu();
  using V = std::vector<std::vector<std::string>>;
  EXPECT_EQ(registrations("SetEmail"), (V{{"Email", "setEmail", "kefu"}}));
  EXPECT_EQ(registrations("SetMoreGame"), (V{{"MoreGames", "setMoreGame", "1"}}));
  EXPECT_EQ(registrations("SetPolicy"), (V{{"Policy", "setPolicy", "-1"}}));
  EXPECT_EQ(registrations("SetZhuxiao"), (V{{"Cancel", "setZhuxiao", "-1"}})) << "TestValue starts as \"-1\"";

  // The stand-in answers with the test value: "-1" hides, anything else shows.
  EXPECT_TRUE(object("Email")->activeSelf());
  EXPECT_EQ(addressText(), address("kefu"));
  EXPECT_TRUE(object("MoreGames")->activeSelf());
  EXPECT_FALSE(object("Policy")->activeSelf());
  EXPECT_FALSE(object("Cancel")->activeSelf());
  EXPECT_EQ(countLog("隐藏Policy"), 1);
  EXPECT_EQ(countLog("隐藏Cancel"), 1);

  // The address is a label: its button is switched off; the others listen to their clicks.
  EXPECT_FALSE(button("Email")->enabled());
  EXPECT_TRUE(button("Email")->onClick().empty());
  EXPECT_EQ(button("MoreGames")->onClick().size(), 1u);
  EXPECT_EQ(button("Policy")->onClick().size(), 1u);
  EXPECT_EQ(button("Cancel")->onClick().size(), 1u);

  // Every enable registers again; the click listener is added only the first time.
  reenable("MoreGames");
  reenable("MoreGames");
  EXPECT_EQ(registrations("SetMoreGame").size(), 3u);
  EXPECT_EQ(button("MoreGames")->onClick().size(), 1u);
  EXPECT_TRUE(object("MoreGames")->getComponent<publisher::MoreGameManager>()->FirstEnable);
}

TEST_F(PublisherButtonsTest, TheHostsReplyHidesOnMinusOneAndOtherwiseShows) {
  struct Case {
    const char* control;       // object under the menu
    const char* registration;  // its host method
    const char* reply;
    bool shown;
    const char* address;  // expected label text for the e-mail control ("" for none)
  };
  const Case cases[] = {
      {"Email", "SetEmail", "-1", false, ""},
      {"Email", "SetEmail", "", true, ""},  // an empty reply still shows: the address has an empty mailbox
      {"Email", "SetEmail", "help", true, "help"},
      {"Email", "SetEmail", "-1 ", true, "-1 "},
      {"MoreGames", "SetMoreGame", "-1", false, nullptr},
      {"MoreGames", "SetMoreGame", "0", true, nullptr},
      {"MoreGames", "SetMoreGame", "", true, nullptr},
      {"Policy", "SetPolicy", "-1", false, nullptr},
      {"Policy", "SetPolicy", "yes", true, nullptr},
      {"Cancel", "SetZhuxiao", "-1", false, nullptr},
      {"Cancel", "SetZhuxiao", "https://publisher.example/cancel", true, nullptr},
  };
  openMenu();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control) + " <- \"" + c.reply + "\"");
    publisher::DesktopHost::scriptReply(c.registration, c.reply);
    setAddressText("unset");
    clearRecords();
    reenable(c.control);
    EXPECT_EQ(object(c.control)->activeSelf(), c.shown);
    EXPECT_EQ(countLog(std::string("隐藏") + c.control), c.shown ? 0 : 1);
    if (c.address && c.shown) {
      EXPECT_EQ(addressText(), address(c.address));
    } else {
      EXPECT_EQ(addressText(), "unset") << "a hidden label never gets its text";
    }
  }
}

TEST_F(PublisherButtonsTest, ClicksGoToTheHostAndItsFailuresAreSwallowed) {
  openMenu();
  // Bring every control back, with the host answering "show".
  for (auto [control, registration] : {std::pair{"Policy", "SetPolicy"}, std::pair{"Cancel", "SetZhuxiao"}}) {
    publisher::DesktopHost::scriptReply(registration, "1");
    reenable(control);
    ASSERT_TRUE(object(control)->activeSelf());
  }
  auto* panel = publisher::HostAdPanel::instance();
  struct Case {
    const char* control;
    const char* host_method;
  };
  for (const Case& c : {Case{"MoreGames", "MoreGame"}, Case{"Policy", "Policy"}, Case{"Cancel", "Zhuxiao"}}) {
    SCOPED_TRACE(c.control);
    eng::ui::Button* b = button(c.control);
    ASSERT_NE(b, nullptr);
    if (panel->visible()) panel->close();
    publisher::DesktopHost::clearScripts();
    clearRecords();
    b->press();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, c.host_method);
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_TRUE(panel->visible()) << "the stand-in shows the publisher's page";
    EXPECT_EQ(panel->placement(), c.host_method);

    publisher::DesktopHost::scriptMissing(c.host_method);
    EXPECT_NO_THROW(b->press());
    publisher::DesktopHost::scriptThrows(c.host_method, "page failed");
    EXPECT_NO_THROW(b->press());
    EXPECT_EQ(countCalls(c.host_method), 3);
    EXPECT_EQ(countErrors(), 0);
  }
  // A control on an object without a button still registers, and says it cannot be clicked.
  clearRecords();
  eng::GameObject::create("BareMoreGames")->addComponent<publisher::MoreGameManager>();
  EXPECT_EQ(countCalls("SetMoreGame"), 1);
  EXPECT_EQ(countLogContaining("\"BareMoreGames\" carries no button"), 1);
}

TEST_F(PublisherButtonsTest, AMissingOrFailingRegistrationLeavesTheControlAsItIs) {
  openMenu();
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "throwing");
    if (missing) publisher::DesktopHost::scriptMissing("SetMoreGame");
    else publisher::DesktopHost::scriptThrows("SetMoreGame", "registration failed");
    clearRecords();
    reenable("MoreGames");
    EXPECT_EQ(countCalls("SetMoreGame"), 1);
    EXPECT_TRUE(object("MoreGames")->activeSelf());
    EXPECT_EQ(countErrors(), 0);
  }
  // Without any host the controls stay as the scene made them.
  removeHost();
  clearRecords();
  EXPECT_NO_THROW(reenable("Email"));
  EXPECT_EQ(countCalls("SetEmail"), 0);
  EXPECT_TRUE(object("Email")->activeSelf());
}

TEST_F(PublisherButtonsTest, HostMessagesReachOnlyTheReceiversTheGameExpects) {
  openMenu();
  int rewarded = 0;
  publisher::AD::ins()->VideoAD([&] { ++rewarded; });
  struct Case {
    const char* object;
    const char* method;
    const char* value;
    const char* why;  // part of the log line
  };
  const Case dropped[] = {
      {"MoreGames", "setPolicy", "-1", "has no registered receiver; dropped"},  // a reply method of another control
      {"MoreGames", "MoreGame", "", "has no registered receiver; dropped"},     // a click is not a reply
      {"Email", "SetActive", "false", "has no registered receiver; dropped"},
      {"AD", "StartAD", "", "has no registered receiver; dropped"},
      {"Nobody", "CallBack", "", "has no registered receiver; dropped"},
      {"Policy", "setPolicy", "1", "no active object \"Policy\"; dropped"},  // hidden: it hears nothing until shown again
  };
  for (const Case& c : dropped) {
    SCOPED_TRACE(std::string(c.object) + "." + c.method);
    clearRecords();
    eng::android::Messages::send(c.object, c.method, c.value);
    game->step();
    EXPECT_EQ(countLogContaining("AndroidBridge: message " + std::string(c.object) + "." + c.method), 1);
    EXPECT_EQ(countLogContaining(c.why), 1);
    EXPECT_TRUE(calls.empty()) << "nothing was run";
  }
  EXPECT_TRUE(object("MoreGames")->activeSelf());
  EXPECT_TRUE(object("Email")->activeSelf());
  EXPECT_FALSE(object("Policy")->activeSelf());
  EXPECT_EQ(rewarded, 0);

  // The expected ones arrive.
  eng::android::Messages::send("MoreGames", "setMoreGame", "-1");
  eng::android::Messages::send("AD", "CallBack", "");
  game->step();
  EXPECT_FALSE(object("MoreGames")->activeSelf());
  EXPECT_EQ(rewarded, 1);
}
