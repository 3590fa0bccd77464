/*
 * Declares the function that shows the about box for a parent window.
 */
#pragma once

#include "platform/message_port.h"

void show_about_box(platform::WindowHandle parent);
