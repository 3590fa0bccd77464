#pragma once

#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>
#include <memory>

#include "dialogs.h"

/// The names under which NoticeHost serves on the session bus.
constexpr char kServiceName[] = "NoticeHost.MsgDlg";
constexpr char kObjectPath[] = "/MsgDlg";

/// Ends the server once it has had no client for a while. A client is a bus connection that has called it; it leaves
/// when its connection goes.
class ClientWatch final : public QObject {
public:
    static constexpr auto kIdleTime = std::chrono::seconds(5);
    static constexpr auto kLastPause = std::chrono::seconds(1);

    explicit ClientWatch(const QDBusConnection& bus);
    void seen(const QString& client);

private:
    void left(const QString& client);

    QDBusServiceWatcher m_watcher;
    QTimer m_idle;
};

/// IMsgDlg: the message dialogs that a caller who cannot show them asks for. Each call runs at once on the main
/// thread; a dialog answers its caller when it closes, so calls that come meanwhile are served too.
class CMsgDlg final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "NoticeHost.IMsgDlg")
    Q_CLASSINFO(
        "D-Bus Introspection",
        "<interface name=\"NoticeHost.IMsgDlg\">"
        "<annotation name=\"org.freedesktop.DBus.Description\" value=\"IMsgDlg 接口\"/>"
        "<method name=\"AlertMsg\">"
        "<annotation name=\"org.freedesktop.DBus.Description\" value=\"方法AlertMsg\"/>"
        "<arg name=\"caption\" type=\"s\" direction=\"in\"/><arg name=\"displayText\" type=\"s\" direction=\"in\"/>"
        "</method>"
        "<method name=\"AlertMsg\">"
        "<annotation name=\"org.freedesktop.DBus.Description\" value=\"方法AlertMsg\"/>"
        "<arg name=\"caption\" type=\"s\" direction=\"in\"/><arg name=\"displayText\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"ulType\" type=\"i\" direction=\"in\"/>"
        "</method>"
        "<method name=\"ConfirmMsg\">"
        "<annotation name=\"org.freedesktop.DBus.Description\" value=\"方法ConfirmMsg\"/>"
        "<arg name=\"caption\" type=\"s\" direction=\"in\"/><arg name=\"displayText\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"retVal\" type=\"n\" direction=\"out\"/>"
        "</method>"
        "<method name=\"PromptMsg\">"
        "<annotation name=\"org.freedesktop.DBus.Description\" value=\"方法PromptMsg\"/>"
        "<arg name=\"caption\" type=\"s\" direction=\"in\"/><arg name=\"displayText\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"given\" type=\"b\" direction=\"out\"/><arg name=\"retVal\" type=\"s\" direction=\"out\"/>"
        "</method>"
        "<method name=\"PlayAnimation\">"
        "<annotation name=\"org.freedesktop.DBus.Description\" value=\"方法PlayAnimation\"/>"
        "<arg name=\"displayText\" type=\"s\" direction=\"in\"/><arg name=\"retVal\" type=\"i\" direction=\"out\"/>"
        "</method>"
        "<method name=\"StopAnimation\">"
        "<annotation name=\"org.freedesktop.DBus.Description\" value=\"方法StopAnimation\"/>"
        "</method>"
        "<method name=\"StopAnimation\">"
        "<annotation name=\"org.freedesktop.DBus.Description\" value=\"方法StopAnimation\"/>"
        "<arg name=\"hWindow\" type=\"i\" direction=\"in\"/>"
        "</method>"
        "</interface>")

public:
    explicit CMsgDlg(ClientWatch& clients) : m_clients(clients) {}

public Q_SLOTS:
    /// Shows the blue exclamation mark when no type is given.
    void AlertMsg(const QString& caption, const QString& displayText);
    void AlertMsg(const QString& caption, const QString& displayText, int ulType);
    /// 1 for OK, 0 for Cancel or closing.
    short ConfirmMsg(const QString& caption, const QString& displayText);
    /// Whether the user answered OK, and then the text entered, which may be empty. After Cancel there is no text:
    /// false and the empty text.
    bool PromptMsg(const QString& caption, const QString& displayText, QString& retVal);
    /// Shows the waiting notice with this text, and gives its window. Every call shows the same window.
    int PlayAnimation(const QString& displayText);
    /// Hides the waiting notice. The argument is not used.
    void StopAnimation();
    void StopAnimation(int hWindow);

private:
    /// Opens the dialog over the active window and answers the call when it closes.
    void run_for_caller(QDialog* dialog, std::function<QVariantList(int result)> answer);
    void note_caller();

    ClientWatch& m_clients;
    std::unique_ptr<CNoModalDlgMsg> m_waiting;
};
