#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/folders.h"
#include "platform/text.h"

namespace platform {
namespace {

struct LockFile {
    pthread_mutex_t mutex;
    bool initialised;
};

void initialise(LockFile& shared) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&shared.mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    shared.initialised = true;
}

pthread_mutex_t* map_lock_file(const Path& path) {
    const Descriptor file(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file || posix_fallocate(file.get(), 0, sizeof(LockFile)) != 0)
        return nullptr;
    void* memory = mmap(nullptr, sizeof(LockFile), PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
    if (memory == MAP_FAILED || TEMP_FAILURE_RETRY(flock(file.get(), LOCK_EX)) != 0)
        return nullptr;
    auto* shared = static_cast<LockFile*>(memory);
    if (!shared->initialised)
        initialise(*shared);
    flock(file.get(), LOCK_UN);
    return &shared->mutex;
}

/// A lock file stays mapped until the process ends: the kernel frees a dead owner's locks by following their addresses.
pthread_mutex_t* mutex_named(std::string_view name) {
    static std::mutex guard;
    static std::map<Path, pthread_mutex_t*> mapped;

    const Path folder = runtime_folder();
    if (folder.empty())
        return nullptr;
    const Path path = folder / (percent_encode(name) + ".lock");
    const std::scoped_lock lock(guard);
    pthread_mutex_t*& mutex = mapped[path];
    if (!mutex)
        mutex = map_lock_file(path);
    return mutex;
}

int lock_within(pthread_mutex_t* mutex, std::chrono::milliseconds patience) {
    using namespace std::chrono;
    if (patience == NamedLock::kForever)
        return pthread_mutex_lock(mutex);
    const nanoseconds end = (system_clock::now() + patience).time_since_epoch();
    const timespec limit{duration_cast<seconds>(end).count(), (end % 1s).count()};
    return pthread_mutex_timedlock(mutex, &limit);
}

}  // namespace

NamedLock::NamedLock(std::string_view name) : m_mutex(mutex_named(name)) {}

NamedLock::Result NamedLock::take(std::chrono::milliseconds patience) {
    if (!m_mutex)
        return Result::kUnavailable;
    switch (lock_within(m_mutex, patience)) {
        case 0: return Result::kTaken;
        case EOWNERDEAD: pthread_mutex_consistent(m_mutex); return Result::kTakenFromDeadOwner;
        case ETIMEDOUT: return Result::kTimedOut;
        default: return Result::kUnavailable;
    }
}

bool NamedLock::release() {
    return m_mutex && pthread_mutex_unlock(m_mutex) == 0;
}

}  // namespace platform
