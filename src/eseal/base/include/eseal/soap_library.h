#pragma once

#include "eseal/seal_ui.h"
#include "platform/library.h"

namespace eseal {

/// libStampSoap.so for the length of one call. The user is told when it, or one of its functions, is missing.
class SoapLibrary {
public:
    /// The look of the box about a missing library.
    enum Complaint { kPlainBox, kErrorBox };

    explicit SoapLibrary(SealUi& ui, Complaint complaint = kPlainBox)
        : m_ui(ui), m_library(platform::Library::named("StampSoap")) {
        constexpr char kMissing[] = "StampSoap.dll文件丢失，请重新安装!";
        if (!m_library && complaint == kErrorBox)
            ui.ShowErrorBox(kMissing);
        else if (!m_library)
            ui.show_box({BoxIcon::kNone, kMissing, kLibraryErrorCaption, BoxButtons::kOkCancel});
    }

    bool loaded() const { return static_cast<bool>(m_library); }

    template <typename Function>
    Function* function(const char* name) const {
        Function* found = m_library.function<Function>(name);
        if (!found && m_library)
            m_ui.ShowErrorBox("读取StampSoap.dll动态库中函数出错!");
        return found;
    }

private:
    SealUi& m_ui;
    platform::Library m_library;
};

}  // namespace eseal
