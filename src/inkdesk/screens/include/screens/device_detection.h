#pragma once

#include "common/app_config.h"
#include "common/sign_device.h"
#include "devices/usb.h"

/// Presets the kinds that the settings ScriptDevice and FingerDevice name.
void SetSignDeviceState(const AppConfig& config, tagSignDevice& devices);

/// Takes note of one USB device. A kind that is already set stays, so settings and earlier devices come first.
void identify_sign_device(platform::UsbId id, tagSignDevice& devices);

/// The presets, then the attached USB devices, then a touch screen. False when the devices cannot be listed.
bool detect_usb_device(const AppConfig& config, tagSignDevice& devices);
