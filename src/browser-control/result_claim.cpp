#include "result_claim.h"

#include <sys/stat.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

namespace result_claim {
namespace {

/// One file as it lies now. The reader renames every result into place, so each result is a file of its own.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t changed_ns = 0;
    off_t size = 0;

    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(const platform::Path& file) {
    struct stat status {};
    if (file.empty() || lstat(file.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino,
                        int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec, status.st_size};
}

struct Claim {
    /// 0: nobody waits for the next result.
    Owner current = 0;
    /// The result that lay there when another instance took over, and the instance it is for.
    std::optional<FileIdentity> earlier_file;
    Owner earlier_owner = 0;
};

std::mutex g_mutex;
std::map<platform::Path, Claim> g_claims;

void set_owner(Claim& claim, const platform::Path& file, Owner owner) {
    if (const auto present = identity_of(file); present && present != claim.earlier_file) {
        claim.earlier_file = present;
        claim.earlier_owner = claim.current;
    }
    claim.current = owner;
}

}  // namespace

Owner new_owner() {
    static std::atomic<Owner> last = 0;
    return ++last;
}

void take_over(const platform::Path& file, Owner owner) {
    const std::lock_guard lock(g_mutex);
    set_owner(g_claims[file], file, owner);
}

void claim_if_free(const platform::Path& file, Owner owner) {
    const std::lock_guard lock(g_mutex);
    Claim& claim = g_claims[file];
    if (claim.current == 0 || claim.current == owner)
        set_owner(claim, file, owner);
}

void give_up(Owner owner) {
    const std::lock_guard lock(g_mutex);
    for (auto& [file, claim] : g_claims) {
        if (claim.current == owner)
            claim.current = 0;
        if (claim.earlier_owner == owner)
            claim.earlier_owner = 0;
    }
}

bool is_for(const platform::Path& file, Owner owner) {
    const auto present = identity_of(file);
    if (!present || owner == 0)
        return false;
    const std::lock_guard lock(g_mutex);
    const auto found = g_claims.find(file);
    if (found == g_claims.end())
        return false;
    const Claim& claim = found->second;
    return (present == claim.earlier_file ? claim.earlier_owner : claim.current) == owner;
}

}  // namespace result_claim
