#include "result_claim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "common/base64.h"
#include "common/json.h"
#include "platform/descriptor.h"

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

FileIdentity identity_of(const struct stat& status) {
    return {status.st_dev, status.st_ino, int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec,
            status.st_size};
}

std::optional<FileIdentity> identity_at(const platform::Path& file) {
    struct stat status {};
    if (file.empty() || lstat(file.c_str(), &status) != 0)
        return std::nullopt;
    return identity_of(status);
}

/// The file that lies at the path now, and its text read from that very file (nothing when it cannot be read).
struct Present {
    FileIdentity identity;
    std::optional<Bytes> text;
};

std::optional<Present> present_at(const platform::Path& file) {
    if (file.empty())
        return std::nullopt;
    const platform::Descriptor descriptor(open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!descriptor) {
        // A link or something else that cannot be opened is a file too, if nobody's to read.
        if (lstat(file.c_str(), &status) != 0)
            return std::nullopt;
        return Present{identity_of(status), std::nullopt};
    }
    if (fstat(descriptor.get(), &status) != 0)
        return std::nullopt;
    Present present{identity_of(status), std::nullopt};
    if (!S_ISREG(status.st_mode))
        return present;
    Bytes text;
    uint8_t block[65536];
    for (ssize_t got; (got = read(descriptor.get(), block, sizeof block)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return present;
        }
        text.insert(text.end(), block, block + got);
    }
    present.text = std::move(text);
    return present;
}

struct Claim {
    /// The instances that wait for a result, with the DocID of their start.
    std::map<Owner, std::string> waiting;
    /// The DocIDs of instances that went away while they waited: the reader may still serve their request, and its
    /// result is nobody's.
    std::set<std::string> orphaned;
    /// The last file seen there, and whose it is (0: nobody's).
    std::optional<FileIdentity> seen;
    Owner seen_owner = 0;
};

std::mutex g_mutex;
std::map<platform::Path, Claim> g_claims;

/// Whose a file is that was not there before: the instance that waits for its DocID. A result whose DocID cannot
/// be read goes only to an instance that is the only one waiting; among several, nobody can tell whose it is. The
/// result of an instance that went away is nobody's, and its DocID may be waited for again.
Owner owner_of(Claim& claim, const std::optional<Bytes>& text) {
    if (const auto doc_id = text ? doc_id_of(*text) : std::nullopt) {
        claim.orphaned.erase(*doc_id);
        for (const auto& [owner, waited] : claim.waiting)
            if (waited == *doc_id)
                return owner;
        return 0;
    }
    return claim.waiting.size() == 1 && claim.orphaned.empty() ? claim.waiting.begin()->first : 0;
}

/// Whose the file is that lies there now, settled the first time it is seen.
Owner settle(Claim& claim, const Present& present) {
    if (claim.seen != present.identity) {
        claim.seen = present.identity;
        claim.seen_owner = owner_of(claim, present.text);
    }
    return claim.seen_owner;
}

}  // namespace

Owner new_owner() {
    static std::atomic<Owner> last = 0;
    return ++last;
}

std::optional<std::string> doc_id_of(const Bytes& text) {
    const auto root = json::read(as_text(base64_decode(as_text(text))));
    if (!root || !root->isObject() || !(*root)["DocID"].isString())
        return std::nullopt;
    return (*root)["DocID"].asString();
}

bool wait_for(const platform::Path& file, Owner owner, const std::string& doc_id, bool hands_request) {
    const auto present = present_at(file);
    const std::lock_guard lock(g_mutex);
    Claim& claim = g_claims[file];
    // What lies there already is settled before this wait counts, so that it never passes for the new result.
    if (present)
        settle(claim, *present);
    if (!hands_request && claim.orphaned.contains(doc_id))
        return false;
    for (const auto& [other, waited] : claim.waiting)
        if (other != owner && waited == doc_id)
            return false;
    claim.waiting[owner] = doc_id;
    return true;
}

void earlier_requests_end(const platform::Path& file) {
    const std::lock_guard lock(g_mutex);
    if (const auto found = g_claims.find(file); found != g_claims.end())
        found->second.orphaned.clear();
}

void stop_waiting(Owner owner) {
    const std::lock_guard lock(g_mutex);
    for (auto& [file, claim] : g_claims)
        if (claim.waiting.contains(owner)) {
            // A result that came meanwhile is settled while the wait still counts.
            if (const auto present = present_at(file))
                settle(claim, *present);
            claim.waiting.erase(owner);
        }
}

void give_up(Owner owner) {
    const std::lock_guard lock(g_mutex);
    for (auto& [file, claim] : g_claims) {
        if (const auto found = claim.waiting.find(owner); found != claim.waiting.end()) {
            // A result that came meanwhile is settled while the wait still counts, and then is nobody's.
            if (const auto present = present_at(file))
                settle(claim, *present);
            claim.orphaned.insert(found->second);
            claim.waiting.erase(found);
        }
        if (claim.seen_owner == owner)
            claim.seen_owner = 0;
    }
}

bool is_for(const platform::Path& file, Owner owner) {
    if (owner == 0)
        return false;
    const std::lock_guard lock(g_mutex);
    const auto found = g_claims.find(file);
    const auto identity = identity_at(file);
    if (found == g_claims.end() || !identity)
        return false;
    Claim& claim = found->second;
    // A file seen before is not read again at every look.
    if (claim.seen == identity)
        return claim.seen_owner == owner;
    const auto present = present_at(file);
    return present && settle(claim, *present) == owner;
}

std::optional<Bytes> take(const platform::Path& file, Owner owner) {
    const auto present = present_at(file);
    if (!present || owner == 0)
        return std::nullopt;
    const std::lock_guard lock(g_mutex);
    const auto found = g_claims.find(file);
    if (found == g_claims.end() || settle(found->second, *present) != owner)
        return std::nullopt;
    // Only the file that was read goes; one that the reader put in its place meanwhile stays for its owner.
    if (identity_at(file) == present->identity)
        platform::remove_file(file);
    found->second.waiting.erase(owner);
    return present->text;
}

}  // namespace result_claim
