// Error texts, and a log for callers.

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kaveDll.h"
#include "keycore/result.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

using platform::formatted;

constexpr size_t kMaxLogLine = 1999;
constexpr size_t kBytesInARow = 16;

constexpr struct {
    uint32_t code;
    const char* text;
} kErrorTexts[] = {
    {SAR_OK, "命令成功!"},
    {SAR_FAIL, "命令失败!"},
    {SAR_UNKNOWNERR, "异常错误!"},
    {SAR_FILEERR, "不支持的服务!"},
    {SAR_INVALIDHANDLEERR, "无效的句柄!"},
    {SAR_INVALIDPARAMERR, "无效的参数!"},
    {SAR_READFILEERR, "读文件错误!"},
    {SAR_WRITEFILEERR, "写文件错误!"},
    {SAR_NAMELENERR, "名称长度错误!"},
    {SAR_KEYUSAGEERR, "密钥用途错误!"},
    {SAR_MODULUSLENERR, "模的长度错误!"},
    {SAR_NOTINITIALIZEERR, "未初始化!"},
    {SAR_OBJERR, "对象错误!"},
    {SAR_MEMORYERR, "内存错误!"},
    {SAR_TIMEOUTERR, "超时!"},
    {SAR_INDATALENERR, "输入数据长度错误"},
    {SAR_INDATAERR, "输入数据错误!"},
    {SAR_GENRANDERR, "生成随机数错误!"},
    {SAR_HASHOBJERR, "HASH对象错误!"},
    {SAR_GENRSAKEYERR, "生成RSA密钥错误!"},
    {SAR_RSAMODULUSLENERR, "RSA密钥模长错误!"},
    {SAR_CSPIMPRTPUBKEYERR, "CSP服务导入公钥错误!"},
    {SAR_RSAENCERR, "RSA加密错误!"},
    {SAR_RSADECERR, "RSA解密错误!"},
    {SAR_HASHNOTEQUALERR, "HASH值不相等!"},
    {SAR_KEYNOTFOUNTERR, "密钥未发现!"},
    {SAR_CERTNOTFOUNTERR, "证书未发现!"},
    {SAR_NOTEXPORTERR, "对象未导出!"},
    {SAR_DECRYPTPADERR, "解密时做补丁错误!"},
    {SAR_MACLENERR, "MAC长度错误!"},
    {SAR_BUFFER_TOO_SMALL, "缓冲区不足!"},
    {SAR_KEYINFOTYPEERR, "密钥类型错误!"},
    {SAR_NOT_EVENTERR, "无事件错误!"},
    {SAR_DEVICE_REMOVED, "设备已移除!"},
    {SAR_PIN_INCORRECT, "PIN不正确!"},
    {SAR_PIN_LOCKED, "PIN被锁死!"},
    {SAR_PIN_INVALID, "PIN无效!"},
    {SAR_PIN_LEN_RANGE, "PIN长度错误!"},
    {SAR_USER_ALREADY_LOGGED_IN, "用户已经登陆!"},
    {SAR_USER_PIN_NOT_INITIALIZED, "没有初始化用户口令!"},
    {SAR_USER_TYPE_INVALID, "PIN类型错误!"},
    {SAR_APPLICATION_NAME_INVALID, "应用名称无效!"},
    {SAR_APPLICATION_EXISTS, "应用已经存在!"},
    {SAR_USER_NOT_LOGGED_IN, "用户没有登录!"},
    {SAR_APPLICATION_NOT_EXISTS, "应用不存在!"},
    {SAR_FILE_ALREADY_EXIST, "文件已经存在!"},
    {SAR_NO_ROOM, "空间不足!"},
    {SAR_FILE_NOT_EXIST, "文件不存在!"},
};

const char* text_of(uint32_t code) {
    for (const auto& known : kErrorTexts)
        if (known.code == code)
            return known.text;
    return "未知错误";
}

std::string dump_row(size_t offset, ByteView row) {
    std::string numbers = formatted("%04X :", static_cast<unsigned>(offset));
    for (size_t i = 0; i < kBytesInARow; ++i) {
        numbers += i == kBytesInARow / 2 ? " " : "";
        numbers += i < row.size() ? formatted(" %02x", row[i]) : "   ";
    }
    std::string characters;
    for (const uint8_t byte : row)
        characters += byte >= ' ' && byte <= '~' ? static_cast<char>(byte) : '*';
    return numbers + "  " + characters;
}

}  // namespace

uint32_t KAVE_GetErrorString(uint32_t ulCode, char* szText) {
    return keycore::result_of([&] {
        keycore::require(szText);
        const std::string text = platform::to_gbk(text_of(ulCode));
        std::memcpy(szText, text.c_str(), text.size() + 1);
    });
}

int32_t Log(const char* format, ...) {
    if (!format)
        return 0;
    std::array<char, kMaxLogLine + 1> line{};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    const platform::Descriptor file = platform::open_log_file("./Log.log");
    return file && platform::write_all(file.get(), std::string_view(line.data())) == platform::IoResult::kDone;
}

void hex_dump_mem(const void* data, uint32_t length) {
    const ByteView bytes(static_cast<const uint8_t*>(data), data ? length : 0);
    for (size_t offset = 0; offset < bytes.size(); offset += kBytesInARow)
        Log("%s\n", dump_row(offset, bytes.subspan(offset, std::min(kBytesInARow, bytes.size() - offset))).c_str());
}
