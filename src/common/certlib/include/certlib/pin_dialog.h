#pragma once

#include "certlib/zrq_util.h"

/// A PinSource that asks in a small modal dialog over the active window. It gives nothing in a program that has no
/// QApplication.
std::optional<SecretBytes> ask_for_pin(const PinRequest& request);
