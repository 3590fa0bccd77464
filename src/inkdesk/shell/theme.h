#pragma once

class QApplication;

/// Gives every window of the reader, and of its libraries, one light look, a font with Chinese in it, and Chinese
/// standard dialogs.
void apply_theme(QApplication& application);

/// The look of the frame's bars, tabs and panes.
const char* frame_style_sheet();
