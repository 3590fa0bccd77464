/*
 * Turns result codes into texts and reports them in the log. The write functions only log, while
 * the others log and then leave with the code, either as a return value or as a thrown PDFError. A
 * thrown code that reaches `guarded` is logged twice: as fatal with the place of the throw, then
 * as an error with the place given to `guarded`.
 */
#include "error.h"

namespace pdfseal {
namespace {

// The code is signed so that the table can hold -1, which has the same bits as kUnknown
// (0xFFFFFFFF).
struct Message {
    int code;
    const char* text;
};

// Entries are found by comparing codes, not by position, so the numbering may have gaps, as at 224
// and 506. If a code were listed twice, the first entry would win.
constexpr Message kMessages[] = {
    {-1, "Unknow error!"},
    {0, "Operation is success!"},
    {1, "设置的目录或文件名不正确"},
    {2, "无法读取指定的文件!"},
    {3, "无法创建指定的文件!"},
    {4, "提供的输出缓冲区太小,无法容纳运算结果!"},
    {5, "无法分配指定大小的内存空间!"},
    {6, "无法把指定的文件全部读入内存!"},
    {7, "STL方法发生异常!"},
    {8, "Cannot create mutext"},
    {9, "创建日志对象错误，没有可分配的内存！"},
    {10, "hash算法错误，目前仅支持SHA1-160和SM3-256"},
    {11, "PDF解析库初始化失败"},
    {12, "setting wrong log level"},

    {100, "解析输入PDF文档错误!"},
    {101, "解密输入PDF流错误!"},
    {102, "加密输出PDF流错误!"},
    {103, "解密输入PDF字符串错误!"},
    {104, "加密输出PDF字符串错误!"},
    {105, "输入PDF文件损坏!"},
    {106, "不支持对压缩的PDF文档进行签名!"},
    {107, "文档被加密,无法进行签名!"},
    {108, "文档使用了不支持的加密算法!"},
    {109, "无法访问输入的PDF!"},
    {110, "不是合法的PDF文件头!"},
    {111, "不是合法的PDF文件尾!"},
    {112, "不是合法的PDF文件根!"},
    {113, "不是合法的PDF文件页集合!"},
    {114, "没有找到PDF文档的交叉引用表!"},
    {115, "输入PDF文档还没有解析!"},
    {116, "输入PDF文件长度错误"},
    {117, "设置的摘要算法错误"},
    {118, "设置的签名算法错误"},
    {119, "设置的B64格式的公钥错误"},
    {120, "设置的签名消息格式错误"},
    {121, "PDF file ID1 length wrong"},
    {122, "PDF file ID2 length wrong"},
    {123, "设置的签名类型错误！"},

    {200, "设置签名透明度错误,透明度范围[0 100]!"},
    {201, "没有初始化签名引擎!"},
    {202, "未设置预处理对象!"},
    {203, "签名格式错误!"},
    {204, "像素索引超出图像范围!"},
    {205, "图章文件无法解析!"},
    {206, "图章文件太大!"},
    {207, "图章不是GIF文件!"},
    {208, "图章文件位深不合法,必须是每像素4位或者8位!"},
    {209, "图章的调色板数据错误!"},
    {210, "图章数据解析错误!"},
    {211, "设置的签名页号超出范围!"},
    {212, "没有指定签名使用的证书!"},
    {213, "指定的证书文件无法访问!"},
    {214, "没有指定输入的签名值!"},
    {215, "签名扩展字段长度不合法!"},
    {216, "没有设置有插件时应该显示的图片"},
    {217, "没有设置需要预处理的证书"},
    {218, "设置标准签名的签名地理位置错误"},
    {219, "设置标准签名的签名原因错误"},
    {220, "设置标准签名的联系人信息错误"},
    {221, "已经存在一个sig engine"},
    {222, "保存签名文件到内存时提供的内存不够"},
    {223, "拷贝原始PDF文件错误"},
    {225, "VEMO1不支持ByteRange"},
    {226, "输入的ImageAnnot的页号错误"},
    {227, "输入的ImageAnnot的图像长度错误"},
    {228, "输入的ImageAnnot的图像内容为空"},
    {229, "输入的ImageAnnot的位置为空"},
    {230, "input wrong sig pos"},

    {300, "签名验证失败!"},
    {301, "尚未生成待签名的PDF文档!"},
    {302, "签名范围错误!"},
    {303, "生成待签名的PDF文档错误!"},
    {304, "验证Vemo V1签名错误"},
    {305, "验证Vemo V2签名错误!"},
    {306, "验证PDF标准签名错误!"},
    {307, "签名索引错误!"},
    {308, "获取信息时没有指定信息存储的位置!"},
    {309, "没有初始化验证模块!"},
    {310, "验证时的输入参数有错误!"},
    {311, "对PDF文件进行hash出错!"},
    {312, "读取图章文件出错!"},
    {313, "无法访问指定的图章文件!"},
    {314, "对签名的证书进行base64解码错误!"},

    {400, "没有创建预处理对象"},
    {401, "没有创建签名对象"},
    {402, "没有创建验证对象"},
    {403, "JNI拷贝ByteArray错误"},
    {404, "JNI拷贝IntArray错误"},
    {405, "JNI拷贝LongArray错误"},
    {406, "JNI拷贝FloatArray错误"},

    {500, "错误的PDF文件头!"},
    {501, "Locator未初始化!"},
    {502, "PDF不允许复制!"},
    {503, "Locator打开PDF失败!"},
    {504, "Locator输出对象错误!"},
    {505, "定位文字未找到!"},
    {507, "定位文字全部跨行!"},
    {508, "超出搜索字符串的最大长度，最大1024字节!"},
    {509, "输入的搜索字符串数据错误，可能内容为空或者长度不正确!"},
    {510, "not set lib path"},
    {511, "setting the wrong lib path, not find textlocator.rc"},
    {512, "globat params has not been created"},
    {513, "can not get text encoding"},
    {514, "search text index exceeds max limits:32"},
    {515, "search text index exceeds min limits:1"},
    {516, "search start page can not be 0"},
    {517, "search start page exceeds page count"},
    {518, "search end page exceeds page count"},
    {519, "search start page exceeds start page"},
    {520, "search keyword index larger than total keywords count"},

    {600, "设置的二维码类型错误!"},
    {601, "设置的二维码数据错误，可能内容为空或者长度不正确!"},
    {602, "设置的二维码数据长度超出最大长度!"},
};

}  // namespace

std::string getErrorText(unsigned code) {
    for (const Message& message : kMessages) {
        // The cast lets kUnknown, 0xFFFFFFFF as unsigned, match the entry for -1.
        if (message.code == static_cast<int>(code))
            return message.text;
    }
    // A code without an entry still gives a usable text: 231 becomes "Error ID is:231". The number
    // is printed as signed, so 0xFFFFFFFE shows as -2.
    return "Error ID is:" + std::to_string(static_cast<int>(code));
}

void writeError(LogTag tag, unsigned code, Where where) {
    // Saves the lookup and the string when the line would be dropped. writeMessage checks again
    // for itself, so this test is only a shortcut.
    if (is_logged(tag))
        writeMessage(tag, "\t" + getErrorText(code), where);
}

// The log line ends in the text, a comma and name=value. For a standard exception caught by
// `guarded`, that is the text of code 7 followed by ",e.what()=" and the exception's message.
void writeErrorValue(LogTag tag, unsigned code, std::string_view name, const LogValue& value, Where where) {
    if (is_logged(tag))
        writeValue(tag, "\t" + getErrorText(code), name, value, where);
}

// Returns the code whether or not a log is open, so a caller can log and leave in one statement:
// `return failure(code)`.
unsigned failure(unsigned code, Where where) {
    writeError(LogTag::kError, code, where);
    return code;
}

unsigned failure(unsigned code, std::string_view name, const LogValue& value, Where where) {
    writeErrorValue(LogTag::kError, code, name, value, where);
    return code;
}

// Logs before throwing, because PDFError carries the code alone and the place would be lost at the
// catch. The fatal tag passes at every log level, so an open log gets this line even when errors
// are filtered out.
void throwPDFError(unsigned code, Where where) {
    writeError(LogTag::kFatal, code, where);
    throw PDFError{code};
}

}  // namespace pdfseal
