/*
 * Checks that scheduled notifications are stored in a file, come back after a restart and are
 * delivered once, when their time has come. LocalNotification is static, so Restart imitates a new
 * process by resetting it, installing the test's clock and deliverer, and opening the same file
 * again. Time moves when a test changes now, and DeliverDue must then be called to hand over what
 * is due.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "packages/notifications/LocalNotification.h"

using namespace rc;

namespace {

// A process start: the schedule is read back from the file, with a clock the test moves.
class LocalNotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("rc_notif_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        Restart();
    }
    void TearDown() override {
        // The installed clock and deliverer capture this fixture, so they must be dropped before
        // it is destroyed.
        LocalNotification::Reset();
        std::filesystem::remove_all(dir);
    }
    void Restart() {
        LocalNotification::Reset();
        LocalNotification::SetClock([this] { return now; });
        // The list is not cleared by a restart, so it shows a notification delivered twice across
        // two runs.
        LocalNotification::SetDeliverer([this](const ScheduledNotification& n) { delivered.push_back(n); });
        LocalNotification::Open(dir / "notifications.json");
    }
    std::vector<int> DeliveredIds() const {
        std::vector<int> ids;
        for (const auto& n : delivered) ids.push_back(n.id);
        return ids;
    }

    std::filesystem::path dir;
    double now = 1'000'000;
    std::vector<ScheduledNotification> delivered;
};

TEST_F(LocalNotificationTest, SurvivesARestartAndArrivesOnlyOnceDue) {
    // The later one, due in seven days, is scheduled first, so delivery order cannot simply follow
    // insertion order.
    LocalNotification::SendNotification(2, 604800, "Two", "second", Color(1, 0, 0, 1), true, false, true, "icon");
    LocalNotification::SendNotification(1, 86400, "One", "first", Color::white());
    Restart();
    ASSERT_EQ(LocalNotification::Pending().size(), 2u);

    struct Step {
        double at;
        std::vector<int> deliveredSoFar;
    };
    // One second early brings nothing, and the exact second already counts as due. Ten seconds
    // later id 1 must not come again, and 700000 is past the 604800 of id 2.
    const Step steps[] = {
        {1'000'000 + 86399, {}},
        {1'000'000 + 86400, {1}},
        {1'000'000 + 86400 + 10, {1}},
        {1'000'000 + 700000, {1, 2}},
    };
    for (const Step& s : steps) {
        now = s.at;
        Restart();  // each step is a later start of the game
        LocalNotification::DeliverDue();
        EXPECT_EQ(DeliveredIds(), s.deliveredSoFar) << "at " << s.at;
    }
    EXPECT_TRUE(LocalNotification::Pending().empty());
    ASSERT_EQ(delivered.size(), 2u);
    // What was scheduled is what arrives, options included.
    EXPECT_EQ(delivered[1].title, "Two");
    EXPECT_EQ(delivered[1].message, "second");
    EXPECT_EQ(delivered[1].colour, Color(1, 0, 0, 1));
    EXPECT_FALSE(delivered[1].vibrate);
    EXPECT_EQ(delivered[1].bigIcon, "icon");
}

TEST_F(LocalNotificationTest, SameIdReplacesAndCancelForgets) {
    LocalNotification::SendNotification(1, 100, "Old", "x", Color::white());
    LocalNotification::SendNotification(1, 200, "New", "y", Color::white());
    LocalNotification::SendNotification(3, 50, "Three", "z", Color::white());
    LocalNotification::CancelNotification(3);
    // Reading the file back proves that the replacement and the cancellation were saved, not just
    // applied in memory.
    Restart();
    const auto pending = LocalNotification::Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].title, "New");
    // The due time is stored as an absolute clock value and uses the second call's delay.
    EXPECT_DOUBLE_EQ(pending[0].dueAt, now + 200);
}

TEST_F(LocalNotificationTest, NativeNotifierDeliversWithinTheRun) {
    NativeNotifier::SendNotification("Test Name", "Test Title", "Test Label", 5);
    // Stops just short of the 5 second delay; the next step reaches 5.1. DeliverDue returns how
    // many it delivered.
    now += 4.9;
    EXPECT_EQ(LocalNotification::DeliverDue(), 0);
    now += 0.2;
    EXPECT_EQ(LocalNotification::DeliverDue(), 1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].name, "Test Name");
    EXPECT_EQ(delivered[0].title, "Test Title");
    EXPECT_EQ(delivered[0].message, "Test Label");
}

TEST_F(LocalNotificationTest, DamagedScheduleStartsEmptyAndIsRewritten) {
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the damaged text is on disk
    // before Restart reads it.
    std::ofstream(dir / "notifications.json") << "{not json";
    Restart();
    EXPECT_TRUE(LocalNotification::Pending().empty());
    LocalNotification::SendNotification(7, 1, "Seven", "s", Color::white());
    // A second restart shows that the new schedule replaced the damaged text with something
    // readable.
    Restart();
    EXPECT_EQ(LocalNotification::Pending().size(), 1u);
}

}  // namespace
