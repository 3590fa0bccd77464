#pragma once

#include <string>

class QWidget;

/// What stands beside the icon of a message box, for the whole text that was given. The caller owns it.
QWidget* make_message_body(const std::string& text);
