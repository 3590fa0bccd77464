#pragma once

#include <QByteArray>
#include <QDBusContext>
#include <QObject>

#include "kave_agent.h"

/// The agent on the bus: each call of a client, as the sensor library takes it.
class AgentObject final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "KAVE_Service_Agent.IKAVEAgentAPI")

public:
    explicit AgentObject(KaveAgent& agent) : m_agent(agent) {}

public Q_SLOTS:
    int PSOpenDeviceExPtr(int type, int port, int baud, int packageSize, int deviceNumber, int& handle);
    int PSVfyPwdPtr(int handle, int address, const QByteArray& password);
    int PSCloseDeviceExPtr(int handle);
    int PSGetImagePtr(int handle, int address);
    int PSUpImagePtr(int handle, int address, QByteArray& image);

private:
    KaveAgent& m_agent;
};
