#include "platform/instance_lock.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/folders.h"

namespace platform {

InstanceLock::InstanceLock(std::string_view name) {
    const Path folder = runtime_folder();
    if (!folder.empty())
        m_file =
            Descriptor(open((folder / name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
}

bool InstanceLock::try_take() {
    struct flock whole_file = {.l_type = F_WRLCK};
    return fcntl(m_file.get(), F_SETLK, &whole_file) == 0 || (errno != EAGAIN && errno != EACCES);
}

std::optional<pid_t> InstanceLock::holder() const {
    struct flock holder = {.l_type = F_WRLCK};
    if (fcntl(m_file.get(), F_GETLK, &holder) != 0 || holder.l_type == F_UNLCK || holder.l_pid <= 0)
        return std::nullopt;
    return holder.l_pid;
}

}  // namespace platform
