#pragma once

// Where the fingerprint agent answers on the user's session bus. Its methods, with D-Bus signatures:
//
//   PSOpenDeviceExPtr(i type, i port, i baud, i packageSize, i deviceNumber) -> (i result, i handle)
//   PSVfyPwdPtr(i handle, i address, ay password) -> i result
//   PSCloseDeviceExPtr(i handle) -> i result
//   PSGetImagePtr(i handle, i address) -> i result
//   PSUpImagePtr(i handle, i address) -> (i result, ay image)
//
// A result is the sensor library's: 0 for success, -1 when the library or its function is missing.

constexpr const char* kKaveAgentService = "KAVE_Service_Agent.KAVEAgentAPI";
constexpr const char* kKaveAgentPath = "/KAVEAgentAPI";
constexpr const char* kKaveAgentInterface = "KAVE_Service_Agent.IKAVEAgentAPI";
