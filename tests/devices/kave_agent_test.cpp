#include <gmock/gmock.h>

#include <QDBusInterface>
#include <QDBusReply>
#include <cstdlib>
#include <optional>

#include "KaveAgentBus.h"
#include "kave_agent.h"
#include "platform/secrets.h"
#include "sim/device_bus.h"
#include "support/application.h"
#include "support/programs.h"
#include "support/session_bus.h"

namespace {

const platform::Path kSensor = support::sim_folder() / "libKaveAPIEx.so";
constexpr int32_t kUntouched = 12345;

TEST(KaveAgent, WithoutTheSensorLibraryEveryCallGivesMinusOne) {
    KaveAgent agent(support::sim_folder() / "libAbsent.so");
    int32_t handle = kUntouched;
    EXPECT_EQ(agent.open_device(handle, 2, 0, 6, 2, 0), KaveAgent::kMissing);
    EXPECT_EQ(handle, kUntouched);
    Bytes image{1};
    EXPECT_EQ(agent.up_image(1, -1, image), KaveAgent::kMissing);
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(agent.verify_password(1, -1, {}), KaveAgent::kMissing);
}

TEST(KaveAgent, HandsTheImageOnlyWhenOneWasTaken) {
    sim::device_folder();
    ASSERT_TRUE(platform::secrets::set("SensorPassword", "00000000"));
    KaveAgent agent(kSensor);
    int32_t handle = 0;
    ASSERT_EQ(agent.open_device(handle, 2, 0, 6, 2, 0), 0);
    EXPECT_EQ(agent.verify_password(handle, -1, {}), 0) << "an empty password arrives as zeros";
    Bytes image;
    EXPECT_NE(agent.get_image(handle, -1), 0) << "no finger";
    EXPECT_NE(agent.up_image(handle, -1, image), 0);
    EXPECT_TRUE(image.empty());

    const sim::DevicePlug finger("finger", "finger", "minutiae=1\n");
    EXPECT_EQ(agent.get_image(handle, -1), 0);
    ASSERT_EQ(agent.up_image(handle, -1, image), 0);
    EXPECT_EQ(image.size(), 256U * 288U);
    EXPECT_EQ(agent.close_device(handle), 0);
}

TEST(KaveAgent, AnswersOnTheSessionBus) {
    sim::device_folder();
    ASSERT_TRUE(platform::secrets::set("SensorPassword", "01020304"));
    const support::SessionBus bus;
    support::Child agent(
        {(support::built_program_folder() / "KAVE_Service_Agent").string(), "--sensor-library", kSensor.string()});
    const support::Application application;
    QDBusInterface sensor(kKaveAgentService, kKaveAgentPath, kKaveAgentInterface, QDBusConnection::sessionBus());
    QDBusMessage opened;
    ASSERT_TRUE(support::wait_until([&] {
        opened = sensor.call("PSOpenDeviceExPtr", 2, 0, 6, 2, 0);
        return opened.type() == QDBusMessage::ReplyMessage;
    }));
    ASSERT_EQ(opened.arguments().size(), 2);
    EXPECT_EQ(opened.arguments()[0].toInt(), 0);
    const int handle = opened.arguments()[1].toInt();
    EXPECT_EQ(QDBusReply<int>(sensor.call("PSVfyPwdPtr", handle, -1, QByteArray("\x01\x02\x03\x04"))).value(), 0);
    const sim::DevicePlug finger("finger", "finger", "minutiae=0\n");
    EXPECT_EQ(QDBusReply<int>(sensor.call("PSGetImagePtr", handle, -1)).value(), 0);
    const QDBusMessage image = sensor.call("PSUpImagePtr", handle, -1);
    ASSERT_EQ(image.arguments().size(), 2);
    EXPECT_EQ(image.arguments()[1].toByteArray().size(), 256 * 288);
    EXPECT_EQ(QDBusReply<int>(sensor.call("PSCloseDeviceExPtr", handle)).value(), 0);
}

TEST(KaveAgent, EndsWhenItsSessionBusGoesAway) {
    std::optional<support::SessionBus> bus(std::in_place);
    support::Child agent({(support::built_program_folder() / "KAVE_Service_Agent").string()});
    ASSERT_TRUE(support::wait_until([] {
        return support::run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                             std::string("string:") + kKaveAgentService})
                   .output.find("boolean true") != std::string::npos;
    }));
    bus.reset();
    EXPECT_EQ(agent.wait(), 0) << agent.errors();
}

}  // namespace
