// Lowering one of this process's resource limits (file size, open descriptors) for the life of an object.
#pragma once

#include <sys/resource.h>

namespace optiloom::test {

// A lowered soft limit; signals the limit raises (SIGXFSZ) keep their disposition, so the code under test must
// cope with them itself.
class ResourceLimit {
public:
    ResourceLimit(int resource, rlim_t value) : m_resource(resource) {
        ::getrlimit(m_resource, &m_saved);
        const rlimit lowered{value, m_saved.rlim_max};
        ::setrlimit(m_resource, &lowered);
    }
    ResourceLimit(const ResourceLimit&) = delete;
    ResourceLimit& operator=(const ResourceLimit&) = delete;
    ~ResourceLimit() { ::setrlimit(m_resource, &m_saved); }

private:
    int m_resource;
    rlimit m_saved{};
};

} // namespace optiloom::test
