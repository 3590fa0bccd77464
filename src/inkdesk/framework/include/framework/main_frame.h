#pragma once

#include <QPoint>
#include <vector>

#include "framework/commands.h"
#include "framework/reader_context.h"

/// wParam is a Command, lParam 1 when its button and menu item are to show as pressed.
constexpr uint32_t WM_FRAME_UICHECK = 2029;
/// wParam is 1 while a signing runs and 0 after. In between, the frame closes nothing.
constexpr uint32_t WM_FRAME_SIGNBUSY = 2034;
/// Come back from the signing screen to the main screen.
constexpr uint32_t WM_FRAME_SWITCHBACK = 2038;

/// The main frame, as documents and views see it.
class MHQMainFrame {
public:
    virtual ReaderContext& context() = 0;

    /// Shows the commands as a popup menu. The chosen one goes to the active document like any other command.
    virtual void ForwardToPdfBar(const std::vector<Command>& menu, QPoint screen_point) = 0;

    /// Once the caller has returned to the event loop, the frame checks the signed file, puts it in its place and
    /// shows it instead of the document. The frame deletes `signed_file` when it has no more use for it.
    virtual void post_signed_document(const platform::Path& signed_file, const platform::Path& document) = 0;

    /// Closes the reader once the caller has returned to the event loop.
    virtual void post_close() = 0;

    void send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0) {
        platform::send_message(context().main_window, {message, wParam, lParam});
    }

protected:
    ~MHQMainFrame() = default;
};
