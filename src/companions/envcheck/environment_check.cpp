#include "environment_check.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "QuillorClient.h"
#include "certlib/sof_library.h"
#include "common/app_folders.h"
#include "common/base64.h"
#include "common/ini_parser.h"
#include "common/json.h"
#include "common/log.h"
#include "common/settings_file.h"
#include "platform/descriptor.h"
#include "platform/folders.h"
#include "platform/library.h"
#include "platform/named_lock.h"

using namespace envcheck_code;

namespace {

constexpr int32_t kEncipheredCapacity = 4096;
constexpr char kServerCertificate[] = "serverCert.der";
constexpr char kClientSettings[] = "QuillorClient.ini";
constexpr std::chrono::seconds kConnectPatience{3};

/// A code of the check, or the request that the server is to answer.
struct ConnectionData {
    int32_t code = kReady;
    std::string request;
};

ConnectionData connection_data() {
    QZ_LOG(kInfo) << "Info&&& CQuillorEnvImp genConnectionData enter.";
    const CSofLibrary library;
    if (!library.loaded()) {
        QZ_LOG(kError) << "error### ZRQAppCOM.dll can NOT be loaded.";
        return {kCertLibraryMissing};
    }
    if (!library.SOF_Initialize || !library.SOF_PubKeyEncrypt || !library.SOF_Finalize) {
        QZ_LOG(kError) << "error### ZRQAppCOM.dll functions can NOT be opened.";
        return {kCertLibraryIncomplete};
    }
    const auto certificate = platform::read_file(settings_file(kServerCertificate));
    if (!certificate || certificate->empty()) {
        QZ_LOG(kError) << "error### serverCert.der is NOT exist.";
        return {kServerCertificateMissing};
    }
    void* handle = nullptr;
    if (const int32_t rv = library.SOF_Initialize(&handle); rv != 0) {
        QZ_LOG(kError) << "error### ZRQAppCOM.dll SOF_Initialize return is " << rv;
        return {kCertInitializeFailed};
    }
    Bytes enciphered(kEncipheredCapacity);
    int32_t length = kEncipheredCapacity;
    const std::string_view probe = svs::kConnectionProbe;
    const int32_t encipher = library.SOF_PubKeyEncrypt(
        handle, certificate->data(), static_cast<int32_t>(certificate->size()),
        reinterpret_cast<const uint8_t*>(probe.data()), static_cast<int32_t>(probe.size()), enciphered.data(), &length);
    const int32_t finalize = library.SOF_Finalize(handle);
    if (encipher != 0) {
        QZ_LOG(kError) << "error### ZRQAppCOM.dll SOF_PubKeyEncrypt return is " << encipher;
        return {kEncipherFailed};
    }
    if (finalize != 0) {
        QZ_LOG(kError) << "error### ZRQAppCOM.dll SOF_Finalize return is " << finalize;
        return {kCertFinalizeFailed};
    }
    enciphered.resize(static_cast<size_t>(std::clamp(length, 0, kEncipheredCapacity)));
    QZ_LOG(kInfo) << "Info&&& CQuillorEnvImp genConnectionData OK.";
    return {kReady, base64_encode(R"({"checktype":"1","data":")" + base64_encode(enciphered) + R"("})")};
}

enum class Answer { kAnswered, kRefused, kSilent };

/// Whether something listens at the host and port: answered, refused (so the host is up), or nothing in time.
Answer knock(const std::string& host, const std::string& port) {
    const addrinfo hints{.ai_socktype = SOCK_STREAM};
    addrinfo* first = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &first) != 0)
        return Answer::kSilent;
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owner(first, freeaddrinfo);
    Answer best = Answer::kSilent;
    for (const addrinfo* address = first; address; address = address->ai_next) {
        const platform::Descriptor socket(
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol));
        if (!socket)
            continue;
        int error = connect(socket.get(), address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            pollfd wanted{.fd = socket.get(), .events = POLLOUT};
            if (poll(&wanted, 1, static_cast<int>(std::chrono::milliseconds(kConnectPatience).count())) != 1)
                continue;
            socklen_t size = sizeof error;
            getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size);
        }
        if (error == 0)
            return Answer::kAnswered;
        if (error == ECONNREFUSED)
            best = Answer::kRefused;
    }
    return best;
}

bool has_network() {
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0)
        return false;
    bool connected = false;
    for (const ifaddrs* item = first; item; item = item->ifa_next)
        connected |= item->ifa_addr && (item->ifa_flags & IFF_UP) && (item->ifa_flags & IFF_RUNNING) &&
                     !(item->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(first);
    return connected;
}

/// The server did not answer the check: says whether the network, the host or only the service is missing.
int32_t diagnose(const platform::Path& settings) {
    IniParser file;
    file.load(settings);
    const std::string value = file.get_string("ServerHost", "QuillorClient");
    if (value.empty()) {
        QZ_LOG(kError) << "QuillorClient.ini 配置文件错误";
        return kCheckFailed;
    }
    const auto [host, port] = server_address_of(value);
    QZ_LOG(kInfo) << "check connection to " << host << " port " << port;
    switch (knock(host, port)) {
        case Answer::kAnswered:
            QZ_LOG(kError) << "Error### HaveInternetConnection: 能够正常连接服务器端口.请确定服务是否正确开启.";
            return kPortUpServiceWrong;
        case Answer::kRefused:
            QZ_LOG(kError) << "Error### HaveInternetConnection: 能够正常连接服务器.请确定服务是否开启.";
            return kHostUpServiceDown;
        case Answer::kSilent: break;
    }
    if (has_network()) {
        QZ_LOG(kError) << "Error### HaveInternetConnection: 无法连接到服务器.";
        return kHostUnreachable;
    }
    QZ_LOG(kError) << "Error### HaveInternetConnection: 请确定本机已经正确连接到网络.";
    return kNoNetwork;
}

int32_t connect_server(const std::string& request) {
    QZ_LOG(kInfo) << "CQuillorEnvImp connectServer enter";
    const platform::Library client = platform::Library::named("QuillorClient");
    if (!client) {
        QZ_LOG(kError) << "LoadLibrary VEMO_SVS_COM 失败, GetLastError:" << client.error();
        return kClientLibraryMissing;
    }
    decltype(&VEMO_SVS_Init_DefaultByLogPath) init = nullptr;
    decltype(&VEMO_SVS_checkConnect) check = nullptr;
    decltype(&VEMO_SVS_Final) final = nullptr;
    if (!client.bind(init, "VEMO_SVS_Init_DefaultByLogPath")) {
        QZ_LOG(kError) << "VEMO_SVS_COM VEMO_SVS_Init_DefaultByLogPath 加载失败";
        return kClientInitMissing;
    }
    if (!client.bind(check, "VEMO_SVS_checkConnect") || !client.bind(final, "VEMO_SVS_Final")) {
        QZ_LOG(kError) << "VEMO_SVS_COM VEMO_SVS_checkConnect 加载失败";
        return kClientCheckMissing;
    }
    const platform::Path settings = settings_file(kClientSettings);
    const platform::Path log = get_log_folder({}) / "QuillorEnvCheck_Client.log";
    void* context = nullptr;
    if (const int32_t rv = init(&context, settings.c_str(), log.c_str()); rv != 0) {
        QZ_LOG(kError) << "VEMO_SVS_COM VEMO_SVS_Init_DefaultByLogPath 调用失败, 错误码：" << rv;
        return kClientInitFailed;
    }
    const int32_t answer = check(context, request.data(), static_cast<int32_t>(request.size()));
    // The context holds connections and a log of the library's: it goes before the library does.
    final(&context);
    switch (answer) {
        case svs::kOk: return kReady;
        case svs::kUnreachable: return diagnose(settings);
        default: break;
    }
    QZ_LOG(kError) << "VEMO_SVS_COM VEMO_SVS_checkConnect 调用失败，错误码:" << answer;
    switch (answer) {
        case 301000414: return kCheckRefused414;
        case 301000401:
        case 301000404:
        case 301000411: return kCheckRefusedAuthorisation;
        default: return kCheckFailed;
    }
}

}  // namespace

ServerAddress server_address_of(std::string_view server_host) {
    // The address ends at the first blank, where options begin; the port follows its last colon.
    const std::string_view host_text = server_host.substr(0, server_host.find(' '));
    const size_t scheme = host_text.find("://");
    const std::string_view address = host_text.substr(scheme == std::string_view::npos ? 0 : scheme + 3);
    const size_t colon = address.rfind(':');
    if (colon == std::string_view::npos)
        return {std::string(address), "80"};
    return {std::string(address.substr(0, colon)), std::string(address.substr(colon + 1))};
}

int32_t run_environment_check(const CameraCheck& camera) {
    QZ_LOG(kInfo) << "Info&&& CQuillorEnvImp checkCamera enter.";
    {
        // One check at a time opens the camera, across processes.
        const platform::NamedLock::Guard held(platform::NamedLock("QuillorCheck"));
        if (const int32_t rv = camera(); rv != 0)
            return rv;
    }
    QZ_LOG(kInfo) << "Info&&& CQuillorEnvImp checkCamera OK.";
    const ConnectionData data = connection_data();
    if (data.code != kReady) {
        QZ_LOG(kError) << "Error### CQuillorEnvImp genConnectionData error. ret = " << data.code;
        return data.code;
    }
    if (const int32_t rv = connect_server(data.request); rv != kReady) {
        QZ_LOG(kError) << "Error### CQuillorEnvImp connectServer error. ret = " << rv;
        return rv;
    }
    QZ_LOG(kInfo) << "后台服务检测成功";
    return kReady;
}
