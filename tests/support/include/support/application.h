#pragma once

#include <QApplication>
#include <functional>

namespace support {

/// The QApplication of a test that makes widgets. It draws off screen, unless a Display exists.
class Application {
public:
    Application();

    /// Runs the event loop until the condition holds; false when patience runs out first.
    [[nodiscard]] static bool run_until(const std::function<bool()>& condition);

private:
    int m_argument_count = 1;
    char m_name[5] = "test";
    char* m_arguments[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

}  // namespace support
