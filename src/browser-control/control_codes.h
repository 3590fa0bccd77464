/*
 * Gives names to the numbers by which the control reports how a call went. Most of the first group
 * are signed return values of the control's methods; the negative ones travel inside the Base64
 * answer JSON instead, so a page finds them only after decoding a result. The second group is
 * unsigned and belongs to the reading of parameter fragments.
 */
#pragma once

#include <cstdint>

/// The numbers that the control's methods give the page. 0 is success throughout.
namespace mhq_code {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kParameterFileNotCreated = 2;
inline constexpr int32_t kParameterFileNotWritten = 3;
// setParameter also returns this when another instance already waits for the same DocID, not just
// for parameters that cannot be read.
inline constexpr int32_t kParametersRefused = 5;
inline constexpr int32_t kDocIdEmpty = 6;
inline constexpr int32_t kReaderMissing = 15;
inline constexpr int32_t kReaderOutputFailed = 16;
inline constexpr int32_t kReaderNotStarted = 17;
inline constexpr int32_t kNoInputPdf = 18;
inline constexpr int32_t kSignerNameMissing = 19;
inline constexpr int32_t kSignPositionUnreadable = 20;
inline constexpr int32_t kParameterTextEmpty = 21;
inline constexpr int32_t kNothingSerialised = 22;
inline constexpr int32_t kNoResultFile = 23;
inline constexpr int32_t kTemplateIdEmpty = 24;
inline constexpr int32_t kNothingToDo = 25;
inline constexpr int32_t kDialogWidthNotPositive = 26;
inline constexpr int32_t kOutputPlaceEmpty = 27;
inline constexpr int32_t kOutputFolderMissing = 28;
inline constexpr int32_t kTimeoutNotPositive = 29;
inline constexpr int32_t kMultiSignEmpty = 31;
inline constexpr int32_t kMultiSignUnreadable = 32;
inline constexpr int32_t kExternalMediaEmpty = 33;
inline constexpr int32_t kExternalMediaUnreadable = 34;
inline constexpr int32_t kParameterFileUnnamed = 1111;
inline constexpr int32_t kLaunchParametersEmpty = 0x0F010001;
// start_sign returns this for a DocID that fails its check and for one that another instance waits
// for. The number equals fragment_code::kDocIdEmpty, so the two must change together if they are
// to stay equal.
inline constexpr int32_t kLaunchDocIdEmpty = 0x0F010004;

// Results in the control's own answer JSON.
inline constexpr int32_t kNoResult = -101;
inline constexpr int32_t kNotAsked = -102;

}  // namespace mhq_code

/// The codes of the parameter fragment readers.
namespace fragment_code {
inline constexpr uint32_t kSigPos = 0x0F010023;
inline constexpr uint32_t kMultiSig = 0x0F010054;
inline constexpr uint32_t kExternalMediaEmpty = 0x0F010057;
inline constexpr uint32_t kExternalMediaNoJson = 0x0F010058;
inline constexpr uint32_t kDocIdEmpty = 0x0F010004;
}  // namespace fragment_code
