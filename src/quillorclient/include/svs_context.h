/*
 * Starts a client context on construction and ends it on destruction; the owner has to look at
 * init_result() before using get().
 */
#pragma once

#include "QuillorClient.h"

namespace svs {

/// Holds a client context for a scope.
class Context {
public:
    Context(const char* configuration_path, const char* log_path)
        : m_init_result(VEMO_SVS_Init_DefaultByLogPath(&m_context, configuration_path, log_path)) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() { VEMO_SVS_Final(&m_context); }

    int32_t init_result() const { return m_init_result; }
    void* get() const { return m_context; }

private:
    // Has to stay declared before m_init_result, whose initializer calls the init function and so
    // writes here. In the other order, this nullptr would be assigned afterwards and the new
    // context lost.
    void* m_context = nullptr;
    int32_t m_init_result;
};

}  // namespace svs
