/*
 * Starts the Qt application that widget tests need, offscreen if DISPLAY is not set, and runs its
 * events until a condition holds.
 */
#include "support/application.h"

#include "support/wait.h"

namespace support {

Application::Application() {
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    m_application = std::make_unique<QApplication>(m_argument_count, m_arguments);
    qunsetenv("QT_QPA_PLATFORM");
}

bool Application::run_until(const std::function<bool()>& condition) {
    return wait_until([&] {
        QCoreApplication::processEvents();
        // processEvents alone may leave objects given to deleteLater alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return condition();
    });
}

}  // namespace support
