#pragma once

#include <cstddef>
#include <cstdint>

/// libStampCore2.so: the user's sealing options, kept under the key "software\VEMO", and the dialogs of the seal line
/// that belong to no control. It is loaded by name. Texts are GBK.
namespace stamp_core {

constexpr char kLibraryName[] = "StampCore2";

/// Buffer sizes, the terminating zero included.
constexpr size_t kUrlSize = 200;
constexpr size_t kMediumNameSize = 128;

/// How a dialog ended.
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kNotShown = -1;

}  // namespace stamp_core

#pragma GCC visibility push(default)
extern "C" {

/// An option that is not stored leaves its variable alone; `url` has kUrlSize bytes and becomes empty when there is no
/// address. 1 when there is one, else 0. Before anything has been stored, nothing at all is touched.
int ReadOptions(int* bSignPicInfo, int* bSignFontColor, int* bSignFontSize, int* bUseWSURLDefault, char* url);
int ReadOptionsAdv(int* bSignPicInfo, int* bSignFontColor, int* bSignFontSize, int* bUseWSURLDefault,
                   int* bSignSupportMemo, int* bSignSupportSelect, int* bSignSupportCell, char* url);

/// The modal option dialogs: what is signed and the service's address; what is signed; the address; what is signed and
/// the ways of sealing; the ways of sealing and the address.
int DoOptions();
int DoOptionsSign();
int DoOptionsWS();
int DoOptionsSignAdv();
int DoOptionsAdv();

/// Asks for a certificate's password. `buffer` has `max_length` + 1 bytes, and becomes empty when the dialog is
/// cancelled or the password is longer.
void DoGetPass(char* buffer, int max_length);

/// Lets the user choose one of `count` media. Gives its value, or -1.
int DoKeyTypeSelect(const char (*names)[stamp_core::kMediumNameSize], const int* values, int count);

/// `parent` is a platform::WindowHandle, or 0.
int DoAboutWord(uint64_t parent);
int DoAboutExcel(uint64_t parent);

/// Called only by programs that are too old for this library: they say so and give 0.
int Loadp7b();
int DoConfig();
}
#pragma GCC visibility pop
