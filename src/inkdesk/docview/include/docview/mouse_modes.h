#pragma once

#include <QCursor>

#include "framework/main_frame.h"
#include "platform/bytes.h"

/// What the left button does.
enum class MouseMode { kPointer = 1, kPan, kSelect, kPlaceKeySignature, kPlaceHandwriting };

/// Keeps a widget's cursor and the frame's pressed buttons in step with the mouse mode. It starts in pan mode.
class MouseModes {
public:
    MouseModes(QWidget& surface, MHQMainFrame& frame);

    MouseMode mode() const { return m_mode; }
    bool is_placing() const {
        return m_mode == MouseMode::kPlaceKeySignature || m_mode == MouseMode::kPlaceHandwriting;
    }

    void set(MouseMode mode);

    /// Enters one of the two placing modes, with the picture, held by its middle, as the cursor. A picture that cannot
    /// be decoded gives a message, pan mode and false.
    bool EnterStampMode(MouseMode mode, ByteView picture);

    void ReportMouseModeUi() const;

    /// A hand over something that can be clicked, otherwise the mode's own cursor.
    void show_cursor(bool over_target = false) const;

private:
    QCursor mode_cursor() const;

    QWidget& m_surface;
    MHQMainFrame& m_frame;
    MouseMode m_mode = MouseMode::kPan;
    QCursor m_stamp;
};
