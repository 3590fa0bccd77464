#include "host_target.h"

#include <QLabel>
#include <QPainter>

#include "ui/widget_port.h"

namespace media {

HostTarget::~HostTarget() {
    delete m_label.data();
}

bool HostTarget::set(platform::WindowHandle window, QRect area) {
    QWidget* host = ui::widget_of(window);
    if (!host || area.isEmpty())
        return false;
    if (!m_label || m_label->parentWidget() != host) {
        delete m_label.data();
        m_label = new QLabel(host);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_label->setGeometry(area);
    return true;
}

bool HostTarget::present() const {
    return m_label != nullptr;
}

void HostTarget::show(const Frame& frame) {
    if (!m_label || frame.empty())
        return;
    const QImage picture(frame.bgr.data(), frame.width, frame.height, frame.width * 3, QImage::Format_BGR888);
    m_label->setPixmap(
        QPixmap::fromImage(picture.scaled(m_label->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_label->show();
    m_label->raise();
}

void HostTarget::show_closed() {
    if (!m_label)
        return;
    QPixmap closed(m_label->size());
    closed.fill(Qt::black);
    QPainter painter(&closed);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), closed.size()), Qt::AlignLeft | Qt::AlignTop, "VideoClosed");
    painter.end();
    m_label->setPixmap(closed);
    m_label->show();
    m_label->raise();
}

}  // namespace media
