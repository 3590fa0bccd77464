#include <gmock/gmock.h>

#include <optional>

#include "support/home.h"

namespace {

/// No test sees the user's files, or another test's.
class FreshHomeForEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& test) override {
        m_home.emplace(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const testing::TestInfo&) override { m_home.reset(); }

    std::optional<support::IsolatedHome> m_home;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeForEachTest);
    return RUN_ALL_TESTS();
}
