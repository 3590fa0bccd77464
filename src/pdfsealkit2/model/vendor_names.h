#pragma once

#include <string_view>

#include "PdfSealKit2.h"

/// How the vendor format spells its algorithms.
namespace pdfseal {

template <typename Value>
struct Spelling {
    Value value;
    std::string_view name;
};

constexpr Spelling<DIG_ALG> kDigAlgNames[] = {{DIG_ALG_SHA1, "SHA1-160"}, {DIG_ALG_SM3, "SM3"}};
/// "RSA-1024" stands for an RSA key of any size.
constexpr Spelling<SIG_ALG> kSigAlgNames[] = {
    {SIG_ALG_RSA, "RSA-1024"}, {SIG_ALG_SM2, "SM2"}, {SIG_ALG_SM2_PAD, "SM2_KAVE"}};
constexpr Spelling<MSG_FMT> kMsgFmtNames[] = {{MSG_FMT_PKCS1, "PKCS1"}, {MSG_FMT_PKCS7, "PKCS7"}};

template <typename Value, size_t N>
constexpr std::string_view name_of(Value value, const Spelling<Value> (&spellings)[N]) {
    for (const Spelling<Value>& spelling : spellings) {
        if (spelling.value == value)
            return spelling.name;
    }
    return {};
}

}  // namespace pdfseal
