#include "msg_dlg.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <utility>

ClientWatch::ClientWatch(const QDBusConnection& bus) {
    m_watcher.setConnection(bus);
    m_watcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                     [this](const QString& client) { left(client); });
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleTime);
    m_idle.callOnTimeout(this, [this] {
        if (!m_watcher.watchedServices().isEmpty())
            return;
        // Given up first, so that a call that comes during the last pause starts a new server instead of being
        // lost with this one.
        m_watcher.connection().unregisterService(kServiceName);
        QTimer::singleShot(kLastPause, qApp, [] { QApplication::exit(0); });
    });
    // Started by the bus for a caller who has gone again by now, or by hand: idle from the start.
    m_idle.start();
}

void ClientWatch::seen(const QString& client) {
    if (m_watcher.watchedServices().contains(client))
        return;
    m_watcher.addWatchedService(client);
    m_idle.stop();
    // A caller that did not wait for its reply may have left before the watch began, and would never be seen to go.
    const QDBusReply<bool> present = m_watcher.connection().interface()->isServiceRegistered(client);
    if (!present.isValid() || !present.value())
        left(client);
}

void ClientWatch::left(const QString& client) {
    m_watcher.removeWatchedService(client);
    if (m_watcher.watchedServices().isEmpty())
        m_idle.start();
}

void CMsgDlg::note_caller() {
    if (calledFromDBus())
        m_clients.seen(message().service());
}

void CMsgDlg::run_for_caller(QDialog* dialog, std::function<QVariantList(int result)> answer) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (QWidget* active = QApplication::activeWindow()) {
        dialog->setParent(active, dialog->windowFlags());
    }
    dialog->setModal(true);
    if (calledFromDBus()) {
        setDelayedReply(true);
        QObject::connect(
            dialog, &QDialog::finished, dialog,
            [reply = message().createReply(), bus = connection(), answer = std::move(answer)](int result) mutable {
                reply.setArguments(answer(result));
                bus.send(reply);
            });
    }
    centre(dialog);
    dialog->setFixedSize(dialog->size());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void CMsgDlg::AlertMsg(const QString& caption, const QString& displayText) {
    AlertMsg(caption, displayText, 1);
}

void CMsgDlg::AlertMsg(const QString& caption, const QString& displayText, int ulType) {
    note_caller();
    run_for_caller(new CAlertMsg(caption, displayText, ulType), [](int) { return QVariantList(); });
}

short CMsgDlg::ConfirmMsg(const QString& caption, const QString& displayText) {
    note_caller();
    run_for_caller(new CConfirmMsg(caption, displayText), [](int result) {
        return QVariantList{QVariant::fromValue<short>(result == CConfirmMsg::kOk ? 1 : 0)};
    });
    return 0;
}

bool CMsgDlg::PromptMsg(const QString& caption, const QString& displayText, QString& retVal) {
    note_caller();
    auto* prompt = new CPromptMsg(caption, displayText);
    run_for_caller(prompt, [prompt](int result) {
        const bool given = result == CConfirmMsg::kOk;
        return QVariantList{given, given ? prompt->entered() : QString()};
    });
    retVal.clear();
    return false;
}

int CMsgDlg::PlayAnimation(const QString& displayText) {
    note_caller();
    if (!m_waiting) {
        m_waiting = std::make_unique<CNoModalDlgMsg>();
        m_waiting->set_text(displayText);
        centre(m_waiting.get());
    } else {
        m_waiting->set_text(displayText);
    }
    m_waiting->show();
    return static_cast<int>(m_waiting->winId());
}

void CMsgDlg::StopAnimation() {
    note_caller();
    if (m_waiting)
        m_waiting->hide();
}

void CMsgDlg::StopAnimation(int) {
    StopAnimation();
}
