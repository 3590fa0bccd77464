#include "locator/global_params.h"

#include <Error.h>
#include <GlobalParams.h>
#include <unistd.h>

#include <mutex>

#include "common/log.h"
#include "text_encoding.h"

namespace {

constexpr char kConfigName[] = "textlocator.rc";

std::mutex params_mutex;
const UnicodeMap* gbk_map = nullptr;

/// Complaints about a document's syntax are many and of no use to anyone here.
void log_library_error(ErrorCategory category, Goffset, const char* message) {
    if (category == errConfig)
        QZ_LOG(kError) << message;
}

std::optional<platform::Path> find_config(const platform::Path& folder) {
    const platform::Path own = folder.has_filename() ? folder : folder.parent_path();
    for (const platform::Path& candidate : {own / kConfigName, own.parent_path() / kConfigName})
        if (candidate.has_parent_path() && access(candidate.c_str(), R_OK) == 0)
            return candidate;
    return std::nullopt;
}

}  // namespace

LocatorCode create_global_params(const platform::Path& folder) {
    const std::lock_guard lock(params_mutex);
    if (globalParams)
        return kLocatorOk;
    if (folder.empty())
        return kLocatorNoFolder;
    const auto config = find_config(folder);
    if (!config)
        return kLocatorConfigMissing;

    setErrorCallback(log_library_error);
    globalParams = std::make_unique<GlobalParams>();
    if (!platform::read_file(*config))
        return kLocatorConfigUnreadable;
    globalParams->setTextEncoding("GBK");
    return kLocatorOk;
}

LocatorCode init_global_params() {
    const std::lock_guard lock(params_mutex);
    if (!globalParams)
        return kLocatorNoGlobalParams;
    gbk_map = globalParams->getTextEncodingName() == "GBK" ? globalParams->getTextEncoding() : nullptr;
    if (!gbk_map) {
        error(errConfig, -1, "Couldn't get text encoding");
        return kLocatorNoEncoding;
    }
    return kLocatorOk;
}

void free_global_params() {
    const std::lock_guard lock(params_mutex);
    gbk_map = nullptr;
    globalParams.reset();
}

bool locator::has_global_params() {
    const std::lock_guard lock(params_mutex);
    return globalParams != nullptr;
}

const UnicodeMap* locator::text_encoding() {
    const std::lock_guard lock(params_mutex);
    return gbk_map;
}
