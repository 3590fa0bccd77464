// Reading and checking the seal on the key.

#include "eseal/debug_log.h"
#include "eseal/seal_file.h"
#include "platform/text.h"

namespace eseal {
namespace {

// ReadKeyFile returns the first two and ReadStampFile passes them on and adds the other two, so
// the four values must stay distinct.
constexpr int kNoSuchFile = -1;
constexpr int kUnusable = -2;
constexpr int kNoMarker = -3;
constexpr int kNoPicture = -4;

// With a null buffer the call only asks for the size, which is dropped: the result code alone
// tells whether the file is there.
bool has_file(const ZRQUtil& key, const std::string& container, const std::string& name) {
    int32_t size = 0;
    return key.ready() && key.library().SOF_ReadFile(key.handle(), platform::to_gbk(container).c_str(), name.c_str(),
                                                     nullptr, &size) == zrq::kOk;
}

}  // namespace

int CSignUtil::ReadKeyFile(const std::string& container, const std::string& name, Bytes& bytes) {
    if (!has_file(library(), container, name))
        return kNoSuchFile;
    auto content = library().read_file(container, name);
    // The probe has just found the file, so a failed read is reported as unusable and not as
    // missing. ReadSeal depends on that difference.
    if (!content)
        return kUnusable;
    bytes = std::move(*content);
    return 0;
}

int CSignUtil::ReadSeal(const std::string& container) {
    const int result = ReadESealFile(container);
    if (result == 0) {
        SEAL_LOG("印章方式：ESEAL");
        return 0;
    }
    // Falling back to the unsigned file here would undo the check.
    if (result == kUnusable) {
        SEAL_LOG("签章验证失败！");
        return -1;
    }
    // Only kNoSuchFile gets here. ReadStampFile reports success as 1, not 0, hence the comparison.
    if (ReadStampFile(container) > 0) {
        SEAL_LOG("印章方式：stamp");
        return 0;
    }
    m_ui.ShowErrorBox("当前U-key不存在印章！");
    SEAL_LOG("不存在印章");
    return -1;
}

int CSignUtil::ReadESealFile(const std::string& container) {
    Bytes file;
    const int result = ReadKeyFile(container, "ESEAL", file);
    // A missing file leaves no reason behind, because for ReadSeal it is no failure yet.
    if (result == kUnusable)
        fail_untold("读取U-key中的印章文件失败！");
    if (result != 0)
        return result;
    // Both negative results become kUnusable. If -1 were passed on, it would read as kNoSuchFile
    // and ReadSeal would turn to "stamp2".
    if (CheckESealFile(file) != 0)
        return kUnusable;
    // The parse needs no test, as CheckESealFile returns 0 only after parsing the same bytes.
    m_picture = to_bytes(ESealFile::parse(file)->picture);
    return 0;
}

int CSignUtil::ReadStampFile(const std::string& container) {
    Bytes file;
    if (const int result = ReadKeyFile(container, "stamp2", file); result != 0)
        return result;
    const auto stamp = StampFile::parse(file);
    if (!stamp)
        return kNoMarker;
    if (stamp->picture.empty())
        return kNoPicture;
    m_picture = to_bytes(stamp->picture);
    return 1;
}

int CSignUtil::CheckESealFile(ByteView file) {
    if (!ESealFile::has_magic(file)) {
        m_ui.ShowErrorBox("无效的印章文件（标示不合法）");
        return -1;
    }
    const auto seal = ESealFile::parse(file);
    if (!seal) {
        m_ui.ShowErrorBox("无效的印章文件（内容不完整）");
        return -1;
    }
    // The certificate comes out of the file itself, so a matching signature shows only that the
    // file agrees with itself. vouched_for ties its maker to a trusted authority.
    if (!library().verify_signed_data(seal->certificate, seal->signed_text(), seal->signature) ||
        !vouched_for(seal->certificate, m_clock.now(), "seal file maker")) {
        m_ui.ShowErrorBox("印章签名验证失败，请联系管理员重新制作印章！");
        return -2;
    }
    m_kept_copy = seal->kept_copy();
    const SealIdentity identity = seal->identity();
    // With permission 1 or 3 the service has to agree, else the result is -1. With any other
    // permission the result is 0 and the service is not called.
    return !identity.managed() || confirm_online(identity) ? 0 : -1;
}

std::optional<SealIdentity> CSignUtil::RecheckESealFile() {
    if (m_kept_copy.empty())
        return std::nullopt;
    const auto seal = ESealFile::from_kept_copy(m_kept_copy, m_picture);
    if (!seal) {
        m_ui.ShowWarningBox("印章图片与印章文件不一致！");
        return std::nullopt;
    }
    // Taken first, as the check replaces the copy that `seal` points into.
    SealIdentity identity = seal->identity();
    if (CheckESealFile(seal->bytes()) != 0) {
        m_ui.ShowWarningBox("印章文件签名验证失败！");
        return std::nullopt;
    }
    return identity;
}

}  // namespace eseal
