#pragma once
// Root writes in any folder and changes any file's bits: for as long as an OwnerPermissionsOnly lives, the
// calling thread is held to a folder's bits as their owner is (root's overriding capabilities off, for
// this thread alone), so a test run as root meets what a user meets. Tests only.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvo::test {

class OwnerPermissionsOnly {
public:
    OwnerPermissionsOnly() {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~OwnerPermissionsOnly() {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    OwnerPermissionsOnly(const OwnerPermissionsOnly&) = delete;
    OwnerPermissionsOnly& operator=(const OwnerPermissionsOnly&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

} // namespace corvo::test
