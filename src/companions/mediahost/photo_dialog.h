#pragma once

#include <QDialog>
#include <QTimer>
#include <string>

#include "camera.h"

class QLabel;
class QPushButton;

namespace media {

/// The camera's live picture, with buttons to take a photo, take it again, and finish. Modal.
class PhotoDialog final : public QDialog {
public:
    PhotoDialog(Camera& camera, QWidget* parent = nullptr);

    /// The Base64 of the JPEG taken; empty until a photo has been taken.
    const std::string& photo() const { return m_photo; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void show_next_frame();
    void take();
    void retake();
    /// Whether the person lets a photo that was taken go.
    bool may_drop_photo();

    Camera& m_camera;
    QLabel* m_preview;
    QPushButton* m_take;
    QPushButton* m_retake;
    QPushButton* m_done;
    QTimer m_timer;
    Frame m_frame;
    std::string m_photo;
};

}  // namespace media
