#include <gtest/gtest.h>

#include "platform/bridge/Bridge.h"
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
    bridge::callStaticMethod(cls, "markAppWasRun", {obj});
    ASSERT_EQ(log::captured().size(), 2u);
    EXPECT_NE(log::captured()[0].text.find("currentActivity"), std::string::npos);
    EXPECT_NE(log::captured()[1].text.find("markAppWasRun"), std::string::npos);
    EXPECT_EQ(log::captured()[1].level, log::Level::Error);
}

}  // namespace
}  // namespace pf
