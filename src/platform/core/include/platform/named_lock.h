#pragma once

#include <pthread.h>

#include <chrono>
#include <string_view>

namespace platform {

/// A lock that all processes of this user share by name. It belongs to the thread that took it, which may take it
/// again and must release it as often. When that thread ends or is killed, the next taker gets it.
class NamedLock {
public:
    enum class Result {
        kTaken,
        kTakenFromDeadOwner,  ///< whatever the lock guards may be half done
        kTimedOut,
        kUnavailable,  ///< the lock could not be made
    };
    static constexpr std::chrono::milliseconds kForever = std::chrono::milliseconds::max();

    /// Objects of one name, copies included, are the same lock. Destroying one does not release it.
    explicit NamedLock(std::string_view name);

    bool usable() const { return m_mutex != nullptr; }
    [[nodiscard]] Result take(std::chrono::milliseconds patience = kForever);
    /// False when this thread does not hold the lock.
    bool release();

    class Guard;

private:
    pthread_mutex_t* m_mutex;
};

/// Holds a lock for a scope, if it could be had.
class NamedLock::Guard {
public:
    explicit Guard(NamedLock lock, std::chrono::milliseconds patience = kForever)
        : m_lock(lock), m_result(m_lock.take(patience)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
        if (*this)
            m_lock.release();
    }

    explicit operator bool() const { return m_result == Result::kTaken || m_result == Result::kTakenFromDeadOwner; }
    Result result() const { return m_result; }

private:
    NamedLock m_lock;
    Result m_result;
};

}  // namespace platform
