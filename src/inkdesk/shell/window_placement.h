#pragma once

#include "common/app_config.h"

class QWidget;

/// Shows the frame with the title bar and at the place that the settings ask for. Where they are silent it comes up
/// as it was left, and maximised the first time.
void show_frame(QWidget& frame, const AppConfig& config);

void save_placement(const QWidget& frame);

void bring_to_front(QWidget& frame);
