#pragma once

#include <QDialog>

#include "common/app_config.h"
#include "input_window.h"

class QPushButton;

/// The modal dialog in which a person signs: the input window, with OK, Clear and Cancel.
class CaptureDialog final : public QDialog {
public:
    CaptureDialog(PenSource& source, platform::WindowHandle frame, const AppConfig& config);

    /// 0 when the person has accepted a signature, otherwise a code of MHQAdaptor.
    uint32_t run(const Pen& pen);

    const Handwriting& handwriting() const { return m_input->handwriting(); }

private:
    QPushButton* add_button(QLayout& row, const char* text, SignButton button);
    void press(SignButton button);
    void update_buttons();
    void fail(uint32_t code);

    CHWInput* m_input;
    QPushButton* m_ok;
    uint32_t m_failure = MHQAdaptor::kCancelled;
};
