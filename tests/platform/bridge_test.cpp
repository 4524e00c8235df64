/*
 * Checks the Java bridge on desktop, where classes exist only once a test declares them. Lookups
 * hand back a handle that may be empty, and later calls take that handle, so a missing class shows
 * up as a log entry at its first use. Accepted calls go to a shared list that the tests read back
 * along with the log.
 */
#include <gtest/gtest.h>

#include "platform/bridge/Bridge.h"
#include "platform/bridge/DesktopVm.h"
#include "platform/log/Log.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

class BridgeTest : public test::TestWorld {};

TEST_F(BridgeTest, TheDesktopFindsNoClassAndLogsUsesOfMissingOnes) {
    auto cls = bridge::findClass("com.example.Player");
    EXPECT_FALSE(cls);
    EXPECT_TRUE(log::captured().empty());  // a missing class is an answer, not an error
    auto obj = bridge::getStaticObjectField(cls, "currentActivity", "android.app.Activity");
    EXPECT_FALSE(obj);
    // Both the class and the argument are empty here, yet the call adds a single log entry, the
    // second of two.
    bridge::callStaticMethod(cls, "markAppWasRun", {obj});
    ASSERT_EQ(log::captured().size(), 2u);
    EXPECT_NE(log::captured()[0].text.find("currentActivity"), std::string::npos);
    EXPECT_NE(log::captured()[1].text.find("markAppWasRun"), std::string::npos);
    EXPECT_EQ(log::captured()[1].level, log::Level::Error);
}

TEST_F(BridgeTest, TheStandInAnswersForDeclaredClassesOnlyUntilTheNextReset) {
    namespace desktop = bridge::desktop;
    // Defining a field also declares its class, so findClass succeeds below without a separate
    // step.
    const bridge::JavaObject act = desktop::defineStaticObject("com.example.Player", "currentActivity");
    desktop::defineStaticMethod("com.example.Sdk", "mark");
    // Slashes and dots name the same class.
    auto player = bridge::findClass("com/example/Player");
    ASSERT_TRUE(player);
    EXPECT_EQ(bridge::getStaticObjectField(player, "currentActivity", "android.app.Activity").id, act.id);
    EXPECT_FALSE(bridge::getStaticObjectField(player, "other", "android.app.Activity"));
    EXPECT_TRUE(log::captured().empty());  // an absent field is an answer too

    auto sdk = bridge::findClass("com.example.Sdk");
    bridge::callStaticMethod(sdk, "mark", {act});
    // Of the three calls only the first is recorded. This one names an undeclared method and the
    // next passes an empty object, so each leaves a log entry instead.
    bridge::callStaticMethod(sdk, "unmark", {act});
    bridge::callStaticMethod(sdk, "mark", {bridge::JavaObject{}});
    ASSERT_EQ(desktop::calls().size(), 1u);
    EXPECT_EQ(desktop::calls()[0].cls, "com.example.Sdk");
    EXPECT_EQ(desktop::calls()[0].args.at(0).id, act.id);
    ASSERT_EQ(log::captured().size(), 2u);
    EXPECT_NE(log::captured()[0].text.find("unmark"), std::string::npos);
    EXPECT_NE(log::captured()[1].text.find("missing object"), std::string::npos);

    // A reset forgets every declared class and every call.
    Engine::get().reset();
    EXPECT_FALSE(bridge::findClass("com.example.Player"));
    EXPECT_TRUE(desktop::calls().empty());
}

}  // namespace
}  // namespace pf
