#include "photo_dialog.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "common/base64.h"
#include "ui/image.h"

namespace media {
namespace {

constexpr int kRefreshMs = 100;
constexpr QSize kPreviewSize(400, 300);

QImage picture_of(const Frame& frame) {
    return QImage(frame.bgr.data(), frame.width, frame.height, frame.width * 3, QImage::Format_BGR888).copy();
}

}  // namespace

PhotoDialog::PhotoDialog(Camera& camera, QWidget* parent)
    : QDialog(parent),
      m_camera(camera),
      m_preview(new QLabel),
      m_take(new QPushButton("拍照")),
      m_retake(new QPushButton("重拍")),
      m_done(new QPushButton("完成")) {
    setWindowTitle("墨痕签");
    m_preview->setFixedSize(kPreviewSize);
    m_preview->setStyleSheet("background: black");
    m_preview->setAlignment(Qt::AlignCenter);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_preview);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    row->addStretch();
    for (QPushButton* button : {m_take, m_retake, m_done})
        row->addWidget(button);
    m_retake->setEnabled(false);
    m_done->setEnabled(false);
    m_done->setDefault(true);
    connect(m_take, &QPushButton::clicked, this, [this] { take(); });
    connect(m_retake, &QPushButton::clicked, this, [this] { retake(); });
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_timer, &QTimer::timeout, this, [this] { show_next_frame(); });
    m_timer.start(kRefreshMs);
}

void PhotoDialog::show_next_frame() {
    if (!m_camera.frame(m_frame))
        return;
    m_preview->setPixmap(QPixmap::fromImage(picture_of(m_frame)).scaled(kPreviewSize, Qt::KeepAspectRatio));
}

void PhotoDialog::take() {
    if (!m_camera.is_open() || m_frame.empty())
        return;
    const Bytes jpeg = ui::encode_image(picture_of(m_frame), ui::ImageFormat::kJpeg);
    if (jpeg.empty())
        return;
    m_photo = base64_encode(jpeg);
    m_timer.stop();
    m_take->setEnabled(false);
    m_retake->setEnabled(true);
    m_done->setEnabled(true);
}

void PhotoDialog::retake() {
    m_photo.clear();
    m_timer.start(kRefreshMs);
    m_take->setEnabled(true);
    m_retake->setEnabled(false);
    m_done->setEnabled(false);
}

bool PhotoDialog::may_drop_photo() {
    if (m_photo.empty())
        return true;
    const auto answer = QMessageBox::warning(this, "注意", "已经拍照，关闭将无法保存图片，是否关闭？",
                                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return false;
    m_photo.clear();
    return true;
}

void PhotoDialog::closeEvent(QCloseEvent* event) {
    if (!may_drop_photo()) {
        event->ignore();
        return;
    }
    m_timer.stop();
    QDialog::closeEvent(event);
}

void PhotoDialog::reject() {
    if (may_drop_photo()) {
        m_timer.stop();
        QDialog::reject();
    }
}

}  // namespace media
