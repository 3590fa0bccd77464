#include "agent_object.h"

int AgentObject::PSOpenDeviceExPtr(int type, int port, int baud, int packageSize, int deviceNumber, int& handle) {
    int32_t opened = 0;
    const int result = m_agent.open_device(opened, type, port, baud, packageSize, deviceNumber);
    handle = opened;
    return result;
}

int AgentObject::PSVfyPwdPtr(int handle, int address, const QByteArray& password) {
    return m_agent.verify_password(handle, address,
                                   ByteView(reinterpret_cast<const uint8_t*>(password.data()), password.size()));
}

int AgentObject::PSCloseDeviceExPtr(int handle) {
    return m_agent.close_device(handle);
}

int AgentObject::PSGetImagePtr(int handle, int address) {
    return m_agent.get_image(handle, address);
}

int AgentObject::PSUpImagePtr(int handle, int address, QByteArray& image) {
    Bytes taken;
    const int result = m_agent.up_image(handle, address, taken);
    image = QByteArray(reinterpret_cast<const char*>(taken.data()), static_cast<qsizetype>(taken.size()));
    return result;
}
